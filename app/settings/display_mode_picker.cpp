/*
 * Draws the display mode cards and keeps them in step with the display controller. A click sends
 * the card's mode to the controller, and refresh() then reads the mode back to set the check marks
 * and the status line, so the controller holds the only copy of the choice. The controller's
 * change signal leads to the same refresh(). Each card paints itself completely, using
 * paintDisplayPreview() for the miniature window and the check state for its border, icon and text
 * weight.
 */
#include "app/settings/display_mode_picker.h"

#include "app/ui/display_controller.h"
#include "app/ui/material_icons.h"
#include "app/ui/styled_text.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvex {

namespace {

// The order is also the card order: refresh() pairs _cards[i] with kModes[i].
constexpr DisplayMode kModes[] = {DisplayMode::automatic, DisplayMode::light, DisplayMode::dark};
constexpr qreal kAspect = 1.6;

void bar(QPainter &painter, qreal left, qreal top, qreal width, qreal height, const QColor &color,
    qreal radius = 1.5)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(left, top, width, height), radius, radius);
    painter.fillPath(path, color);
}

// The preview frame and the label under it; selected cards get the accent border.
class ModeCard : public QAbstractButton {
public:
    explicit ModeCard(DisplayMode mode) : _mode(mode)
    {
        const QString name = displayModeName(mode);
        setObjectName(QStringLiteral("display-mode-card-") + name);
        // The label and description are painted by hand, so assistive technology can read them
        // only through this name.
        setAccessibleName(
            displayModeLabel(mode) + QStringLiteral(". ") + displayModeDescription(mode));
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    bool hasHeightForWidth() const override { return true; }
    // The preview height plus the text block: a gap of 10, a title row of 20, a gap of 2 and a
    // description of 16. A width of 200 gives 125 + 48 = 173. paintEvent() places its text by the
    // same numbers, so both have to change together.
    int heightForWidth(int width) const override { return int(width / kAspect) + 10 + 20 + 2 + 16; }
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }
    QSize minimumSizeHint() const override { return {120, heightForWidth(120)}; }

protected:
    // The row layout does not ask for the height at the width it gives.
    void resizeEvent(QResizeEvent *) override { setMinimumHeight(heightForWidth(width())); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(0, 0, width(), width() / kAspect);
        QPainterPath clip;
        clip.addRoundedRect(frame, 4, 4);
        painter.save();
        painter.setClipPath(clip);
        // The automatic card starts with the light palette over the whole frame; its dark half is
        // painted on top below.
        const AppPalette &shown
            = _mode == DisplayMode::dark ? AppPalette::dark() : AppPalette::light();
        paintDisplayPreview(painter, frame, shown);
        if (_mode == DisplayMode::automatic) {
            // Dark below the diagonal from the top right to the bottom left.
            QPainterPath lower;
            lower.moveTo(frame.topRight());
            lower.lineTo(frame.bottomRight());
            lower.lineTo(frame.bottomLeft());
            lower.closeSubpath();
            // Setting a clip path replaces the earlier one, so the triangle is intersected with
            // the rounded frame. With the triangle alone, the dark half would have square bottom
            // corners.
            painter.setClipPath(clip.intersected(lower));
            paintDisplayPreview(painter, frame, AppPalette::dark());
        }
        // Drops the clip, which would otherwise hide the text under the frame.
        painter.restore();
        const qreal border = isChecked() ? 2 : 1;
        painter.setPen(QPen(isChecked() ? accent() : line(), border));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path. Moving the path in by half the pen width, 1 for a checked
        // card and 0.5 for the others, keeps the whole stroke inside the widget.
        painter.drawRoundedRect(
            frame.adjusted(border / 2, border / 2, -border / 2, -border / 2), 4, 4);

        const qreal rowTop = frame.bottom() + 10;
        painter.setFont(materialIconFont(16));
        painter.setPen(isChecked() ? accent() : muted());
        painter.drawText(QRectF(0, rowTop, 16, 20), Qt::AlignCenter,
            materialGlyph(isChecked() ? 0xE86C : 0xE836));
        painter.setFont(textFont({14, isChecked() ? 600 : 500}));
        painter.setPen(ink());
        painter.drawText(QRectF(23, rowTop, width() - 23, 20), Qt::AlignVCenter | Qt::AlignLeft,
            displayModeLabel(_mode));
        painter.setFont(textFont({12}));
        painter.setPen(muted());
        // The offset of 22 is the title row of 20 plus the gap of 2 counted in heightForWidth().
        painter.drawText(QRectF(12, rowTop + 22, width() - 12, 16),
            Qt::AlignVCenter | Qt::AlignLeft, displayModeDescription(_mode));
    }

private:
    DisplayMode _mode;
};

} // namespace

