/*
 * Builds the card around one widget's body: a painted heading, a focus button, a menu button and a
 * divider above the body. The card carries out no action itself; clicks and menu entries go to the
 * callbacks in its inputs, which are called without a check and so must be set. The heading and
 * divider are not widgets: the layout only reserves their place, and painting, tooltips and
 * double-clicks work from those areas. The menu is built again at each opening from the move
 * options given at construction.
 */
#include "app/panels/page/panel_widget_frame.h"

#include "app/panels/page/panel_frame_heading.h"
#include "app/panels/page/panels_page_icons.h"
#include "app/panels/page/panels_scroll_area.h"
#include "app/ui/box_painting.h"
#include "app/ui/kit_button.h"
#include "app/ui/material_icons.h"
#include "app/ui/palette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace orvex {

namespace {

// The accent outline drawn over a frame that was just brought into view; it fades out over
// 1.5 s and then goes.
class PulseOutline : public QWidget {
public:
    PulseOutline(const QString &widgetId, QWidget *frame) : QWidget(frame)
    {
        setObjectName(QStringLiteral("panels-pulse-") + widgetId);
        // The outline covers the whole frame, so without this it would take the clicks meant for
        // the body and buttons until it had faded.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(frame->rect());
        auto *fade = new QVariantAnimation(this);
        fade->setDuration(1500);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            _opacity = value.toReal();
            update();
        });
        connect(fade, &QVariantAnimation::finished, this, &QObject::deleteLater);
        fade->start();
        // A child added to a frame that is already visible stays hidden until it is shown, and it
        // must lie above its siblings to be seen over the body.
        raise();
        show();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(_opacity);
        painter.setPen(QPen(accent(), 2.5));
        painter.setBrush(Qt::NoBrush);
        // The inset is half the 2.5 px pen, so the whole stroke falls inside the widget and is not
        // clipped at its edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.25, 1.25, -1.25, -1.25), 4, 4);
    }

private:
    qreal _opacity = 1.0;
};

} // namespace

