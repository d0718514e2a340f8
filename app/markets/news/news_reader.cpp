/*
 * Shows one news story at a time, in an embedded web view where the story allows it and otherwise
 * as a page that explains why not. New inputs arrive through setInputs(), which calls openStory()
 * when the address changed and refresh() when only the surroundings did. refresh() derives the
 * whole display from the inputs, _loadedUrl and the web view, and it also runs on each change the
 * web view reports. Moving between stories, closing and opening things outside go through the
 * owner's callbacks.
 */
#include "app/markets/news/news_reader.h"

#include "app/markets/news/article_links.h"
#include "app/shared/relative_news_time.h"
#include "app/ui/confirmation_dialog.h"
#include "app/ui/hairline.h"
#include "app/ui/kit_button.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/styled_text.h"
#include "base/clock.h"
#include "base/task_runner.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>

namespace orvex {

namespace {

constexpr char32_t kOpenOutsideGlyph = 0xF0031;

// 2 high: nothing when done, a sweeping segment while the page has not reported progress, else
// the part loaded.
class ReaderProgressLine : public QWidget {
public:
    explicit ReaderProgressLine(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("news-reader-progress"));
        setFixedHeight(2);
        // A step every 16 ms and 90 steps make one sweep last about 1.4 seconds.
        _sweep.setInterval(16);
        connect(&_sweep, &QTimer::timeout, this, [this] {
            _phase = (_phase + 1) % 90;
            update();
        });
    }

    // None hides the line (no web view, or done).
    void setProgress(std::optional<int> progress)
    {
        // Values of 100 and above are stored as none, so a finished page and a missing web view
        // look the same to the painting code.
        _progress = progress && *progress < 100 ? progress : std::nullopt;
        const bool sweeping = _progress && *_progress <= 0;
        // The timer is touched only when the state flips; starting it on each report would restart
        // its interval.
        if (sweeping != _sweep.isActive())
            sweeping ? _sweep.start() : _sweep.stop();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!_progress)
            return;
        QPainter painter(this);
        if (*_progress > 0) {
            painter.fillRect(QRectF(0, 0, width() * *_progress / 100.0, height()), accent());
            return;
        }
        const qreal segment = width() / 3.0;
        painter.fillRect(
            QRectF(-segment + (width() + segment) * _phase / 90.0, 0, segment, height()), accent());
    }

private:
    std::optional<int> _progress;
    QTimer _sweep;
    int _phase = 0;
};

KitIconButton *toolButton(
    char32_t glyph, const QString &key, const QString &tip, std::function<void()> pressed)
{
    auto *button = new KitIconButton(glyph, &ink);
    button->setObjectName(key);
    button->setToolTip(tip);
    // The button shows only a glyph, so the tooltip text also serves as its name for screen
    // readers.
    button->setAccessibleName(tip);
    QObject::connect(button, &QAbstractButton::clicked, button, std::move(pressed));
    return button;
}

// Accepts only http and https addresses with a host, so something like about:blank is turned down.
bool isWebAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.authority().isEmpty() && !url.host().isEmpty();
}

} // namespace

