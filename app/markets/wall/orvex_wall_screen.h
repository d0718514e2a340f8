#pragma once

#include "app/app_export.h"
#include "app/markets/wall/orvex_wall_controller.h"
#include "app/shared/page_context.h"
#include "app/shared/page_host.h"

#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace orvex {

class OrvexWallGrid;
class OrvexWallScaledBody;
class OrvexWallTopBar;

struct OrvexWallScreenOptions {
    // This instance is the full-screen copy laid over the whole window.
    bool immersive = false;
    OrvexWallController::Snapshot initial;
    // False keeps polls and ticks from starting (tests step the controller themselves).
    bool timersAllowed;
};

// The market wall page: the top bar over the columns, or the loading, failure or switched-off
// view. "Full screen" lays a second, independent wall over the whole window and asks the host
// for full screen; this one pauses beneath it and reloads once when it closes.
class ORVEX_APP_EXPORT OrvexWallScreen : public QWidget, public PageHost {
    Q_OBJECT
public:
    OrvexWallScreen(
        const PageContext &context, OrvexWallScreenOptions options, QWidget *parent = nullptr);
    ~OrvexWallScreen() override;

    OrvexWallController &controller() const { return *_controller; }
    // The full-screen copy while it is open.
    OrvexWallScreen *immersiveCopy() const { return _copy; }
    bool immersive() const { return _options.immersive; }

    QWidget *widget() override { return this; }
    void setActive(bool active) override;

    void enterFullScreen();
    void exitFullScreen();

Q_SIGNALS:
    // The full-screen copy asks to be closed.
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void requestFullScreen(bool on);
    void closeCopy();
    void openStock(const QString &symbol);
    void openUrl(const QString &address);

    PageContext _context;
    OrvexWallScreenOptions _options;
    OrvexWallController *_controller;
    OrvexWallTopBar *_topBar;
    QStackedLayout *_body;
    QWidget *_loadingView;
    QWidget *_noticeView;
    OrvexWallScaledBody *_scaled;
    OrvexWallGrid *_grid;
    QPointer<OrvexWallScreen> _copy;
};

// The page table's factory.
ORVEX_APP_EXPORT PageHost *makeOrvexWallPage(const PageContext &context);

} // namespace orvex
