#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace orvex::sample {

class SampleBackend;

// What writing a briefing on request does, for tests and the demo.
class SampleWire : public QObject {
    Q_OBJECT
public:
    enum class Generate {
        // Written after `pollsToFinish` reads of the feed.
        normally,
        // Answered as written at once ("status": "completed").
        completedAtOnce,
        // Never finishes.
        stuck,
        // Ends as failed.
        fails,
        // The answers' "article_id" as numeric text, or as 0.
        idAsText,
        idZero,
        // Refused: 409, 429, 503, or code "orvexwire_generation_disabled" with an "HTTP " message.
        conflict,
        rateLimited,
        unavailable,
        disabled,
    };

    static SampleWire &of(SampleBackend &backend);

    Generate generate = Generate::normally;
    int pollsToFinish = 3;

private:
    using QObject::QObject;
};

// Reads one of "completed", "stuck", "fails", "id-text", "id-zero", "409", "429", "503",
// "disabled"; none when the text is not understood.
std::optional<SampleWire::Generate> parseWireFault(const QString &text);

// The wire of briefings: morning, closing and rating-change briefings of the last three weeks,
// each user's read and archive state with the tab counts that follow from it, archiving and
// on-demand writing of a briefing that finishes after a few reads of the feed.
void installWireRoutes(SampleBackend &backend);

} // namespace orvex::sample
