/*
 * Shows the wall as a page and, on request, as a second instance of the same class laid over the
 * whole window. The controller supplies the data: its rebuilt signal leads to rebuild, which picks
 * the grid, the loading view or a notice. The page makes the full-screen copy, seeds it with its
 * current snapshot and keeps it sized to the window. The copy never removes itself: it emits
 * closeRequested, and the page that made it fades it out and deletes it.
 */
#include "app/markets/wall/orvex_wall_screen.h"

#include "app/core/market_polling.h"
#include "app/markets/wall/orvex_wall_grid.h"
#include "app/markets/wall/orvex_wall_scaled_body.h"
#include "app/markets/wall/orvex_wall_top_bar.h"
#include "app/shared/page_navigator.h"
#include "app/ui/hairline.h"
#include "app/ui/kit_button.h"
#include "app/ui/opacity_fade.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>

namespace orvex {

namespace {

const TextStyle kLoadingStyle {14};
const TextStyle kNoticeTitleStyle {15, 600};
const TextStyle kNoticeBodyStyle {14, 400, 0, 1.4};

// The stretches above and below keep the ring and text in the middle at any height. The widget has
// no parent until the screen's layout takes it in.
QWidget *loadingView()
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    column->addWidget(new ProgressRing(22, 2, accent), 0, Qt::AlignHCenter);
    column->addSpacing(14);
    column->addWidget(new StyledText(QStringLiteral("Loading the wall"), kLoadingStyle, ink), 0,
        Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

// The function is taken by value so that the coroutine holds its own copy while it is suspended; a
// reference could outlive the screen whose context it came from.
QCoro::Task<> askForFullScreen(std::function<QCoro::Task<bool>(bool)> setFullScreen, bool on)
{
    auto asked = setFullScreen(on);
    co_await asked;
}

// The page's own background, under the columns and the top bar.
class WallSurface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills with the paper colour on every paint, so a change of that colour shows at the next
    // repaint.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), paper()); }
};

} // namespace

// One constructor serves both the page and its copy; the immersive option decides the object name,
// what the top bar's button does and whether the wall starts active. The widgets made without a
// parent here are adopted by the layouts below.
OrvexWallScreen::OrvexWallScreen(
    const PageContext &context, OrvexWallScreenOptions options, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _options(std::move(options)),
      _controller(new OrvexWallController(
          context.api, context.marketStatus, _options.initial, _options.timersAllowed, this)),
      _topBar(new OrvexWallTopBar(*_controller, _options.immersive,
          [this] { _options.immersive ? exitFullScreen() : enterFullScreen(); })),
      _body(new QStackedLayout),
      _loadingView(loadingView()),
      _noticeView(new QWidget),
      _grid(new OrvexWallGrid(context.clock,
          {.openStock = [this](const QString &symbol) { openStock(symbol); },
              .openUrl = [this](const QString &address) { openUrl(address); },
              .showMore
              = [this](const QString &date,
                    const QString &signature) { _controller->showMore(date, signature); }}))
{
    setObjectName(_options.immersive ? QStringLiteral("orvexwall-immersive")
                                     : QStringLiteral("orvexwall-%1").arg(context.generation));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_topBar);
    column->addWidget(new Hairline);
    column->addLayout(_body, 1);
    _body->addWidget(_loadingView);
    _body->addWidget(_noticeView);
    _body->addWidget(_grid);
    // Everything below grows with the text scale on very wide screens.
    _scaled = new OrvexWallScaledBody(content);
    auto *surface = new WallSurface;
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(surface);
    auto *fill = new QVBoxLayout(surface);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(_scaled);
    // Installed once and empty, since rebuild fetches this layout and refills it for each notice.
    new QVBoxLayout(_noticeView);
    setFocusPolicy(Qt::StrongFocus);
    connect(_controller, &OrvexWallController::rebuilt, this, &OrvexWallScreen::rebuild);
    connect(_controller, &OrvexWallController::ticked, _topBar, &OrvexWallTopBar::tick);
    // Shows the controller's present state at once; a copy opened with a snapshot does not have to
    // wait for a signal.
    rebuild();
    // A copy activates itself, while an ordinary page stays as it is until setActive is called on
    // it.
    if (_options.immersive)
        setActive(true);
}

OrvexWallScreen::~OrvexWallScreen()
{
    // Closed with its copy still over the window: the copy and full screen go too.
    if (_copy) {
        requestFullScreen(false);
        // The copy is a child of the window, not of this page, so it would otherwise stay behind
        // when the page goes.
        delete _copy;
    }
}

void OrvexWallScreen::setActive(bool active)
{
    _controller->setActive(active);
}

// Data comes first: once there is a snapshot the grid stays up, even while loading or after a
// failure. The notice appears only with no snapshot and no load under way.
void OrvexWallScreen::rebuild()
{
    _topBar->refresh();
    if (_controller->snapshot()) {
        _grid->apply(_controller->panels());
        _body->setCurrentWidget(_grid);
        return;
    }
    if (_controller->loading()) {
        _body->setCurrentWidget(_loadingView);
        return;
    }
    QLayout *layout = _noticeView->layout();
    // The old notice is removed before a new one is built, or they would pile up. The stretches
    // have no widget, and deleting a null pointer does nothing.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto *notice = new QWidget;
    notice->setObjectName(QStringLiteral("orvexwall-error"));
    notice->setMaximumWidth(420);
    auto *column = new QVBoxLayout(notice);
    const bool off = _controller->disabled();
    auto *title = new StyledText(off ? QStringLiteral("OrvexWall is turned off")
                                     : QStringLiteral("The wall can\u2019t load right now"),
        kNoticeTitleStyle, ink);
    auto *body = new StyledText(off
            ? QStringLiteral("OrvexWall isn\u2019t enabled on this server. An administrator can "
                             "turn it on.")
            : QStringLiteral("Check your connection. The wall retries when you press Retry."),
        kNoticeBodyStyle, muted);
    for (StyledText *text : {title, body}) {
        text->setAlignment(Qt::AlignHCenter);
        text->setMaxLines(6);
    }
    column->addWidget(title);
    column->addSpacing(8);
    column->addWidget(body);
    // When the wall is turned off there is no Retry button, as asking again would not turn it on.
    if (!off) {
        auto *retry = new KitButton(KitButton::Kind::filled, QStringLiteral("Retry"));
        retry->setObjectName(QStringLiteral("orvexwall-retry"));
        connect(
            retry, &QAbstractButton::clicked, _controller, [this] { _controller->load(false); });
        column->addSpacing(12);
        column->addWidget(retry, 0, Qt::AlignHCenter);
    }
    // The cast holds because the constructor gives the notice view a QVBoxLayout.
    auto *outer = static_cast<QVBoxLayout *>(layout);
    outer->addStretch(1);
    outer->addWidget(notice, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    _body->setCurrentWidget(_noticeView);
}

void OrvexWallScreen::requestFullScreen(bool on)
{
    if (!_context.setFullScreen)
        return;
    // Not waited for: a host that cannot go full screen leaves the wall working in its window.
    spawn(askForFullScreen(_context.setFullScreen, on), ignoreFailure);
}

// Does nothing on a copy or while a copy is open, so there is at most one at a time and copies do
// not nest.
void OrvexWallScreen::enterFullScreen()
{
    if (_options.immersive || _copy)
        return;
    _controller->setImmersiveOpen(true);
    requestFullScreen(true);
    // The top-level window is the parent, so the copy covers whatever surrounds the page as well.
    QWidget *host = window();
    _copy = new OrvexWallScreen(_context,
        {.immersive = true,
            .initial = _controller->snapshot(),
            .timersAllowed = _options.timersAllowed},
        host);
    _copy->setGeometry(host->rect());
    // Lets eventFilter follow the window's size; closeCopy takes the filter off again.
    host->installEventFilter(this);
    connect(_copy, &OrvexWallScreen::closeRequested, this, &OrvexWallScreen::closeCopy);
    _copy->show();
    _copy->raise();
    // Without the focus, Escape would not reach the copy's keyPressEvent.
    _copy->setFocus();
    fadeWidget(_copy, {.to = 1, .duration = Millis(180), .from = 0});
}

// Only asks to be closed. The copy must outlive this call, because openStock and openUrl go on to
// use its navigator afterwards.
void OrvexWallScreen::exitFullScreen()
{
    requestFullScreen(false);
    Q_EMIT closeRequested();
}

// A further request during the fade, such as a second Escape, finds _copy already null and
// returns.
void OrvexWallScreen::closeCopy()
{
    if (!_copy)
        return;
    if (QWidget *host = _copy->parentWidget())
        host->removeEventFilter(this);
    // The copy fades out over the page, which takes up again beneath it.
    OrvexWallScreen *copy = std::exchange(_copy, nullptr);
    // Clicks go through to the page during the 120 ms fade instead of to a copy that is on its way
    // out.
    copy->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The lambda holds its own pointer, since _copy is already cleared and may point to a newer
    // copy by the time the fade ends.
    fadeWidget(copy, {.to = 0, .duration = Millis(120), .done = [copy] { copy->deleteLater(); }});
    _controller->setImmersiveOpen(false);
}

// The resize is only observed, not consumed, so the window still handles it.
bool OrvexWallScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (_copy && watched == _copy->parentWidget() && event->type() == QEvent::Resize)
        _copy->setGeometry(_copy->parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

// Escape is taken only in the copy; on the ordinary page it goes on to the default handling like
// other keys.
void OrvexWallScreen::keyPressEvent(QKeyEvent *event)
{
    if (_options.immersive && event->key() == Qt::Key_Escape) {
        exitFullScreen();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OrvexWallScreen::openStock(const QString &symbol)
{
    // From the full-screen copy, the window comes back first.
    if (_options.immersive)
        exitFullScreen();
    // A card hands over nothing but the symbol, so it serves as the name too.
    _context.navigator.openStock(Stock(Stock::Fields {.symbol = symbol, .name = symbol}), false);
}

// Only well-formed http and https addresses are opened. The check comes before leaving full
// screen, so a refused address, for example one starting with "file:", changes nothing on screen.
void OrvexWallScreen::openUrl(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return;
    if (_options.immersive)
        exitFullScreen();
    _context.navigator.openNewsArticle(address);
}

// Starts without a snapshot and not immersive, so the first view is chosen by the controller's own
// state.
PageHost *makeOrvexWallPage(const PageContext &context)
{
    return new OrvexWallScreen(context, {.timersAllowed = pollingTimersAllowed()});
}

} // namespace orvex

#include "moc_orvex_wall_screen.cpp"