NewsReader::NewsReader(
    NewsReaderInputs inputs, const Clock &clock, NewsReaderCallbacks callbacks, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)), _clock(clock), _callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("news-reader"));
    // The reader handles its shortcuts in keyPressEvent(), which needs keyboard focus.
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildToolbar());
    auto *progress = new ReaderProgressLine(this);
    // Stored as a plain widget; refresh() casts it back, so it must stay a ReaderProgressLine.
    _progress = progress;
    column->addWidget(progress);
    column->addWidget(new Hairline);

    _body = new QStackedLayout;
    _noLink = new EmptyState(0xF859, QStringLiteral("No link for this article"),
        QStringLiteral("The news source did not supply a web address for it."));
    auto *openInsecure
        = new KitButton(KitButton::Kind::filled, QStringLiteral("Open in Default Browser"));
    openInsecure->setObjectName(QStringLiteral("news-reader-open-insecure"));
    openInsecure->setGlyph(kOpenOutsideGlyph);
    connect(openInsecure, &QAbstractButton::clicked, this,
        [this] { _callbacks.openExternal(_inputs.article.url()); });
    _insecure = new EmptyState(0xF887, QStringLiteral("Opens in your browser"),
        QStringLiteral("This article is only served over an unencrypted http connection, which "
                       "the in-app reader does not load."),
        openInsecure);
    // An empty holder for now: openStory() adds the web view to its layout when a story first
    // needs one.
    _webHolder = new QWidget;
    new QVBoxLayout(_webHolder);
    _webHolder->layout()->setContentsMargins(0, 0, 0, 0);

    auto *errorActions = new QWidget;
    auto *errorRow = new QHBoxLayout(errorActions);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->setSpacing(10);
    auto *retry = new KitButton(KitButton::Kind::outlined, QStringLiteral("Try again"));
    retry->setObjectName(QStringLiteral("news-reader-retry"));
    retry->setGlyph(0xE514);
    connect(retry, &QAbstractButton::clicked, this, [this] {
        if (_webView)
            _webView->reload();
    });
    auto *errorBrowser
        = new KitButton(KitButton::Kind::outlined, QStringLiteral("Open in Default Browser"));
    errorBrowser->setGlyph(kOpenOutsideGlyph);
    connect(errorBrowser, &QAbstractButton::clicked, this,
        [this] { _callbacks.openExternal(_inputs.article.url()); });
    errorRow->addWidget(retry);
    errorRow->addWidget(errorBrowser);
    auto *errorState = new EmptyState(
        0xEF61, QStringLiteral("Could not load this article"), QString(), errorActions);
    _loadError = errorState;
    // refresh() writes the web view's error text into this label, so the name looked up must match
    // the one EmptyState gives its message.
    _errorText = errorState->findChild<StyledText *>(QStringLiteral("empty-state-message"));
    _loadError->setObjectName(QStringLiteral("news-reader-error"));

    for (QWidget *page : {_noLink, _insecure, _webHolder, _loadError})
        _body->addWidget(page);
    column->addLayout(_body, 1);
    // Comes last because it ends in refresh(), which touches the toolbar, the progress line and
    // all four pages.
    openStory(std::nullopt);
}

NewsReader::~NewsReader()
{
    // The page's late events find the view detached; the view goes before the holder.
    if (_webView)
        _webView->dispose();
    _webView.reset();
}

QWidget *NewsReader::buildToolbar()
{
    auto *toolbar = new QWidget;
    toolbar->setObjectName(QStringLiteral("news-reader-toolbar"));
    auto *row = new QHBoxLayout(toolbar);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(2);
    row->addWidget(toolButton(0xE092, QStringLiteral("news-reader-back"),
        QStringLiteral("Back to feed (Esc)"), [this] { _callbacks.close(); }));
    _previous = toolButton(0xF82E, QStringLiteral("news-reader-previous"),
        QStringLiteral("Previous article (Ctrl+[ or ←)"), [this] { _callbacks.previous(); });
    row->addWidget(_previous);
    _next = toolButton(0xF82B, QStringLiteral("news-reader-next"),
        QStringLiteral("Next article (Ctrl+] or →)"), [this] { _callbacks.next(); });
    row->addWidget(_next);
    auto *spinner = new ProgressRing(16, 2, &accent);
    spinner->setObjectName(QStringLiteral("news-reader-loading-next"));
    // Takes the place of the next button while more stories load; refresh() shows one or the
    // other.
    _nextSpinner = new QWidget;
    auto *spinnerBox = new QHBoxLayout(_nextSpinner);
    spinnerBox->setContentsMargins(4, 4, 4, 4);
    spinnerBox->addWidget(spinner);
    row->addWidget(_nextSpinner);
    row->addSpacing(6);
    _position = new StyledText(QString(), {12}, &muted);
    _position->setObjectName(QStringLiteral("news-reader-position"));
    row->addWidget(_position);
    row->addSpacing(12);
    auto *heading = new QWidget;
    auto *lines = new QVBoxLayout(heading);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(1);
    _title = new StyledText(QString(), {13, 600}, &ink);
    _title->setObjectName(QStringLiteral("news-reader-title"));
    _meta = new StyledText(QString(), {11.5}, &muted);
    lines->addWidget(_title);
    lines->addWidget(_meta);
    // Ignoring the width hint keeps a long title from forcing the reader wider; the heading gets
    // whatever space the buttons leave.
    heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(heading, 1);
    _reload = toolButton(
        0xF00E9, QStringLiteral("news-reader-reload"), QStringLiteral("Reload"), [this] {
            if (_webView)
                _webView->reload();
        });
    _copy = toolButton(
        0xF85A, QStringLiteral("news-reader-copy"), QStringLiteral("Copy link"), [this] {
            // The address is worked out at the click, so it follows links the user has opened
            // within the page.
            QApplication::clipboard()->setText(address());
            _callbacks.linkCopied();
        });
    _browser = toolButton(kOpenOutsideGlyph, QStringLiteral("news-reader-browser"),
        QStringLiteral("Open in default browser"), [this] { _callbacks.openExternal(address()); });
    _tearOut = toolButton(0xF0034, QStringLiteral("news-reader-tear-out"),
        QStringLiteral("Tear out into a new window"), [this] { _callbacks.tearOut(address()); });
    for (QWidget *button : {_reload, _copy, _browser, _tearOut})
        row->addWidget(button);
    return toolbar;
}

