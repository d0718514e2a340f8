#pragma once

#include "app/app_export.h"
#include "app/ui/palette.h"

#include <QList>
#include <QWidget>
#include <boost/json.hpp>

#include <functional>
#include <optional>

namespace orvex {

class StyledText;

// A 12 px note of the Ask views, wrapping to at most `maxLines` lines.
ORVEX_APP_EXPORT StyledText *askNoteText(
    const QString &text, QWidget *parent, ColorGetter color = &muted, int maxLines = 20);

// What the page around the chips supplies: where a source address goes (after the usual
// confirmation), how evidence data is drawn, and actions shown beside each chip.
struct EvidenceChipServices {
    std::function<void(const QString &address)> openSource;
    std::function<QWidget *(const QString &kind, const boost::json::object &data)> evidenceView;
    std::function<QWidget *(const boost::json::object &item)> actions;
};

// What the detail dialog of one evidence item shows.
struct EvidenceDetail {
    QString title;
    QString stateLine;
    // "Observation unavailable · …" for an unavailable item.
    std::optional<QString> unavailableLine;
    std::optional<boost::json::object> observation;
    // Without an observation: why there is none.
    QString missingNote;
    QString kind;
    boost::json::object data;
    // Only an http or https address with a host.
    std::optional<QString> sourceAddress;
};

ORVEX_APP_EXPORT QString evidenceChipLabel(const boost::json::object &item);
// The saved observation behind the item at `index`: its own output, else the k-th tool call of
// its tool, k counting the items of that tool before it.
ORVEX_APP_EXPORT std::optional<boost::json::object> evidenceObservation(
    const QList<boost::json::object> &items, const QList<boost::json::object> &toolCalls,
    qsizetype index);
ORVEX_APP_EXPORT EvidenceDetail evidenceDetail(const boost::json::object &item,
    const std::optional<boost::json::object> &observation, bool saved);
// The address when it is http or https with a host; none for any other scheme or form.
ORVEX_APP_EXPORT std::optional<QString> evidenceSourceAddress(const boost::json::value *address);

// The evidence of one answer as chips; each opens a read-only detail of its observation.
class ORVEX_APP_EXPORT CompassEvidenceChips : public QWidget {
    Q_OBJECT
public:
    CompassEvidenceChips(QList<boost::json::object> items, QList<boost::json::object> toolCalls,
        bool saved, EvidenceChipServices services, QWidget *parent = nullptr);

    // Opens the detail of the item at `index` over the window.
    QWidget *openDetail(qsizetype index);

private:
    QList<boost::json::object> _items;
    QList<boost::json::object> _toolCalls;
    bool _saved;
    EvidenceChipServices _services;
};

} // namespace orvex
