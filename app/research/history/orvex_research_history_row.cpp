/*
 * Draws one saved run as a selectable row, along with the chip and the caution box that the
 * history views use. The pane pushes data in through setRun, which compares it with what is shown
 * and updates only the parts that differ. Clicks and keys leave as signals and do not change the
 * selection or the pick; those come back with the next setRun. Hover and focus are the row's own
 * concern and only affect how it is painted.
 */
#include "app/research/history/orvex_research_history_row.h"

#include "app/research/history/orvex_research_history_rules.h"
#include "app/ui/box_painting.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kCheckedBox = 0xe834;
constexpr char32_t kEmptyBox = 0xe835;
constexpr char32_t kCautionIcon = 0xe002;

// Holds pointers to colour functions, not colours, so the colours are asked for when something is
// painted.
const OrvexResearchChipTone kCaution {&warningAmber, &warningSurface, &warningBorder};

struct StatusLook {
    char32_t icon;
    OrvexResearchChipTone tone;
};

// Groups the states by tone: queued and running share the accent, canceling and expired the
// caution tone, and canceled is muted. An unknown status leaves the switch and gets the muted look
// with an icon of its own.
StatusLook statusLook(OrvexResearchRunStatus status)
{
    const OrvexResearchChipTone accentTone {&accent, &faintTeal, &accent};
    const OrvexResearchChipTone mutedTone {&muted, &canvas, &line};
    switch (status) {
    case OrvexResearchRunStatus::queued:
        return {0xe8b5, accentTone};
    case OrvexResearchRunStatus::running:
        return {0xe863, accentTone};
    case OrvexResearchRunStatus::succeeded:
        return {0xe86c, {&positive, &positiveSurface, &positive}};
    case OrvexResearchRunStatus::failed:
        return {0xe001, {&negative, &negativeSurface, &negative}};
    case OrvexResearchRunStatus::canceling:
        return {0xe88b, kCaution};
    case OrvexResearchRunStatus::expired:
        return {0xe425, kCaution};
    case OrvexResearchRunStatus::canceled:
        return {0xe5c9, mutedTone};
    case OrvexResearchRunStatus::unknown:
        break;
    }
    return {0xe8fd, mutedTone};
}

// The rows are refreshed on each controller change, mostly with equal values; comparing first
// spares the label a needless update.
void setTextIfChanged(StyledText *text, const QString &value)
{
    if (text->text() != value)
        text->setText(value);
}

} // namespace

// Maximum width keeps the chip at the size of its content even when the layout has room to spare.
// The icon is not made here, as set() decides whether there is one.
OrvexResearchHistoryChip::OrvexResearchHistoryChip(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 8, 2);
    layout->setSpacing(4);
    _label = new StyledText(QString(), {11, 600}, &muted);
    layout->addWidget(_label);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// An icon code of 0 means a chip with text only. A changed code replaces the glyph and puts it at
// index 0, ahead of the label; an unchanged one is just recoloured.
void OrvexResearchHistoryChip::set(char32_t icon, const QString &label, OrvexResearchChipTone tone)
{
    _tone = tone;
    if (icon != _iconCode) {
        delete _icon;
        _icon = icon ? new IconGlyph(icon, 12, tone.foreground) : nullptr;
        if (_icon)
            static_cast<QHBoxLayout *>(layout())->insertWidget(0, _icon);
        _iconCode = icon;
    } else if (_icon) {
        _icon->setColor(tone.foreground);
    }
    setTextIfChanged(_label, label);
    _label->setColor(tone.foreground);
    update();
}

QString OrvexResearchHistoryChip::label() const
{
    return _label->text();
}

void OrvexResearchHistoryChip::paintEvent(QPaintEvent *)
{
    // A tone without a background function gives a chip without a box.
    if (!_tone.background)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBox(painter, QRectF(rect()), _tone.background(), _tone.border(), 4);
}

OrvexResearchCautionBox::OrvexResearchCautionBox(QWidget *parent)
    : QWidget(parent),
      _title(new StyledText(QString(), {13, 600}, &warningAmber)),
      _message(new StyledText(QString(), {12, 400}, &ink))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(8);
    layout->addWidget(new IconGlyph(kCautionIcon, 16, &warningAmber), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    _message->setMaxLines(6);
    texts->addWidget(_title);
    texts->addWidget(_message);
    layout->addLayout(texts, 1);
}

// An empty message hides its label, so the title stands alone without a blank line under it.
void OrvexResearchCautionBox::set(const QString &title, const QString &message)
{
    setTextIfChanged(_title, title);
    setTextIfChanged(_message, message);
    _message->setVisible(!message.isEmpty());
}

void OrvexResearchCautionBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBox(painter, QRectF(rect()), warningSurface(), warningBorder(), 6);
}

// Sets the look and the accessible name together, because icon and colour alone tell a screen
// reader nothing. A label "Failed" is announced as "Status: Failed".
void showOrvexResearchStatusBadge(
    OrvexResearchHistoryChip &badge, OrvexResearchRunStatus status, const QString &label)
{
    const StatusLook look = statusLook(status);
    badge.set(look.icon, label, look.tone);
    badge.setAccessibleName(QStringLiteral("Status: ") + label);
}

