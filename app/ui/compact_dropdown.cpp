/*
 * A selector field that draws its own text and arrow and opens a `QMenu` below itself on demand.
 * Mouse and key handlers both lead to `openMenu`, which builds a fresh menu from the items and
 * passes a chosen value to `_onChanged`. Choosing does not touch `_value`, so the field goes on
 * showing the item it was built with. Size hint and painting share the same font, padding and
 * arrow constants and must stay in step.
 */
#include "app/ui/compact_dropdown.h"

#include "app/ui/box_painting.h"
#include "app/ui/material_icons.h"
#include "app/ui/palette.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace orvex {

namespace {

constexpr int kArrowSize = 16;
constexpr int kArrowGap = 2;
constexpr int kMinHeight = 24;

// Used for both measuring and painting. The outlined form needs room inside its border; the bare
// form has none.
QMargins fieldPadding(const CompactDropdownOptions &options)
{
    return options.decorationHint ? QMargins(8, 4, 4, 4) : QMargins(0, 0, 0, 0);
}

// Colours are written into the string as fixed values, so it is built anew for each menu to pick
// up the current palette.
QString menuStyleSheet()
{
    return QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: 6px;"
                          " padding: 4px 0; color: %3; }"
                          "QMenu::item { padding: 4px 8px; min-height: 16px; }"
                          "QMenu::item:selected { background: %4; }"
                          "QMenu::item:disabled { color: %5; }"
                          "QMenu::indicator { width: 0; }")
        .arg(surface().name(), line().name(), ink().name(), faintTeal().name(), muted().name());
}

} // namespace

CompactDropdown::CompactDropdown(QList<CompactDropdownItem> items, std::optional<QVariant> value,
    std::function<void(const QVariant &)> onChanged, const CompactDropdownOptions &options,
    QWidget *parent)
    : QWidget(parent),
      _items(std::move(items)),
      _value(std::move(value)),
      _onChanged(std::move(onChanged)),
      _options(options),
      _font(textFont(options.style.value_or(TextStyle {12, 400, 0, 4.0 / 3.0})))
{
    // Enabled state, focus policy and cursor are set just once, which holds because neither the
    // items nor the callback change after construction.
    setEnabled(isActive());
    setFocusPolicy(isActive() ? Qt::StrongFocus : Qt::NoFocus);
    if (isActive())
        setCursor(Qt::PointingHandCursor);
    setSizePolicy(
        options.expanded ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(shownText());
}

int CompactDropdown::selectedIndex() const
{
    if (!_value)
        return -1;
    for (int i = 0; i < _items.size(); ++i) {
        if (_items[i].value == *_value)
            return i;
    }
    return -1;
}

// A field of 200 gives 184 to 280, and one of 400 gives 384 to 384, so the maximum never falls
// below the minimum.
std::pair<int, int> CompactDropdown::menuWidthRange(int fieldWidth)
{
    const int minimum = qMax(0, fieldWidth - 16);
    return {minimum, qMax(minimum, 280)};
}

QString CompactDropdown::shownText() const
{
    const int index = selectedIndex();
    return index >= 0 ? _items[index].text : QString();
}

// Text width is rounded up so that a fractional advance does not cause the text to be elided at
// its own preferred size.
QSize CompactDropdown::sizeHint() const
{
    const QMargins padding = fieldPadding(_options);
    const qreal text = QFontMetricsF(_font).horizontalAdvance(shownText());
    const int width
        = int(std::ceil(text)) + kArrowGap + kArrowSize + padding.left() + padding.right();
    return {width,
        qMax(kMinHeight,
            int(std::ceil(QFontMetricsF(_font).height())) + padding.top() + padding.bottom())};
}

// The text may shrink away entirely, leaving 18 pixels for the arrow and its gap.
QSize CompactDropdown::minimumSizeHint() const
{
    return {kArrowSize + kArrowGap, sizeHint().height()};
}

void CompactDropdown::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (_options.decorationHint)
        paintBox(painter, QRectF(rect()), Qt::transparent, hasFocus() ? accent() : lineStrong(), 3);
    else if (hasFocus())
        paintBox(painter, QRectF(rect()), faintTeal(), Qt::transparent, 3);
    const QRect area = rect().marginsRemoved(fieldPadding(_options));
    // `QRect::right()` is the last pixel inside, hence the `+ 1`. In an area 100 wide starting at
    // 0, the arrow begins at 84 and the text gets 82.
    const QRect arrow(area.right() + 1 - kArrowSize, area.top(), kArrowSize, area.height());
    QRect textArea(area.left(), area.top(), arrow.left() - kArrowGap - area.left(), area.height());
    painter.setFont(_font);
    painter.setPen(isActive() ? ink() : muted());
    QString text = shownText();
    // The hint stands in when no item matches the value, or when the matching item's text is
    // empty.
    if (text.isEmpty() && _options.decorationHint) {
        text = *_options.decorationHint;
        painter.setPen(muted());
    }
    if (!_options.expanded)
        textArea.setWidth(
            qMin(textArea.width(), int(std::ceil(QFontMetricsF(_font).horizontalAdvance(text)))));
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(_font).elidedText(text, Qt::ElideRight, textArea.width()));
    painter.setFont(materialIconFont(kArrowSize));
    painter.setPen(muted());
    painter.drawText(arrow, Qt::AlignCenter, materialGlyph(0xE098));
}

void CompactDropdown::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the field cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
        openMenu();
}

void CompactDropdown::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        openMenu();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void CompactDropdown::openMenu()
{
    // `_menu` is a `QPointer` and the menu deletes itself on close, so it returns to null and the
    // field can open again. While it is set, a second menu is refused.
    if (!isActive() || _menu)
        return;
    _menu = new QMenu(this);
    _menu->setObjectName(QStringLiteral("compact-dropdown-menu"));
    _menu->setAttribute(Qt::WA_DeleteOnClose);
    _menu->setStyleSheet(menuStyleSheet());
    _menu->setFont(_font);
    const auto [minimum, maximum] = menuWidthRange(width());
    _menu->setMinimumWidth(minimum);
    _menu->setMaximumWidth(maximum);
    const int selected = selectedIndex();
    for (int i = 0; i < _items.size(); ++i) {
        const CompactDropdownItem &item = _items[i];
        QAction *action = _menu->addAction(item.text);
        action->setObjectName(item.key);
        action->setEnabled(item.enabled);
        // The handler holds its own copy of the value instead of a reference into `_items`.
        const QVariant value = item.value;
        connect(action, &QAction::triggered, this, [this, value] {
            if (_onChanged)
                _onChanged(value);
        });
        if (i == selected)
            _menu->setActiveAction(action);
    }
    // `popup` returns at once, so a choice arrives later through the `triggered` handlers.
    _menu->popup(mapToGlobal(QPoint(0, height())));
    // Actions were added in item order, so the item index also finds the action.
    if (selected >= 0)
        _menu->setActiveAction(_menu->actions().value(selected));
}

} // namespace orvex

#include "moc_compact_dropdown.cpp"
