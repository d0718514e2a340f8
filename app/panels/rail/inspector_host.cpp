/*
 * Arranges a page and the rail in one host widget and draws the rail's header, body and grip. A
 * pure function turns the host's width and the rail's state into a placement, which the host
 * applies when it is resized, enabled or notified. Clicks and drags only call the controller; its
 * signal then comes back to host, panel and toggle button, which read the new state from it. The
 * widgets hold the controller through guarded pointers because they do not own it.
 */
#include "app/panels/rail/inspector_host.h"

#include "app/ui/filled_box.h"
#include "app/ui/kit_button.h"
#include "app/ui/material_icons.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"

#include <QBoxLayout>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace orvex {

namespace {

constexpr int kHeaderHeight = 46;
constexpr int kHandleWidth = 8;

// Adds the count only when it is positive: 3 gives "Monitor (3)", 0 gives plain "Monitor".
QString tabLabel(InspectorTab tab, int badge)
{
    const QString label = QString::fromUtf8(inspectorTabInfo(tab).label);
    return badge > 0 ? label + QStringLiteral(" (") + QString::number(badge) + u')' : label;
}

// Tab, badge and selection are fixed at construction; a change of state replaces the button
// through rebuildHeader instead of updating it.
class InspectorTabButton : public QAbstractButton {
public:
    InspectorTabButton(InspectorTab tab, int badge, bool selected) : _tab(tab), _selected(selected)
    {
        const QString name = QString::fromUtf8(inspectorTabInfo(tab).name);
        setObjectName(QStringLiteral("inspector-tab-") + name);
        setAccessibleName(tabLabel(tab, badge));
        setText(tabLabel(tab, badge));
        setCheckable(true);
        setChecked(selected);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(kHeaderHeight);
    }
    QSize sizeHint() const override
    {
        // The extra 20 pixels are the same side room that paintEvent takes off before it fits the
        // text.
        return {QFontMetrics(font()).horizontalAdvance(text()) + 20, kHeaderHeight};
    }
    // Far below the text's width, so the layout may squeeze the tabs in a narrow rail; paintEvent
    // then shrinks the font.
    QSize minimumSizeHint() const override { return {24, kHeaderHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font = textFont({.size = 13, .weight = _selected ? 700 : 500});
        const int room = width() - 20;
        const int wanted = QFontMetrics(font).horizontalAdvance(text());
        // Scales the font by the share of the text that fits: a text of 100 pixels in a room of 80
        // gives int(13 * 80 / 100) = 10. The size stops at 8, where the text may still be wider
        // than the room. A button of 20 pixels or less skips the scaling, as its room is not
        // positive.
        if (wanted > room && room > 0)
            font.setPixelSize(std::max(8, int(13.0 * room / wanted)));
        painter.setFont(font);
        painter.setPen(_selected ? accent() : muted());
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (_selected)
            painter.fillRect(QRect(0, height() - 2, width(), 2), accent());
    }

private:
    InspectorTab _tab;
    bool _selected;
};

// Drags are measured in global coordinates, because the grip moves along with the rail's edge
// while the width changes and local positions would shift under the pointer.
class InspectorResizeHandle : public QWidget {
public:
    explicit InspectorResizeHandle(InspectorController &controller, QWidget *parent)
        : QWidget(parent), _controller(&controller)
    {
        setObjectName(QStringLiteral("inspector-resize"));
        setCursor(Qt::SplitHCursor);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        _startX = event->globalPosition().x();
        _startWidth = _controller ? _controller->width() : 0;
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // The rail sits on the right, so moving left widens it: pressed at x 1000 with width 400,
        // a pointer at 950 asks for 400 - (950 - 1000) = 450. Counting from the press and not from
        // the last move keeps the edge in step with the pointer after the controller has clamped a
        // width.
        if (_controller && (event->buttons() & Qt::LeftButton))
            _controller->setWidth(_startWidth - (event->globalPosition().x() - _startX));
    }
    void mouseReleaseEvent(QMouseEvent *) override
    {
        // Stores the width once at the end of the drag instead of at each move.
        if (_controller)
            _controller->commitWidth();
    }

private:
    QPointer<InspectorController> _controller;
    qreal _startX = 0;
    double _startWidth = 0;
};

// A tab whose content the page does not supply.
QWidget *inspectorPlaceholder(InspectorTab tab)
{
    const InspectorTabInfo &info = inspectorTabInfo(tab);
    // Created without a parent; the layout that refresh() adds it to takes it over.
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(16, 16, 16, 16);
    // Shares the spare height with the stretch at the end, which centres the content vertically.
    column->addStretch();
    auto *icon = new QLabel(materialGlyph(info.icon));
    icon->setFont(materialIconFont(28));
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("color: %1").arg(muted().name()));
    column->addWidget(icon);
    column->addSpacing(12);
    auto *title = new StyledText(QString::fromUtf8(info.title), {.size = 15, .weight = 600}, &ink);
    title->setObjectName(QStringLiteral("inspector-placeholder-") + QString::fromUtf8(info.name));
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    column->addSpacing(6);
    auto *description = new StyledText(
        QString::fromUtf8(info.description), {.size = 13, .lineHeight = 1.45}, &muted);
    description->setMaxLines(6);
    description->setAlignment(Qt::AlignHCenter);
    column->addWidget(description);
    column->addStretch();
    return holder;
}

} // namespace

