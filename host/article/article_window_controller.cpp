/*
 * Shows one article in a window of its own and ties the page's signals to the toolbar, the title
 * and the load timeout. The constructor connects everything before it starts the load, so that no
 * early signal is missed. Addresses that the policy sends outside come back through a callback and
 * wait for the user's answer in a sheet. Closing sets a flag that the toolbar update and the sheet
 * check, since both can still be reached afterwards.
 */
#include "host/article/article_window_controller.h"

#include "host/article/article_web_page.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QToolBar>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace orvex::host {

namespace {

// One profile for every article window, kept on disk like a browser's.
QWebEngineProfile *articleProfile()
{
    // The application object owns the profile, so the pointer turns null when that object is
    // destroyed, and a later call makes a new profile instead of returning a dangling one.
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        profile = new QWebEngineProfile(QStringLiteral("ArticleWindows"), qApp);
        // Article windows download nothing.
        QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
            [](QWebEngineDownloadRequest *download) { download->cancel(); });
    }
    return profile;
}

// Toolbar icons are glyphs of the installed Material Icons font.
QIcon glyphIcon(char32_t codePoint)
{
    constexpr int kSize = 18;
    constexpr qreal kScale = 2;
    // Holds 36 by 36 device pixels, but with the ratio of 2 the painter below works in 18 by 18
    // logical units, which keeps the glyph sharp on dense screens.
    QPixmap pixmap(QSize(kSize, kSize) * kScale);
    pixmap.setDevicePixelRatio(kScale);
    pixmap.fill(Qt::transparent);
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(kSize);
    // Without merging, a glyph that the font lacks is not borrowed from some other font.
    font.setStyleStrategy(QFont::NoFontMerging);
    QPainter painter(&pixmap);
    painter.setFont(font);
    painter.setPen(QApplication::palette().color(QPalette::ButtonText));
    painter.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, QString::fromUcs4(&codePoint, 1));
    return QIcon(pixmap);
}

QAction *toolbarAction(
    QToolBar *toolbar, const QString &identifier, const QString &label, char32_t glyph)
{
    QAction *action = toolbar->addAction(glyphIcon(glyph), label);
    action->setObjectName(identifier);
    action->setToolTip(label);
    action->setIconText(label);
    return action;
}

bool isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

// The page is a child of the view, and the view becomes the window's own as its central widget, so
// neither is deleted by hand.
ArticleWindowController::ArticleWindowController(const ArticleWindowRequest &request)
    : _webView(new QWebEngineView), _page(new ArticleWebPage(articleProfile(), _webView))
{
    _webView->setPage(_page);
    _page->onOpenOutside = [this](const QUrl &url) { confirmExternalNavigation(url); };

    if (!request.title.isEmpty())
        setWindowTitle(request.title);
    else if (!request.url.host().isEmpty())
        setWindowTitle(request.url.host());
    else
        setWindowTitle(QStringLiteral("Article"));

    _webView->setMinimumSize(kMinimumContentSize);
    setCentralWidget(_webView);
    const QToolBar *toolbar = buildToolbar();
    // The toolbar's height is added so that the web view itself gets the content size: a toolbar
    // 30 high makes the window 1000 by 790.
    resize(kContentSize.width(), kContentSize.height() + toolbar->sizeHint().height());

    _titleObservation
        = connect(_page, &QWebEnginePage::titleChanged, this, [this](const QString &title) {
              // A page without a title of its own reports its address instead.
              if (!title.isEmpty() && title != _page->url().toString()
                  && title != _page->url().toDisplayString())
                  setWindowTitle(title);
          });
    connect(_page, &QWebEnginePage::urlChanged, this, &ArticleWindowController::validateToolbar);
    connect(_page, &QWebEnginePage::loadStarted, this, &ArticleWindowController::validateToolbar);
    connect(_page, &QWebEnginePage::loadFinished, this, &ArticleWindowController::validateToolbar);

    startLoadTimeout(request.clock ? *request.clock : Clock::system());
    _page->load(request.url);
    validateToolbar();
}

// The child view and page are destroyed by the base class, after this class's members are gone.
// Clearing the callback keeps a late navigation from reaching a half-destroyed window.
ArticleWindowController::~ArticleWindowController()
{
    _page->onOpenOutside = nullptr;
}