void paintDisplayPreview(QPainter &painter, const QRectF &box, const AppPalette &p)
{
    painter.save();
    painter.translate(box.topLeft());
    // Everything after this is in design units. A box of 200 by 125 gives a scale of 1.25 and a
    // height of 100 units; the fixed positions below fit that height, so a much flatter box would
    // cut off the chart.
    const qreal scale = box.width() / 160;
    painter.scale(scale, scale);
    const qreal height = box.height() / scale;
    painter.fillRect(QRectF(0, 0, 160, height), p.surface);
    painter.fillRect(QRectF(0, 0, 44, height), p.paper);
    painter.fillRect(QRectF(44, 0, 0.7, height), p.line);

    bar(painter, 8, 8, 7, 7, p.accent, 2);
    bar(painter, 18, 9.5, 18, 4, p.ink, 2);
    bar(painter, 5, 24, 34, 9, p.faintTeal, 3);
    bar(painter, 9, 27, 5, 3, p.accent);
    bar(painter, 17, 27.5, 14, 2.4, p.accent);
    // Rows start at 40, 50, 60 and 70, with text bars alternating between 12 and 18 wide to look
    // like uneven labels.
    for (int i = 0; i < 4; ++i) {
        bar(painter, 9, 40 + 10 * i, 5, 3, p.muted);
        bar(painter, 17, 40.5 + 10 * i, i % 2 == 0 ? 12 : 18, 2.4, p.muted);
    }

    bar(painter, 56, 9, 34, 4.5, p.ink, 2);
    painter.fillRect(QRectF(44.7, 21, 160 - 44.7, 0.7), p.line);
    // Rows start at 28, 43 and 58. The middle one uses the negative colours, so the preview shows
    // both.
    for (int j = 0; j < 3; ++j) {
        const qreal y = 28 + 15 * j;
        const bool up = j != 1;
        bar(painter, 56, y, 9, 9, p.faintTeal, 3);
        bar(painter, 69, y + 1, 22, 3, p.ink);
        bar(painter, 69, y + 5.5, 30, 2.4, p.muted);
        bar(painter, 116, y + 1.5, 14, 3.5, p.ink);
        bar(painter, 136, y, 17, 8, up ? p.positiveSurface : p.negativeSurface, 3);
        bar(painter, 139, y + 3, 11, 2.4, up ? p.positive : p.negative);
        painter.fillRect(QRectF(56, y + 12.3, 97, 0.6), p.line);
    }

    // Each curve starts where the last one ended, giving one line from (56, 92) to (153, 72).
    // Since y grows downwards, it rises to the right.
    QPainterPath chart(QPointF(56, 92));
    chart.cubicTo(68, 90, 74, 84, 86, 86);
    chart.cubicTo(98, 88, 102, 79, 116, 80);
    chart.cubicTo(128, 81, 138, 76, 153, 72);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(p.accent, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(chart);
    painter.restore();
}

QString displayModeStatus(DisplayMode mode, Brightness platform)
{
    // The platform brightness matters only here; the fixed modes ignore it.
    if (mode == DisplayMode::automatic)
        return QStringLiteral("Following your Mac, which is using %1 appearance right now.")
            .arg(platform == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light"));
    return QStringLiteral("Stays %1 whatever your Mac is set to.")
        .arg(mode == DisplayMode::dark ? QStringLiteral("dark") : QStringLiteral("light"));
}

DisplayModePicker::DisplayModePicker(DisplayController &display, QWidget *parent)
    : QWidget(parent), _display(display)
{
    setObjectName(QStringLiteral("display-mode-picker"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *cards = new QWidget;
    cards->setAccessibleName(QStringLiteral("Display mode"));
    auto *row = new QHBoxLayout(cards);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    for (DisplayMode mode : kModes) {
        auto *card = new ModeCard(mode);
        // A click toggles a checkable button before this runs, so clicking the selected card
        // unchecks it. The direct refresh() checks it again even if the controller signals no
        // change.
        connect(card, &QAbstractButton::clicked, this, [this, mode] {
            _display.setMode(mode);
            refresh();
        });
        // Equal stretch gives the cards equal widths.
        row->addWidget(card, 1);
        _cards.append(card);
    }
    column->addWidget(cards);
    _status = new StyledText({}, {12.5}, &muted);
    _status->setObjectName(QStringLiteral("display-mode-status"));
    _status->setMaxLines(2);
    column->addWidget(_status);
    connect(&display, &DisplayController::changed, this, &DisplayModePicker::refresh);
    // Fills in the check marks and the status text, which are still empty at this point.
    refresh();
}

void DisplayModePicker::refresh()
{
    // setChecked() does not emit clicked(), so updating the cards cannot call setMode() again.
    for (qsizetype i = 0; i < _cards.size(); ++i)
        static_cast<QAbstractButton *>(_cards[i])->setChecked(kModes[i] == _display.mode());
    _status->setText(displayModeStatus(_display.mode(), _display.platformBrightness()));
    // setChecked() repaints only a card whose state changed, but the others also draw with the
    // current palette colours.
    for (QWidget *card : _cards)
        card->update();
}

} // namespace orvex

#include "moc_display_mode_picker.cpp"