void NewsReader::setInputs(NewsReaderInputs inputs)
{
    // Taken before the inputs are replaced, to tell a new story from new surroundings. If only the
    // position or the next-page state changed, the page is not loaded again and keeps its place.
    const QString previousUrl = _inputs.article.url();
    _inputs = std::move(inputs);
    if (_inputs.article.url() != previousUrl)
        openStory(previousUrl);
    else
        refresh();
}

void NewsReader::openStory(const std::optional<QString> &)
{
    if (!_inputs.article.opensInApp()) {
        // An empty _loadedUrl is how refresh() and address() know that no web page belongs to this
        // story; an existing web view is kept for later stories.
        _loadedUrl.reset();
    } else {
        // The web view is made for the first story that opens in the app and then reused. Without
        // a builder, or when it returns null, the reader carries on with an empty holder and a
        // disabled reload button.
        if (!_webView && _callbacks.webViewBuilder) {
            _webView
                = _callbacks.webViewBuilder([reader = QPointer<NewsReader>(this)](const QUrl &url) {
                      // The web view's callback holds the reader weakly, so a late call after its
                      // destruction does nothing.
                      if (reader)
                          reader->handOff(url);
                  });
            if (_webView) {
                _webHolder->layout()->addWidget(_webView->view());
                connect(_webView.get(), &ArticleWebView::changed, this, &NewsReader::refresh);
            }
        }
        _loadedUrl = _inputs.article.url();
        if (_webView)
            _webView->load(*_inputs.article.uri());
    }
    refresh();
}

// Prefers the page now showing, which may differ from the story after the user followed a link.
// Falls back to the story's own address when nothing is loaded or the current page is not a web
// address.
QString NewsReader::address() const
{
    if (_loadedUrl && _webView && _webView->currentUrl() && isWebAddress(*_webView->currentUrl()))
        return *_webView->currentUrl();
    return _inputs.article.url();
}

void NewsReader::handOff(const QUrl &url)
{
    // One question at a time: requests that arrive while a dialog is open are dropped, so a page
    // cannot stack dialogs.
    if (_confirming || decideArticleNavigation(url.toString(), true) != ArticleNavigation::handOff)
        return;
    _confirming = true;
    // Remembered so that the answer counts only for the story that asked. If the user has moved on
    // to another story by then, confirming opens nothing.
    const QString story = _inputs.article.url();
    const QString text = url.toString();
    // Everything the coroutine needs is passed by value, because it outlives this call and the
    // local lambda.
    auto confirm = [](QPointer<NewsReader> reader, QString story, QString scheme,
                       QString text) -> QCoro::Task<> {
        bool confirmed = false;
        // A dialog that fails counts as a refusal. Catching here also lets the code below clear
        // _confirming, without which later requests would all be ignored.
        try {
            auto dialog = showConfirmationDialog(reader,
                QStringLiteral("Open outside OrvexTolvin?"),
                QStringLiteral("This page wants to open ") + scheme + QStringLiteral(": ") + text,
                QStringLiteral("Open"), ConfirmationOptions {.icon = kOpenOutsideGlyph});
            confirmed = co_await dialog;
        } catch (...) {
        }
        // The reader can be destroyed while the dialog is open.
        if (!reader)
            co_return;
        reader->_confirming = false;
        if (confirmed && reader->_inputs.article.url() == story)
            reader->_callbacks.openExternal(text);
    };
    spawn(this, confirm(this, story, url.scheme(), text), ignoreFailure);
}

