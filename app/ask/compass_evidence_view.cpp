/*
 * Shows the evidence of an answer as a row of chips and opens a detail dialog when one is clicked.
 * The free functions do the work on the JSON without touching widgets, apart from the note helper:
 * evidenceObservation finds the output behind an item, and evidenceDetail turns item and output
 * into the texts, data, kind and source address of the dialog. CompassEvidenceChips keeps the
 * items and tool calls, and passes an item's index rather than the item, because matching an item
 * to its tool call depends on its position in the list.
 */
#include "app/ask/compass_evidence_view.h"

#include "app/core/json_read.h"
#include "app/ui/confirmation_dialog.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kAvailableIcon = 0xE86C; // check_circle
constexpr char32_t kUnavailableIcon = 0xE001; // error

// A missing key and a value that is not text both give an empty string, so callers test only for
// emptiness.
QString textAt(const boost::json::object &object, std::string_view key)
{
    const boost::json::value *found = object.if_contains(key);
    return found && found->is_string() ? json::toQString(found->get_string()) : QString();
}

// The first non-empty text among `keys`.
QString firstText(const boost::json::object &object, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys)
        if (QString text = textAt(object, key); !text.isEmpty())
            return text;
    return {};
}

// The kind selects how the page draws the data. The pinned operation decides first:
// add_stock_sections with section "news" gives "stock_section:news", and "create_chart" gives
// "chart". Other operations, or none, fall back to the tool name and then to a fixed kind.
QString evidenceKind(const boost::json::object &item)
{
    const boost::json::value *pin = item.if_contains("pin");
    const boost::json::value *operation
        = pin && pin->is_object() ? pin->get_object().if_contains("operation") : nullptr;
    if (operation && operation->is_object()) {
        const QString op = textAt(operation->get_object(), "op");
        if (op == u"add_stock_sections")
            return QStringLiteral("stock_section:") + textAt(operation->get_object(), "section");
        if (op.startsWith(u"create_"))
            return op.mid(7);
    }
    const QString tool = textAt(item, "tool");
    return tool.isEmpty() ? QStringLiteral("compass_evidence") : tool;
}

} // namespace

StyledText *askNoteText(const QString &text, QWidget *parent, ColorGetter color, int maxLines)
{
    auto *note = new StyledText(text, {12, 400}, color, parent);
    note->setMaxLines(maxLines);
    return note;
}

QString evidenceChipLabel(const boost::json::object &item)
{
    const QString label = firstText(item, {"label", "tool"});
    return label.isEmpty() ? QStringLiteral("Evidence") : label;
}

// Pairs items and calls by order within a tool, because neither is matched by an id. For items
// quotes, news, quotes and index 2, one earlier quotes item makes `before` 1; the first quotes
// call lowers it to 0 and the second is returned. The index must be within `items`. With too few
// calls for the tool the result is none.
std::optional<boost::json::object> evidenceObservation(const QList<boost::json::object> &items,
    const QList<boost::json::object> &toolCalls, qsizetype index)
{
    const boost::json::object &item = items.at(index);
    // An item's own output wins, wrapped so that it reads like a tool call. Such items still count
    // in `before` for later items of their tool.
    if (const boost::json::value *output = item.if_contains("output"))
        return boost::json::object {{"output", *output}};
    const boost::json::value *tool = item.if_contains("tool");
    qsizetype before = 0;
    for (qsizetype i = 0; i < index; ++i) {
        const boost::json::value *other = items.at(i).if_contains("tool");
        // Two entries without a tool count as the same tool, here and in the search below.
        if ((!tool && !other) || (tool && other && *tool == *other))
            ++before;
    }
    for (const boost::json::object &call : toolCalls) {
        const boost::json::value *callTool = call.if_contains("tool");
        const bool same = (!tool && !callTool) || (tool && callTool && *tool == *callTool);
        // The order of this test matters: `before` drops only for calls of the same tool, so calls
        // of other tools do not use up a position.
        if (same && before-- == 0)
            return call;
    }
    return std::nullopt;
}

std::optional<QString> evidenceSourceAddress(const boost::json::value *address)
{
    if (!address || !address->is_string())
        return std::nullopt;
    const QString text = json::toQString(address->get_string());
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A relative address has an empty scheme and fails here. On success the text is returned as
    // received, not as QUrl would rewrite it.
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return std::nullopt;
    return text;
}