// With a rail of 380, a host of 1400 insets the page by 380, while a host of 1000 keeps the page
// at full width and floats the rail over it. Expanded, the rail takes the whole width and the page
// is hidden, whatever the host's size.
InspectorPlacement inspectorPlacement(
    int width, bool enabled, bool open, bool expanded, double railWidth)
{
    const bool railOpen = enabled && open;
    // The default placement has no rail, no inset and a visible page, so a leftover expanded flag
    // cannot hide the page.
    if (!railOpen)
        return {};
    const bool wide = width >= kInspectorWideWidth;
    // Keeps the rail inside a narrow host: a stored width of 380 becomes 300 in a host of 300.
    const int rail = expanded ? width : std::min(int(railWidth), width);
    return {
        .railShown = true,
        .railWidth = rail,
        .pageInset = wide && !expanded ? rail : 0,
        .pageHidden = expanded,
        .floating = !wide && !expanded,
    };
}

// The grip is a child but stays out of the layout, since it has to overlap the header and body;
// resizeEvent gives it its place.
InspectorPanel::InspectorPanel(
    InspectorController &controller, InspectorBodies bodies, QWidget *parent)
    : QWidget(parent),
      _controller(&controller),
      _bodies(std::move(bodies)),
      _header(new QWidget(this)),
      _handle(new InspectorResizeHandle(controller, this))
{
    setObjectName(QStringLiteral("inspector"));
    setAccessibleName(QStringLiteral("Inspector"));
    auto *column = new QVBoxLayout(this);
    // The left margin of one pixel leaves room for the border that paintEvent draws.
    column->setContentsMargins(1, 0, 0, 0);
    column->setSpacing(0);
    _header->setFixedHeight(kHeaderHeight);
    // Attaches itself to _header, from where rebuildHeader fetches it again and casts it to this
    // type.
    new QHBoxLayout(_header);
    column->addWidget(_header);
    auto *divider = new FilledBox(line);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    connect(&controller, &InspectorController::changed, this, &InspectorPanel::refresh);
    // The signal reports only later changes, so the first header and body are built here.
    refresh();
}

void InspectorPanel::setFloating(bool floating)
{
    if (floating == _floating)
        return;
    _floating = floating;
    if (floating) {
        auto *shadow = new QGraphicsDropShadowEffect;
        shadow->setColor(QColor(0, 0, 0, 46));
        shadow->setOffset(0, 8);
        shadow->setBlurRadius(24);
        // The widget owns the effect and deletes it when another effect or nullptr is set.
        setGraphicsEffect(shadow);
    } else
        setGraphicsEffect(nullptr);
    update();
}

void InspectorPanel::rebuildHeader()
{
    auto *row = static_cast<QHBoxLayout *>(_header->layout());
    // takeAt hands over the layout item but not its widget, so the two are disposed of separately.
    while (QLayoutItem *item = row->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            // Deleted later because a rebuild can run inside the click of one of these very
            // buttons: select() emits changed, which leads back here. Hiding it first keeps the
            // old button from showing until then.
            widget->deleteLater();
        }
        delete item;
    }
    row->setContentsMargins(8, 0, 4, 0);
    row->setSpacing(0);
    for (const InspectorTab tab : kInspectorTabs) {
        const int badge = tab == InspectorTab::monitor ? _controller->monitorUnreadCount() : 0;
        auto *button = new InspectorTabButton(tab, badge, tab == _controller->tab());
        connect(button, &QAbstractButton::clicked, this, [this, tab] {
            if (_controller)
                _controller->select(tab);
        });
        // Monitor gets the double share, as its label is the one that can grow by a count.
        row->addWidget(button, tab == InspectorTab::monitor ? 2 : 1);
    }
    row->addStretch();
    const bool expanded = _controller->open() && _controller->expanded();
    auto *expand = new KitIconButton(expanded ? 0xF1CF : 0xF1CE, &muted);
    expand->setObjectName(QStringLiteral("inspector-expand"));
    expand->setToolTip(expanded ? QStringLiteral("Back to the side (Ctrl+Alt+Shift+0)")
                                : QStringLiteral("Fill the window (Ctrl+Alt+Shift+0)"));
    connect(expand, &QAbstractButton::clicked, this, [this] {
        if (_controller)
            _controller->toggleExpanded();
    });
    row->addWidget(expand);
    auto *close = new KitIconButton(0xE5CD, &muted);
    close->setObjectName(QStringLiteral("inspector-close"));
    close->setToolTip(QStringLiteral("Close Inspector (Ctrl+Alt+0)"));
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (_controller)
            _controller->close();
    });
    row->addWidget(close);
}

