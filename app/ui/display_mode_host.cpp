/*
 * Connects a controller to a widget tree: system brightness goes in, and each published change
 * comes back as a new theme and a repaint. An application-wide event filter also selects the right
 * palette before each paint, since the current palette is shared between hosts.
 */
#include "app/ui/display_mode_host.h"

#include "app/ui/app_theme.h"
#include "app/ui/display_controller.h"
#include "app/ui/scope.h"
#include "app/ui/system_appearance.h"

#include <QApplication>
#include <QPointer>
#include <QToolTip>
#include <QVBoxLayout>

namespace orvex {

namespace {

// Engines share one thread: before a widget paints, the palette of its own engine is made the
// current one.
class PaletteSelector : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            // A widget outside a host paints with whichever palette is current.
            if (auto *host = findScope<DisplayModeHost>(static_cast<QWidget *>(watched)))
                setCurrentPalette(host->effectiveBrightness());
        }
        // The event is only observed; returning true would keep the widget from painting.
        return false;
    }
};

void installPaletteSelector()
{
    // The application owns the filter. The pointer clears itself when the filter is deleted, so a
    // later application object gets a new one.
    static QPointer<PaletteSelector> selector;
    if (!selector && qApp) {
        selector = new PaletteSelector(qApp);
        qApp->installEventFilter(selector);
    }
}

} // namespace

DisplayModeHost::DisplayModeHost(
    DisplayController &controller, SystemAppearance *system, QWidget *parent)
    : QWidget(parent), _controller(controller)
{
    installPaletteSelector();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (system) {
        // Done before `changed` is connected, so the theme is applied once, at the end of the
        // constructor.
        controller.updatePlatformBrightness(system->brightness());
        connect(system, &SystemAppearance::brightnessChanged, this,
            [this](Brightness brightness) { _controller.updatePlatformBrightness(brightness); });
    }
    connect(&controller, &DisplayController::changed, this, [this] {
        applyTheme();
        rebuildDescendants(this);
    });
    applyTheme();
}

void DisplayModeHost::setContent(QWidget *content)
{
    while (auto *item = layout()->takeAt(0)) {
        // A layout item does not own its widget, so both are deleted. The old content goes at
        // once; `content` must therefore not be the widget already placed here.
        delete item->widget();
        delete item;
    }
    layout()->addWidget(content);
}

Brightness DisplayModeHost::effectiveBrightness() const
{
    return _controller.effectiveBrightness();
}

void DisplayModeHost::applyTheme()
{
    setCurrentPalette(effectiveBrightness());
    const AppTheme theme = buildAppTheme(effectiveBrightness());
    setAutoFillBackground(true);
    setPalette(theme.palette);
    setFont(theme.font);
    QToolTip::setPalette(theme.toolTipPalette);
}

void rebuildDescendants(QWidget *root)
{
    // Looks at direct children only and recurses, so each widget is marked once.
    for (auto *child : root->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        child->update();
        rebuildDescendants(child);
    }
}

} // namespace orvex

#include "moc_display_mode_host.cpp"
