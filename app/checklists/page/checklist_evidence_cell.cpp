/*
 * Draws one item of evidence as a framed box with a tappable summary and, when unfolded, its
 * source, state, snapshot note and citations. rebuild() throws the content away and makes it again
 * when the fold or the selection changes, so the state lives in the members and not in the child
 * widgets. Folding comes in through toggle(), which then tells the owner, and selection through
 * setSelection(), which schedules a focus and scroll when it brings a new serial. Taps on a
 * citation leave through the opener callback.
 */
#include "app/checklists/page/checklist_evidence_cell.h"

#include "app/checklists/page/checklist_page_parts.h"
#include "app/ui/flow_layout.h"
#include "app/ui/hairline.h"
#include "app/ui/material_icons.h"
#include "app/ui/styled_text.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kChevronDown = 0xE5CF;
constexpr char32_t kChevronRight = 0xE5CC;
constexpr char32_t kOpenInNew = 0xE89E;

// The colour is read once, when the label is made, unlike a ChecklistBox's, which is read at each
// paint. A new palette shows here only after the next rebuild.
QLabel *glyph(char32_t codePoint, qreal size, ColorGetter color)
{
    auto *label = new QLabel(materialGlyph(codePoint));
    label->setFont(materialIconFont(size));
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, color());
    label->setPalette(colors);
    return label;
}

QColor highlightFill()
{
    QColor fill = faintTeal();
    fill.setAlphaF(0.45f);
    return fill;
}

// Passes getters, not colours, so the frame picks up the current palette each time it paints; this
// is why highlightFill is a function.
ChecklistBox::Look cellLook(bool highlighted)
{
    return highlighted ? ChecklistBox::Look {&highlightFill, &accent, 4, 1.5}
                       : ChecklistBox::Look {&paper, &line, 4, 1};
}

} // namespace

ChecklistEvidenceCell::ChecklistEvidenceCell(ChecklistCell cell, QString anchorId,
    std::optional<int> focusSerial, bool selected, bool initiallyExpanded,
    std::function<void()> onToggle, ChecklistUrlOpener openUrl, QWidget *parent)
    : QWidget(parent),
      _cell(std::move(cell)),
      _anchorId(std::move(anchorId)),
      _focusSerial(focusSerial),
      _selected(selected),
      _expanded(initiallyExpanded),
      _onToggle(std::move(onToggle)),
      _openUrl(std::move(openUrl))
{
    auto *outer = checklistColumn(this);
    // The frame and its column last as long as the cell. rebuild() empties only the column, so
    // both must exist before the first call to it.
    _frame = new ChecklistBox(cellLook(isHighlighted()));
    _frame->setObjectName(QStringLiteral("checklist-evidence-cell-") + keyId());
    _frame->setFocusPolicy(Qt::StrongFocus);
    if (!_anchorId.isEmpty())
        _frame->setAccessibleName(QStringLiteral("checklist-cell-") + _anchorId);
    outer->addWidget(_frame);
    _column = checklistColumn(_frame);
    rebuild();
    // The fold stays as `initiallyExpanded` says here; only setSelection() unfolds a cell for a
    // new serial.
    if (_focusSerial)
        scheduleFocus();
}

QString ChecklistEvidenceCell::keyId() const
{
    return _anchorId.isEmpty() ? _cell.title : _anchorId;
}

void ChecklistEvidenceCell::setSelection(std::optional<int> focusSerial, bool selected)
{
    // Worked out before `_focusSerial` is overwritten. A changed serial asks for focus even if the
    // cell is already selected: 3 to 4 unfolds and scrolls again, while 4 to none leaves the fold
    // and the scroll place alone.
    const bool refocus = focusSerial && focusSerial != _focusSerial;
    // The owner may pass the same selection at each update; without this return each one would
    // rebuild the cell.
    if (focusSerial == _focusSerial && selected == _selected)
        return;
    _focusSerial = focusSerial;
    _selected = selected;
    if (refocus)
        _expanded = true;
    _frame->setLook(cellLook(isHighlighted()));
    rebuild();
    if (refocus)
        scheduleFocus();
}

void ChecklistEvidenceCell::toggle()
{
    _expanded = !_expanded;
    // This deletes the summary box whose click is being handled, so that box must not touch its
    // members after emitting clicked().
    rebuild();
    if (_onToggle)
        _onToggle();
}

// The timer has the cell as its context, so it does not fire for a cell that a rebuild of the card
// deleted in the meantime.
void ChecklistEvidenceCell::scheduleFocus()
{
    // After the layout settles, so the cell has its final place.
    QTimer::singleShot(0, this, [this] {
        _frame->setFocus(Qt::OtherFocusReason);
        // The nearest scroll area above the cell is the one moved; any farther out stay where they
        // are.
        for (QWidget *parent = parentWidget(); parent; parent = parent->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(parent)) {
                scroll->ensureWidgetVisible(this, 0, 0);
                break;
            }
        }
    });
}