PanelWidgetFrame::PanelWidgetFrame(PanelWidgetFrameInputs inputs, QWidget *body, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)), _body(body)
{
    const QString &id = _inputs.widgetId;
    setObjectName(QStringLiteral("panels-widget-") + id);
    setAccessibleName(QStringLiteral("panels-widget-") + id);
    auto *column = new QVBoxLayout(this);
    // Child widgets paint over their parent, so this margin keeps them off the outermost pixel,
    // where the card's edge is drawn.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 6, 6, 6);
    header->setSpacing(0);
    _heading = std::make_unique<PanelFrameHeading>(header, _inputs.title, _inputs.label);
    describeHeading();

    auto *focus = new KitIconButton(
        _inputs.focusMode ? panels_icons::closeFull : panels_icons::openInFull, muted);
    focus->setObjectName(QStringLiteral("panels-focus-") + id);
    focus->setToolTip(_inputs.focusMode ? QStringLiteral("Leave focus mode (Esc)")
                                        : QStringLiteral("Focus (or double-click the title)"));
    connect(focus, &QAbstractButton::clicked, this, [this] { _inputs.onToggleFocus(); });
    header->addWidget(focus);
    _menuButton = new KitIconButton(panels_icons::more, muted);
    _menuButton->setObjectName(QStringLiteral("panels-widget-menu-") + id);
    _menuButton->setToolTip(QStringLiteral("Widget actions"));
    _menuButton->setEnabled(_inputs.enabled);
    connect(_menuButton, &QAbstractButton::clicked, this, [this] {
        actionsMenu()->popup(_menuButton->mapToGlobal(QPoint(0, _menuButton->height())));
    });
    header->addWidget(_menuButton);
    column->addLayout(header);
    // Holds one pixel of height free for the divider; paintEvent fills whatever geometry the
    // layout gives it.
    _hairline = new QSpacerItem(0, 1, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->addItem(_hairline);

    // With a fixed height the body goes into a scroll area that takes the remaining space;
    // otherwise the body's own height sets the height of the card.
    if (_inputs.fill) {
        column->addWidget(panelsScrollArea(QStringLiteral("panels-scroll-") + id, body), 1);
    } else {
        column->addWidget(body);
    }
}

PanelWidgetFrame::~PanelWidgetFrame() = default;

void PanelWidgetFrame::setHeading(const QString &title, const QString &label)
{
    if (title == _inputs.title && label == _inputs.label)
        return;
    _inputs.title = title;
    _inputs.label = label;
    _heading->setTitle(title);
    _heading->setLabel(label);
    describeHeading();
    // The heading is painted by the card, so new text shows only once its area is repainted.
    update(_heading->area());
}

void PanelWidgetFrame::describeHeading()
{
    // The heading is painted: a screen reader hears it from the frame.
    setAccessibleDescription(_inputs.label.isEmpty()
            ? _inputs.title
            : _inputs.title + QStringLiteral(" #") + _inputs.label);
}

QMenu *PanelWidgetFrame::actionsMenu()
{
    // The previous menu is deleted here, so a pointer returned by an earlier call must not be
    // kept.
    delete _menu;
    _menu = new QMenu(this);
    // Added apart from the entries below: panelMoveOptions never offers this action, so entry()
    // would leave it disabled.
    QAction *add = _menu->addAction(QStringLiteral("Add analysis…"));
    connect(add, &QAction::triggered, this, [this] { _inputs.onAddAnalysis(); });
    const auto entry = [this](PanelWidgetAction action) {
        const PanelWidgetActionInfo &info = panelWidgetActionInfo(action);
        QAction *item = _menu->addAction(QString::fromUtf8(info.label));
        item->setObjectName(QStringLiteral("panels-menu-") + QLatin1String(info.name));
        // An action that is not possible stays in the menu greyed out, so the entries keep their
        // places.
        item->setEnabled(_inputs.moveOptions.allows(action));
        connect(item, &QAction::triggered, this, [this, action] { _inputs.onAction(action); });
    };
    for (PanelWidgetAction action : {PanelWidgetAction::moveUp, PanelWidgetAction::moveDown,
             PanelWidgetAction::moveLeft, PanelWidgetAction::moveRight})
        entry(action);
    _menu->addSeparator();
    entry(PanelWidgetAction::fullWidth);
    entry(PanelWidgetAction::splitEvenly);
    _menu->addSeparator();
    entry(PanelWidgetAction::remove);
    return _menu;
}

void PanelWidgetFrame::setActionsEnabled(bool enabled)
{
    _inputs.enabled = enabled;
    _menuButton->setEnabled(enabled);
}

void PanelWidgetFrame::pulse(quint64 serial)
{
    // Serial 0, the default of a focus request, means there is nothing to show. A serial already
    // pulsed is skipped, so passing the same request again does not restart the fade.
    if (serial == 0 || serial == _pulsedSerial)
        return;
    _pulsedSerial = serial;
    // A new request replaces an outline that is still fading. Once one has deleted itself the
    // guarded pointer is null, and deleting null does nothing.
    delete _outline;
    _outline = new PulseOutline(_inputs.widgetId, this);
}

void PanelWidgetFrame::paintEvent(QPaintEvent *)
{
    // The card goes first, since the heading and the divider are drawn on top of it.
    QPainter painter(this);
    paintCardDecoration(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    _heading->paint(painter);
    painter.fillRect(_hairline->geometry(), line());
}

void PanelWidgetFrame::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (_heading->area().contains(event->position().toPoint())) {
        _inputs.onToggleFocus();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

bool PanelWidgetFrame::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QRect title = _heading->titleBox();
        // Only a shortened title gets this tooltip; one shown whole falls through to the default
        // handling.
        if (title.contains(help->pos()) && _heading->titleElided()) {
            QToolTip::showText(help->globalPos(), _inputs.title, this, title);
            return true;
        }
    }
    return QWidget::event(event);
}

} // namespace orvex

#include "moc_panel_widget_frame.cpp"