// Runs on each change of the controller. The header is rebuilt every time, but the body only when
// the tab differs, so its content keeps its state while the width, badge or expanded mode changes.
void InspectorPanel::refresh()
{
    if (!_controller)
        return;
    rebuildHeader();
    // An expanded rail fills the host and has no edge to drag.
    _handle->setVisible(!_controller->expanded());
    _handle->raise();
    const InspectorTab tab = _controller->tab();
    // _bodyTab starts empty and so equals no tab, which makes the first call build a body.
    if (_bodyTab == tab)
        return;
    _bodyTab = tab;
    if (_body) {
        _body->hide();
        _body->deleteLater();
    }
    // A tab missing from the map yields an empty function, and the placeholder takes its place.
    const auto builder = _bodies.value(tab);
    // Keyed by the tab, so that a switch builds a new body; the content keeps its own name.
    _body = new QWidget;
    _body->setObjectName(
        QStringLiteral("inspector-body-") + QString::fromUtf8(inspectorTabInfo(tab).name));
    auto *holder = new QVBoxLayout(_body);
    holder->setContentsMargins(0, 0, 0, 0);
    holder->addWidget(builder ? builder() : inspectorPlaceholder(tab));
    static_cast<QVBoxLayout *>(layout())->addWidget(_body, 1);
    // The new body was stacked above the grip when it joined the panel and would take its mouse
    // events.
    _handle->raise();
}

void InspectorPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _handle->setGeometry(0, 0, kHandleWidth, height());
}

void InspectorPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), surface());
    painter.fillRect(QRect(0, 0, 1, height()), line());
}

InspectorHost::InspectorHost(
    InspectorController &controller, QWidget *page, InspectorBodies bodies, QWidget *parent)
    : QWidget(parent),
      _controller(&controller),
      _page(page),
      _panel(new InspectorPanel(controller, std::move(bodies), this))
{
    setObjectName(QStringLiteral("inspector-host"));
    // Makes the page a child of the host, which from then on deletes it.
    page->setParent(this);
    connect(&controller, &InspectorController::changed, this, &InspectorHost::place);
    place();
}

void InspectorHost::setEnabledRail(bool enabled)
{
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    place();
}

void InspectorHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void InspectorHost::place()
{
    if (!_controller)
        return;
    const InspectorPlacement placement = inspectorPlacement(
        width(), _enabled, _controller->open(), _controller->expanded(), _controller->width());
    _page->setGeometry(0, 0, width() - placement.pageInset, height());
    _page->setVisible(!placement.pageHidden);
    _panel->setVisible(placement.railShown);
    // A hidden panel keeps its last geometry and shadow; they are set anew when it is shown.
    if (!placement.railShown)
        return;
    _panel->setFloating(placement.floating);
    _panel->setGeometry(width() - placement.railWidth, 0, placement.railWidth, height());
    // The page became a child after the panel and would otherwise lie above a floating rail.
    _panel->raise();
}

InspectorToggleButton::InspectorToggleButton(InspectorController &controller, QWidget *parent)
    : QAbstractButton(parent), _controller(&controller)
{
    setObjectName(QStringLiteral("inspector-toggle"));
    setAccessibleName(QStringLiteral("inspector-toggle"));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (_controller)
            _controller->toggle();
    });
    // Shared by the signal and the constructor, so the tooltip is right before the first change.
    const auto retitle = [this] {
        setToolTip(_controller && _controller->open()
                ? QStringLiteral("Close Inspector (Ctrl+Alt+0)")
                : QStringLiteral("Inspector (Ctrl+Alt+0)"));
        update();
    };
    connect(&controller, &InspectorController::changed, this, retitle);
    retitle();
}

void InspectorToggleButton::paintEvent(QPaintEvent *)
{
    const bool open = _controller && _controller->open();
    QPainter painter(this);
    // The glyph mirrored left to right.
    painter.translate(width(), 0);
    // Together with the shift, x is drawn at width - x: in a button 28 wide, 0 lands on 28 and 28
    // on 0. Without the shift the glyph would fall left of the widget.
    painter.scale(-1, 1);
    painter.setFont(materialIconFont(16));
    painter.setPen(open ? accent() : muted());
    painter.drawText(rect(), Qt::AlignCenter, materialGlyph(0xE949));
}

} // namespace orvex

#include "moc_inspector_host.cpp"