void NewsReader::refresh()
{
    const bool inWeb = _loadedUrl.has_value();
    _previous->setEnabled(_inputs.hasPrevious);
    _next->setVisible(!_inputs.loadingNext);
    _next->setEnabled(_inputs.hasNext);
    _nextSpinner->setVisible(_inputs.loadingNext);
    _position->setText(QStringLiteral("%1 of %2").arg(_inputs.position).arg(_inputs.total));
    // resizeEvent() repeats this condition, since a change of width does not run refresh().
    _position->setVisible(width() >= kPositionMinWidth && _inputs.total > 1);
    _title->setText(_inputs.article.title());
    QStringList meta;
    // Empty parts are skipped, so a story without a source does not start with a separator.
    for (const QString &part :
        {_inputs.article.source(), relativeNewsTime(_inputs.article.publishedAt(), _clock.now())})
        if (!part.isEmpty())
            meta.append(part);
    _meta->setText(meta.join(QStringLiteral(" · ")));
    _reload->setEnabled(inWeb && _webView);
    const bool hasLink = _inputs.article.uri().has_value();
    _copy->setEnabled(hasLink);
    _browser->setEnabled(hasLink);
    const QUrl tearOut(address(), QUrl::StrictMode);
    // Tearing out is offered only for https, judged by the current page rather than by the story's
    // own link.
    _tearOut->setEnabled(tearOut.isValid() && tearOut.scheme() == QLatin1String("https"));
    static_cast<ReaderProgressLine *>(_progress)->setProgress(
        inWeb && _webView ? std::optional<int>(_webView->progress()) : std::nullopt);
    // From the most basic obstacle to the normal case: no link at all, a link the reader does not
    // load, a failed load, and then the page itself.
    if (!hasLink) {
        _body->setCurrentWidget(_noLink);
    } else if (!inWeb) {
        _body->setCurrentWidget(_insecure);
    } else if (_webView && _webView->error()) {
        _errorText->setText(*_webView->error());
        _body->setCurrentWidget(_loadError);
    } else {
        _body->setCurrentWidget(_webHolder);
    }
}

void NewsReader::keyPressEvent(QKeyEvent *event)
{
    // The arrows work only without Ctrl and the brackets only with it; Ctrl+Left, for example,
    // goes to the base class.
    const bool command = event->modifiers() & Qt::ControlModifier;
    if (event->key() == Qt::Key_Escape) {
        _callbacks.close();
    } else if ((event->key() == Qt::Key_Left && !command)
        || (command && event->key() == Qt::Key_BracketLeft)) {
        if (_inputs.hasPrevious)
            _callbacks.previous();
    } else if ((event->key() == Qt::Key_Right && !command)
        || (command && event->key() == Qt::Key_BracketRight)) {
        if (_inputs.hasNext)
            _callbacks.next();
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    // Also reached when there is no previous or next story, so the key stops here instead of
    // passing to the parent widget.
    event->accept();
}

void NewsReader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _position->setVisible(width() >= kPositionMinWidth && _inputs.total > 1);
}

void NewsReader::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Focus is taken one turn of the event loop later, after the showing has finished, and only if
    // the reader is still there and visible.
    QTimer::singleShot(0, this, [reader = QPointer<NewsReader>(this)] {
        if (reader && reader->isVisible())
            reader->setFocus();
    });
}

} // namespace orvex

#include "moc_news_reader.cpp"