QToolBar *ArticleWindowController::buildToolbar()
{
    auto *toolbar = new QToolBar(QStringLiteral("ArticleWindowToolbar"), this);
    toolbar->setObjectName(QStringLiteral("ArticleWindowToolbar"));
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    _back = toolbarAction(toolbar, QStringLiteral("article.back"), QStringLiteral("Back"), 0xe5cb);
    _forward = toolbarAction(
        toolbar, QStringLiteral("article.forward"), QStringLiteral("Forward"), 0xe5cc);
    QAction *reload = toolbarAction(
        toolbar, QStringLiteral("article.reload"), QStringLiteral("Reload"), 0xe5d5);
    auto *flexibleSpace = new QWidget(toolbar);
    flexibleSpace->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(flexibleSpace);
    _browser = toolbarAction(toolbar, QStringLiteral("article.browser"),
        QStringLiteral("Open in Default Browser"), 0xe87a);
    connect(_back, &QAction::triggered, this, &ArticleWindowController::goBack);
    connect(_forward, &QAction::triggered, this, &ArticleWindowController::goForward);
    connect(reload, &QAction::triggered, this, &ArticleWindowController::reloadPage);
    connect(_browser, &QAction::triggered, this, &ArticleWindowController::openInBrowser);
    addToolBar(Qt::TopToolBarArea, toolbar);
    return toolbar;
}

// Needs the actions that buildToolbar creates, so it must not run before that.
void ArticleWindowController::validateToolbar()
{
    if (_closed)
        return;
    _back->setEnabled(_page->history()->canGoBack());
    _forward->setEnabled(_page->history()->canGoForward());
    _browser->setEnabled(!_page->url().isEmpty());
}

// Limits the first load only. Whichever loadFinished comes first, successful or not, drops the
// timer, and the single-shot connection then ends, so reloads and later pages run without a limit.
void ArticleWindowController::startLoadTimeout(Clock &clock)
{
    _loadTimeout = clock.singleShot(kLoadTimeout, this, [this] { _webView->stop(); });
    connect(
        _page, &QWebEnginePage::loadFinished, this, [this] { _loadTimeout.reset(); },
        Qt::SingleShotConnection);
}

void ArticleWindowController::goBack()
{
    _webView->back();
}

void ArticleWindowController::goForward()
{
    _webView->forward();
}

void ArticleWindowController::reloadPage()
{
    _webView->reload();
}

// Takes the page's current address, not the one first requested. The button press is the user's
// consent, so no sheet is shown, but other schemes such as about: are ignored.
void ArticleWindowController::openInBrowser()
{
    const QUrl url = _page->url();
    if (!url.isEmpty() && isWebAddress(url))
        QDesktopServices::openUrl(url);
}

void ArticleWindowController::confirmExternalNavigation(const QUrl &url)
{
    // One question at a time: an address that arrives while the sheet is open is dropped, not
    // queued, so a page cannot stack up sheets.
    if (_externalConfirmationPending || _closed)
        return;
    _externalConfirmationPending = true;
    auto *sheet = new QMessageBox(this);
    sheet->setObjectName(QStringLiteral("article-open-outside"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setText(QStringLiteral("Open outside OrvexTolvin?"));
    sheet->setInformativeText(
        QStringLiteral("This page wants to open ") + url.toString(QUrl::FullyEncoded));
    QPushButton *open = sheet->addButton(QStringLiteral("Open"), QMessageBox::AcceptRole);
    sheet->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    sheet->setDefaultButton(open);
    _confirmation = sheet;
    connect(sheet, &QMessageBox::finished, this,
        [self = QPointer<ArticleWindowController>(this), sheet, open, url] {
            if (!self)
                return;
            self->_externalConfirmationPending = false;
            // Any way of ending the sheet other than the Open button counts as a refusal, and so
            // does a window that closed while the question was open.
            if (sheet->clickedButton() == open && !self->_closed)
                QDesktopServices::openUrl(url);
        });
    sheet->open();
}

void ArticleWindowController::closeEvent(QCloseEvent *event)
{
    windowWillClose();
    event->accept();
}

// The flag is set first because stopping the view can still emit page signals, which
// validateToolbar then ignores. It also makes a second close do nothing. The close callback is
// moved out of its member before it runs, so it runs at most once, and it comes last, when the
// timer and the page's callback are already gone.
void ArticleWindowController::windowWillClose()
{
    if (_closed)
        return;
    _closed = true;
    disconnect(_titleObservation);
    _loadTimeout.reset();
    _webView->stop();
    _page->onOpenOutside = nullptr;
    if (auto onClose = std::exchange(_onClose, nullptr))
        onClose();
}

} // namespace orvex::host

// C linkage keeps the exported name unmangled, so that it matches the symbol the host looks up.
// The window has no parent and no pointer to it is kept here, so its lifetime is the caller's
// concern.
extern "C" Q_DECL_EXPORT orvex::host::ArticleWindow *orvex_create_article_window(
    const orvex::host::ArticleWindowRequest &request)
{
    return new orvex::host::ArticleWindowController(request);
}

#include "moc_article_window_controller.cpp"