void ChecklistEvidenceCell::rebuild()
{
    clearChecklistLayout(_column);
    const QString key = keyId();

    auto *summary = new ChecklistBox({nullptr, nullptr, 0, 0});
    summary->setObjectName(QStringLiteral("checklist-evidence-summary-") + key);
    summary->setTappable(true);
    connect(summary, &ChecklistBox::clicked, this, &ChecklistEvidenceCell::toggle);
    auto *summaryColumn = checklistColumn(summary, QMargins(12, 10, 12, 10));
    auto *firstLine = new QWidget;
    auto *flow = new FlowLayout(firstLine, 8, 4, Qt::AlignLeft | Qt::AlignVCenter);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(glyph(_expanded ? kChevronDown : kChevronRight, 16, &muted));
    if (_cell.address && !_cell.address->trimmed().isEmpty())
        flow->addWidget(new StyledText(*_cell.address, {11.5, 700}, &accent));
    flow->addWidget(new StyledText(_cell.title, {13, 600}, &ink));
    flow->addWidget(checklistChip(
        _cell.kind, {10.5, 600}, &accent, {&faintTeal, nullptr, 4, 0}, QMargins(6, 2, 6, 2)));
    const QString asOf = _cell.asOf.value_or(QString()).trimmed();
    flow->addWidget(new StyledText(
        QStringLiteral("As of ") + (asOf.isEmpty() ? QStringLiteral("—") : asOf), {11.5}, &muted));
    summaryColumn->addWidget(firstLine);
    summaryColumn->addSpacing(6);
    summaryColumn->addWidget(checklistText(_cell.summary, {12.5, 400, 0, 1.45}, &ink));
    _column->addWidget(summary);
    if (!_expanded)
        return;

    _column->addWidget(new Hairline);
    auto *details = new QWidget;
    auto *detailColumn = checklistColumn(details, QMargins(12, 10, 12, 10));
    const QString source = _cell.source.value_or(QString());
    if (!source.trimmed().isEmpty()) {
        detailColumn->addWidget(
            checklistText(QStringLiteral("Source: ") + source, {12, 500}, &muted));
        detailColumn->addSpacing(6);
    }
    const QString named = _cell.source ? *_cell.source : _cell.title;
    // Unavailable wins over placeholder, so a cell shows one state line at most.
    if (_cell.isUnavailable()) {
        detailColumn->addWidget(
            checklistText(QStringLiteral("Not available — ") + named, {12}, &muted));
        detailColumn->addSpacing(6);
    } else if (_cell.isPlaceholder()) {
        detailColumn->addWidget(
            checklistText(QStringLiteral("Reading ") + named + QStringLiteral("…"), {12}, &muted));
        detailColumn->addSpacing(6);
    }
    detailColumn->addWidget(
        checklistText(QStringLiteral("Snapshot preview not available. The "
                                     "saved summary and sources are shown above."),
            {12}, &muted));
    if (!_cell.citations.isEmpty()) {
        detailColumn->addSpacing(8);
        for (int index = 0; index < _cell.citations.size(); ++index) {
            if (index > 0)
                detailColumn->addSpacing(6);
            detailColumn->addWidget(citationRow(_cell.citations[index], index));
        }
    }
    _column->addWidget(details);
}

QWidget *ChecklistEvidenceCell::citationRow(const ChecklistCitation &citation, int index)
{
    // The index keeps the keys apart within a cell: for key id `a1`, the first citation is
    // `checklist-citation-a1-0`.
    const QString key = QStringLiteral("checklist-citation-%1-%2").arg(keyId()).arg(index);
    QWidget *row;
    // Without an address from safeUrl() the row is plain text that takes no clicks, and the opener
    // is not reached.
    if (const std::optional<QString> address = citation.safeUrl()) {
        auto *link = new ChecklistBox({nullptr, nullptr, 0, 0});
        link->setTappable(true);
        auto *line = new QHBoxLayout(link);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        auto *label = new StyledText(
            citation.title.value_or(citation.domain.value_or(QStringLiteral("Source"))), {12, 500},
            &accent);
        line->addWidget(label, 1);
        line->addWidget(glyph(kOpenInNew, 13, &accent));
        // The address is copied into the handler because the local optional is gone by the time of
        // a click.
        connect(link, &ChecklistBox::clicked, this, [this, address = *address] {
            if (_openUrl)
                _openUrl(this, address);
        });
        row = link;
    } else {
        row = checklistText(
            citation.title.value_or(QStringLiteral("Source unavailable")), {12}, &muted);
    }
    // The name goes on the row itself; when a quote follows, the returned widget is an unnamed
    // group around it.
    row->setObjectName(key);
    const QString quote = citation.quote.value_or(QString());
    if (quote.trimmed().isEmpty())
        return row;
    auto *group = new QWidget;
    auto *column = checklistColumn(group);
    column->addWidget(row);
    column->addSpacing(4);
    auto *quoteBox = new QWidget;
    auto *quoteLine = new QHBoxLayout(quoteBox);
    quoteLine->setContentsMargins(0, 2, 0, 2);
    quoteLine->setSpacing(10);
    auto *bar = new ChecklistBox({&accent, nullptr, 0, 0});
    bar->setFixedWidth(3);
    quoteLine->addWidget(bar);
    quoteLine->addWidget(checklistText(quote, {12, 400, 0, 1.4, true}, &muted), 1);
    column->addWidget(quoteBox);
    return group;
}

} // namespace orvex

#include "moc_checklist_evidence_cell.cpp"