EvidenceDetail evidenceDetail(const boost::json::object &item,
    const std::optional<boost::json::object> &observation, bool saved)
{
    EvidenceDetail detail;
    detail.title = evidenceChipLabel(item);
    detail.observation = observation;
    const boost::json::value *output = observation ? observation->if_contains("output") : nullptr;
    // The view expects an object, so any other output is wrapped: a list [1, 2] becomes
    // {"records": [1, 2]}.
    if (output && output->is_object())
        detail.data = output->get_object();
    else if (output)
        detail.data["records"] = *output;
    // Looks at the item's source_url, then at source_url and url in the data. Only a value that is
    // not text moves the search on; a text with a refused scheme ends it and gives no address.
    const boost::json::value *address = item.if_contains("source_url");
    if (!address || !address->is_string())
        address = detail.data.if_contains("source_url");
    if (!address || !address->is_string())
        address = detail.data.if_contains("url");
    detail.sourceAddress = evidenceSourceAddress(address);
    detail.kind = evidenceKind(item);
    // An observation decides the state line even for an unsaved answer; `saved` matters only when
    // there is none.
    const QString state = observation ? QStringLiteral("Saved observation")
        : saved                       ? QStringLiteral("Saved observation unavailable")
                                      : QStringLiteral("Live evidence metadata");
    const QString tool = textAt(item, "tool");
    detail.stateLine = state + QStringLiteral(" · ")
        + (tool.isEmpty() ? QStringLiteral("Unknown source") : tool);
    const bool unavailable = textAt(item, "status") == u"unavailable";
    if (unavailable) {
        QString reason = textAt(item, "reason");
        // The reason comes from the item first, then from the returned data, then from a fixed
        // sentence.
        if (reason.isEmpty())
            reason = firstText(detail.data, {"reason", "error"});
        if (reason.isEmpty())
            reason = QStringLiteral("The source returned no complete structured observation.");
        detail.unavailableLine = QStringLiteral("Observation unavailable · ") + reason;
    }
    if (!observation)
        detail.missingNote = saved || unavailable
            ? QStringLiteral("This observation was unavailable. No saved output was returned.")
            : QStringLiteral("The stream supplied evidence metadata. Saved output becomes "
                             "available after the answer is saved and reloaded.");
    return detail;
}

CompassEvidenceChips::CompassEvidenceChips(QList<boost::json::object> items,
    QList<boost::json::object> toolCalls, bool saved, EvidenceChipServices services,
    QWidget *parent)
    : QWidget(parent),
      _items(std::move(items)),
      _toolCalls(std::move(toolCalls)),
      _saved(saved),
      _services(std::move(services))
{
    auto *flow = new FlowLayout(this, 6, 6);
    for (qsizetype index = 0; index < _items.size(); ++index) {
        const boost::json::object &item = _items.at(index);
        auto *chip = new KitButton(KitButton::Kind::outlined, evidenceChipLabel(item), this);
        // Only the exact status "available" gets the check icon; a missing status gets the error
        // icon.
        chip->setGlyph(
            textAt(item, "status") == u"available" ? kAvailableIcon : kUnavailableIcon, 14);
        chip->setObjectName(QStringLiteral("ask-evidence-chip-%1").arg(index));
        connect(chip, &QAbstractButton::clicked, this, [this, index] { openDetail(index); });
        flow->addWidget(chip);
        // Both the callback and the widget it returns are optional.
        if (_services.actions)
            if (QWidget *actions = _services.actions(item))
                flow->addWidget(actions);
    }
}

QWidget *CompassEvidenceChips::openDetail(qsizetype index)
{
    const boost::json::object &item = _items.at(index);
    const EvidenceDetail detail
        = evidenceDetail(item, evidenceObservation(_items, _toolCalls, index), _saved);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("ask-evidence-detail"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(askNoteText(detail.stateLine, body));
    column->addSpacing(12);
    if (detail.unavailableLine) {
        column->addWidget(askNoteText(*detail.unavailableLine, body));
        column->addSpacing(12);
    }
    if (!detail.observation) {
        column->addWidget(askNoteText(detail.missingNote, body));
    } else {
        column->addWidget(askNoteText(
            QStringLiteral("Read-only observation fallback · Original observation preserved."),
            body));
        if (_services.evidenceView)
            if (QWidget *view = _services.evidenceView(detail.kind, detail.data))
                column->addWidget(view);
    }
    auto *scroll = new QScrollArea;
    // The scroll area takes ownership of the parentless body, whose layout is already filled at
    // this point.
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget, which switches the body's background filling on; otherwise the body
    // would paint over the dialog's own background.
    body->setAutoFillBackground(false);
    scroll->setFixedWidth(560);
    // Short content sets its own height and long content scrolls: a hint of 200 gives 204, a hint
    // of 900 gives 420.
    scroll->setMinimumHeight(qMin(body->sizeHint().height() + 4, 420));

    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(scroll);
    auto *actions = new QHBoxLayout;
    actions->addStretch();
    // The callback runs again for the dialog, so it must build a new widget each time; a reused
    // one would be moved out of the chip row.
    if (_services.actions)
        if (QWidget *extra = _services.actions(item))
            actions->addWidget(extra);
    if (detail.sourceAddress && _services.openSource) {
        auto *show = new KitButton(KitButton::Kind::text, QStringLiteral("Show source"), content);
        show->setObjectName(QStringLiteral("ask-evidence-show-source"));
        // Copies the callback and the address, because `detail` is gone by the time the button is
        // clicked.
        connect(show, &QAbstractButton::clicked, this,
            [open = _services.openSource, address = *detail.sourceAddress] { open(address); });
        actions->addWidget(show);
    }
    stack->addLayout(actions);
    return openDialogFrame(this,
        {.title = detail.title,
            .body = content,
            .confirmLabel = QStringLiteral("Close"),
            .maxWidth = 600,
            .titleKey = QStringLiteral("ask-evidence-title"),
            .confirmKey = QStringLiteral("ask-evidence-close")});
}

} // namespace orvex

#include "moc_compass_evidence_view.cpp"
