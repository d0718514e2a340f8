#pragma once

#include "app/app_export.h"
#include "app/core/page_loader.h"
#include "app/models/transcripts.h"
#include "app/stock/transcripts/transcript_search.h"
#include "app/stock/transcripts/transcript_speakers.h"
#include "base/clock.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace orvex {

class OrvexApi;

// The text a call's dialog shows: from the list item when it carries it, else from the backend.
struct ShownTranscript {
    std::optional<QString> date;
    QString content;
    QStringList speakers;
};

// The speaker pill last tapped and which of that speaker's turns is shown.
struct ActiveSpeaker {
    QString name;
    int position = 0;
    int total = 0;
};

// The state of one call's dialog: its text load, the committed search and its hit counts, the
// speaker shown, the copy confirmation and which tab is up.
class ORVEX_APP_EXPORT TranscriptDialogController : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kCopiedFor {2000};

    TranscriptDialogController(OrvexApi &api, QString symbol, TranscriptItem item,
        bool openOnAnalysis = false, QObject *parent = nullptr);

    // Takes the item's own text when it has some, else asks the backend.
    void loadContent();

    // The search field's text: trimmed, it becomes the query when it differs.
    void setSearchText(const QString &text);
    // The reader's counts; each applies only when it differs from what is held.
    void setMatchPosition(MatchPosition position);
    void setMatchCount(int total);
    void setActiveSpeaker(const QString &name, const SpeakerTurn &turn);
    // Puts the clean text on the clipboard and shows "Copied" for two seconds from now.
    void copyTranscript();
    void showAnalysis(bool analysis);

    const QString &symbol() const { return _symbol; }
    const TranscriptItem &item() const { return _item; }
    bool loading() const { return _load.loading(); }
    const std::optional<QString> &error() const { return _load.error(); }
    const std::optional<ShownTranscript> &detail() const { return _load.data(); }
    // The detail's speakers, or the item's before the detail exists.
    QStringList speakers() const;
    const QString &query() const { return _query; }
    int matchCount() const { return _matchCount; }
    int matchPosition() const { return _matchPosition; }
    bool copied() const { return _copied; }
    const std::optional<ActiveSpeaker> &activeSpeaker() const { return _activeSpeaker; }
    bool analysisSelected() const { return _analysisSelected; }
    bool analysisOpened() const { return _analysisOpened; }

signals:
    void changed();
    // The committed query changed; the reader searches again.
    void queryChanged(const QString &query);

private:
    QPointer<OrvexApi> _api;
    Clock &_clock;
    QString _symbol;
    TranscriptItem _item;
    PageLoader<ShownTranscript> _load;
    QString _query;
    int _matchCount = 0;
    int _matchPosition = 0;
    bool _copied = false;
    std::unique_ptr<ClockTimer> _copyTimer;
    std::optional<ActiveSpeaker> _activeSpeaker;
    bool _analysisSelected;
    bool _analysisOpened;
};

} // namespace orvex
