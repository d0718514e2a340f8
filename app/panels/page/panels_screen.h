#pragma once

#include "app/app_export.h"
#include "app/panels/page/panel_canvases.h"
#include "app/panels/page/panel_view.h"
#include "app/panels/page/panels_list.h"
#include "app/shared/page_host.h"
#include "base/clock.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace orvex {

class ClientEventsReporter;
class OrvexApi;
class PageNavigator;
class PanelView;
class PanelsCanvasHeader;
class PanelsList;
class PanelsVisibility;
struct PanelsScope;
class PanelsToastView;
class PanelsUsageEvents;
class PanelsWorkspaceController;
class PanelAskCoordinator;
struct PanelAskScope;
struct PanelCommandOutcome;
struct PageContext;
struct PanelsRail;

// The Panels page: the account's panels by kind beside the shown panel's canvas, and a toast
// with the outcome of every change. Everything it changes goes through the shell's workspace.
class ORVEX_APP_EXPORT PanelsScreen : public QWidget, public PageHost {
    Q_OBJECT
public:
    static constexpr int kWideWidth = 1000;
    static constexpr Millis kRefreshInterval {60'000};
    static constexpr Millis kToastDuration {5000};

    // Without a navigator the bodies open nothing outside the page. Usage events go to a reporter
    // of `api`'s own, or to `events`.
    PanelsScreen(OrvexApi &api, Clock &clock, PanelsWorkspaceController &workspace,
        PageNavigator *navigator = nullptr, QWidget *parent = nullptr);
    PanelsScreen(OrvexApi &api, Clock &clock, PanelsWorkspaceController &workspace,
        std::unique_ptr<ClientEventsReporter> events, PageNavigator *navigator = nullptr,
        QWidget *parent = nullptr);
    ~PanelsScreen() override;

    QWidget *widget() override { return this; }
    void setActive(bool active) override;
    // How Ask answers keep the computer awake while they stream (the host's activity).
    void setKeepAwake(std::function<std::function<void()>()> acquire)
    {
        _keepAwake = std::move(acquire);
    }
    PanelAskCoordinator *askCoordinator() const { return _askCoordinator; }
    QStringList workInFlight() const override;

    // The prompt bar at the foot, the right rail beside the page, and memo export, from the
    // shell's services.
    void attachRail(const PageContext &context);
    const PanelsRail *rail() const { return _rail.get(); }
    // The shown panel, or one widget of it, as a Markdown memo through the save panel.
    void exportMemo(std::optional<QString> widgetId = std::nullopt);

    const std::optional<PanelToast> &toast() const { return _toast; }
    const std::optional<QString> &focusedWidgetId() const { return _focusedWidgetId; }
    PanelsVisibility &visibility() const { return *_visibility; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // An Ask card asks for the selected Ask's thread: the right rail shows it.
    void askThreadRequested();

private:
    void openAskThread();

    // What the body is built from: a change of any rebuilds it.
    struct Shape {
        const void *state = nullptr;
        std::optional<QString> shownTabId;
        bool loading = false;
        std::optional<QString> loadError;
        std::optional<QString> refreshError;
        bool busy = false;
        std::optional<QString> focusedWidgetId;
        bool wide = true;
        bool operator==(const Shape &) const = default;
    };

    Shape currentShape() const;
    // The width the panel list and canvas share: the page's, less the rail's while it shows.
    int contentWidth() const;
    // Rebuilds when that width crosses between the list and the switcher.
    void fitShapeToWidth();
    // The panel the canvas shows: the active one, else the first.
    PanelTabRef shownTab() const;
    void refresh();
    void rebuild();
    // A change of the workspace that keeps the shown panel and the page's shape: the list and
    // header are made again and the canvas keeps every frame that did not change.
    bool updateInPlace(const Shape &shape);
    PanelViewInputs canvasInputs(const PanelTabRef &tab);
    PanelsList *makeList(const QList<PanelGroup> &groups, const PanelTabRef &shown);
    PanelsCanvasHeader *makeHeader(const PanelTabRef &tab, const QList<PanelGroup> &groups);
    QWidget *buildContent();
    QWidget *buildCanvasArea(const PanelTabRef &tab, const QList<PanelGroup> &groups);
    void refreshToast();
    void placeToast();

    void loadOrRefresh();
    void select(const PanelTabRef &tab);
    void perform(const PanelTabRef &tab, PanelListAction action);
    void rename(const PanelTabRef &tab);
    void confirmDelete(const PanelTabRef &tab);
    void undo();
    void setFocusMode(std::optional<QString> widgetId);
    void onOutcome(const PanelCommandOutcome &outcome);
    // Brings the widget a change landed on into view.
    void focusOnLanded(const PanelCommandOutcome &outcome);
    void dismissToast();
    void createPanel();
    void addAnalysis();
    QCoro::Task<> createPanelFromSheet();
    QCoro::Task<> addAnalysisFromSheet();
    std::function<QWidget *()> railToggleMaker();
    void focusPrompt();

    OrvexApi &_api;
    Clock &_clock;
    QPointer<PanelsWorkspaceController> _workspace;
    QVBoxLayout *_layout;
    QWidget *_body = nullptr;
    QWidget *_canvasArea = nullptr;
    QPointer<PanelsList> _list;
    QPointer<PanelsCanvasHeader> _header;
    PanelsVisibility *_visibility;
    std::unique_ptr<PanelsScope> _scope;
    std::unique_ptr<PanelsUsageEvents> _usage;
    PanelAskCoordinator *_askCoordinator = nullptr;
    std::unique_ptr<PanelAskScope> _askScope;
    std::function<std::function<void()>()> _keepAwake;
    std::optional<Shape> _shape;
    bool _active = false;
    std::unique_ptr<ClockTimer> _refreshTimer;
    std::optional<QString> _focusedWidgetId;
    std::optional<QString> _lastCanvasTabId;
    QPointer<PanelView> _panelView;
    quint64 _focusSerial = 0;
    std::optional<PanelToast> _toast;
    quint64 _toastSerial = 0;
    std::unique_ptr<ClockTimer> _toastTimer;
    PanelsToastView *_toastView = nullptr;
    PanelCanvases _canvases {this};
    std::unique_ptr<PanelsRail> _rail;
};

ORVEX_APP_EXPORT PageHost *makePanelsPage(const PageContext &context);

} // namespace orvex