// Creates the labels empty; the row has nothing to show until the first setRun.
OrvexResearchHistoryRow::OrvexResearchHistoryRow(QWidget *parent)
    : QWidget(parent),
      _symbol(new StyledText(QString(), {14, 700}, &ink)),
      _badge(new OrvexResearchHistoryChip),
      _configuration(new StyledText(QString(), {12, 400}, &muted)),
      _started(new StyledText(QString(), {12, 400}, &muted)),
      _evidence(new StyledText(QString(), {12, 400}, &muted)),
      _savedChip(new OrvexResearchHistoryChip),
      _compare(new KitButton(KitButton::Kind::text, QStringLiteral("Compare")))
{
    // Without a focus policy the row would get no key presses, and keyPressEvent could not select
    // it.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(3);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(_symbol, 1);
    head->addWidget(_badge);
    column->addLayout(head);
    column->addWidget(_configuration);
    column->addWidget(_started);
    _evidence->setMaxLines(2);
    column->addWidget(_evidence);
    auto *last = new FlowLayout(nullptr, 6, 4);
    // The text and tone of this chip never change, so they are set once; setRun only shows or
    // hides it.
    _savedChip->set(0, QStringLiteral("Saved evidence"), kCaution);
    last->addWidget(_savedChip);
    _compare->setCheckable(true);
    // Tab stops at the row itself and not a second time at its toggle.
    _compare->setFocusPolicy(Qt::NoFocus);
    last->addWidget(_compare);
    column->addLayout(last);
    // Qt has already flipped a checkable button when clicked arrives, so the handler first puts it
    // back to the last known pick. Setting the check emits toggled but not clicked, so the handler
    // does not call itself.
    connect(_compare, &QAbstractButton::clicked, this, [this] {
        // The row's state comes from the controller; the toggle only asks.
        _compare->setChecked(_compareIndex.has_value());
        Q_EMIT compareToggled();
    });
}

QAbstractButton *OrvexResearchHistoryRow::compareToggle() const
{
    return _compare;
}

// Works in three independent steps: texts and badge, the compare toggle, and the selection.
// Picking a run for comparison, for example, leaves the texts alone.
void OrvexResearchHistoryRow::setRun(const OrvexResearchRunSummary &summary,
    const QString &statusLabel, bool selected, std::optional<int> compareIndex)
{
    // On the first call nothing has been shown yet, so this is false and both the texts and the
    // toggle are set, even for a run that is not picked.
    const bool sameRun = _shown && sameOrvexResearchSummary(*_shown, summary);
    if (!sameRun || statusLabel != _statusLabel) {
        const OrvexResearchHistoryRowTexts texts
            = orvexResearchHistoryRowTexts(summary, statusLabel);
        setTextIfChanged(_symbol, texts.title);
        showOrvexResearchStatusBadge(*_badge, summary.status, texts.status);
        setTextIfChanged(_configuration, texts.configuration);
        setTextIfChanged(_started, texts.started);
        setTextIfChanged(_evidence, texts.evidence);
        _evidence->setColor(texts.savedEvidence ? &warningAmber : &muted);
        _savedChip->setVisible(texts.savedEvidence);
        setAccessibleName(texts.accessibleName);
        // Kept as the basis of the next comparison; it has to change together with the texts
        // above.
        _shown = summary;
        _statusLabel = statusLabel;
    }
    if (!sameRun || compareIndex != _compareIndex) {
        _compareIndex = compareIndex;
        const bool picked = compareIndex.has_value();
        // The index counts from 0 and the text from 1, so index 0 reads "Compare #1".
        _compare->setText(picked ? QStringLiteral("Compare #%1").arg(*compareIndex + 1)
                                 : QStringLiteral("Compare"));
        _compare->setGlyph(picked ? kCheckedBox : kEmptyBox);
        _compare->setChecked(picked);
        // The run id is part of the name because several rows can have the same symbol.
        _compare->setAccessibleName((picked ? QStringLiteral("Remove %1 run %2 from comparison")
                                            : QStringLiteral("Select %1 run %2 for comparison"))
                                        .arg(summary.symbol, summary.id));
    }
    // Selection changes only colours, so a repaint is enough.
    if (selected != _selected) {
        _selected = selected;
        update();
    }
}

// Selection wins over hover for the fill. Focus and selection both give the accent border, but
// only focus makes it 2 wide, so a selected row still shows whether it has the keyboard.
void OrvexResearchHistoryRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = hasFocus();
    const QColor fill = _selected ? faintTeal() : _hovered ? canvas() : surface();
    const QColor border = focused || _selected ? accent() : line();
    paintBox(painter, QRectF(rect()), fill, border, 6, focused ? 2 : 1);
}

// Selects on release, and only inside the row, so dragging off before letting go cancels the
// click.
void OrvexResearchHistoryRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT selectRequested();
}

// These keys do the same as a click. Other keys go to the base class, which leaves them unhandled
// so that a parent widget can use them.
void OrvexResearchHistoryRow::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        Q_EMIT selectRequested();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

// The flag is what paintEvent reads; it has to change before the repaint is asked for.
void OrvexResearchHistoryRow::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    QWidget::enterEvent(event);
}

void OrvexResearchHistoryRow::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QWidget::leaveEvent(event);
}

// paintEvent asks hasFocus() itself, so gaining or losing focus needs no flag, just a repaint for
// the border.
void OrvexResearchHistoryRow::focusInEvent(QFocusEvent *event)
{
    update();
    QWidget::focusInEvent(event);
}

void OrvexResearchHistoryRow::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

} // namespace orvex

#include "moc_orvex_research_history_row.cpp"
