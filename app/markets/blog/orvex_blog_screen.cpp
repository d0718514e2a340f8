/*
 * Switches one stacked layout between the article feed, the reader and the administration. The
 * controller holds the state: clicks call into it, and its changed signal runs refresh, which
 * picks the face again from that state. The feed's header and body are replaced whenever the feed
 * is refreshed, while an open reader or administration is kept across refreshes so that its own
 * state survives. The first load waits for the first show event. Callbacks reach the controller
 * through a QPointer, because the widgets holding them may outlast it during teardown.
 */
#include "app/markets/blog/orvex_blog_screen.h"

#include "app/admin/blog/blog_admin_screen.h"
#include "app/core/orvex_api.h"
#include "app/markets/blog/orvex_blog_glyphs.h"
#include "app/markets/blog/orvex_blog_reader.h"
#include "app/markets/blog/orvex_blog_views.h"
#include "app/shared/card_tone.h"
#include "app/shared/page_navigator.h"
#include "app/shared/page_parts.h"
#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedLayout>

namespace orvex {

using namespace blog_glyphs;

namespace {

} // namespace

// The host is copied out of the context because the factory is stored and called later, when the
// context reference may no longer be valid.
PageHost *makeOrvexBlogPage(const PageContext &context)
{
    return new OrvexBlogScreen(
        context, [host = context.host] { return new ChannelNarrationAudio(host); });
}

OrvexBlogScreen::OrvexBlogScreen(
    const PageContext &context, NarrationAudioFactory createAudio, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _createAudio(std::move(createAudio)),
      _controller(new OrvexBlogController(context.api, this))
{
    setObjectName(QStringLiteral("orvexblog-screen"));
    auto *feed = new QWidget;
    feed->setMaximumWidth(960);
    auto *column = new QVBoxLayout(feed);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The two slots stay for the life of the screen and refreshFeed swaps the widget inside each,
    // so the header stays above the body and the stretch below both.
    _headerSlot = new QVBoxLayout;
    column->addLayout(_headerSlot);
    _bodySlot = new QVBoxLayout;
    column->addLayout(_bodySlot);
    column->addStretch(1);
    _feedScroll = pageScrollArea(QStringLiteral("orvexblog-feed"));
    _feedScroll->setWidget(centredColumn(feed, {16, 16, 16, 16}));
    _readerScroll = pageScrollArea(QStringLiteral("orvexblog-reader-scroll"));
    _faces = new QStackedLayout(this);
    _faces->addWidget(_feedScroll);
    _faces->addWidget(_readerScroll);
    // A change may touch any face, so the one signal leads to refresh rather than to a handler for
    // each part.
    connect(_controller, &OrvexBlogController::changed, this, &OrvexBlogScreen::refresh);
    connect(_controller, &OrvexBlogController::message, this,
        [this](const QString &text) { _context.navigator.showMessage(text); });
    // Builds the first face from the controller's initial state. It must come last, since refresh
    // uses the slots, both scroll areas and the stacked layout.
    refresh();
}

// Loads the feed on the first showing only. A page that is hidden and shown again keeps what it
// has, and the user asks for newer articles with the refresh button.
void OrvexBlogScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    _started = true;
    spawn(_controller, _controller->loadFeed(), ignoreFailure);
}

// Administration wins over the reader, and the reader over the feed. With an article selected and
// the administration open, the early return leaves the reader untouched behind it, so closing the
// administration brings back the same reader instead of a new one.
void OrvexBlogScreen::refresh()
{
    if (_controller->showAdmin()) {
        showAdmin();
        return;
    }
    if (_admin) {
        _faces->removeWidget(_admin);
        discardLater(_admin);
        _adminShownFor.reset();
    }
    if (_controller->selectedSlug()) {
        showReader();
        return;
    }
    if (_reader) {
        // Leaving the reader stops its narration.
        discardLater(_readerScroll->takeWidget());
        // Cleared by hand because the QPointer turns null only once the widget is destroyed. If an
        // article were opened before that, showReader would take the discarded reader for a live
        // one and not build another.
        _reader = nullptr;
    }
    refreshFeed();
    _faces->setCurrentWidget(_feedScroll);
}

void OrvexBlogScreen::showAdmin()
{
    // A changed signal for the same slug keeps the existing administration screen; a different
    // slug builds a new one. The test for null covers a first opening without a slug, where both
    // optionals are empty and so compare equal.
    if (!_admin || _adminShownFor != _controller->adminSlug()) {
        if (_admin) {
            _faces->removeWidget(_admin);
            discardLater(_admin);
        }
        QPointer<OrvexBlogController> controller(_controller);
        _admin = new OrvexBlogAdminScreen(_context.api, _context.clock, _controller->adminJobs(),
            {.initialSlug = _controller->adminSlug().value_or(QString()),
                .onClose =
                    [controller] {
                        if (controller)
                            controller->closeAdmin();
                    },
                .onOpenArticle =
                    [controller](const QString &slug) {
                        if (!controller)
                            return;
                        // The administration has to close first: refresh prefers it to the reader,
                        // so the article would otherwise open behind it.
                        controller->closeAdmin();
                        spawn(controller, controller->openArticle(slug), ignoreFailure);
                    }});
        _adminShownFor = _controller->adminSlug();
        _faces->addWidget(_admin);
    }
    _faces->setCurrentWidget(_admin);
}

// Creates the reader on the first call for an article and afterwards only passes it new state.
// Building it again on each change would cut off narration that is playing.
void OrvexBlogScreen::showReader()
{
    const OrvexBlogController &c = *_controller;
    if (!_reader) {
        QPointer<OrvexBlogController> controller(_controller);
        PageNavigator *navigator = &_context.navigator;
        // Designated initialisers must follow the order in which OrvexBlogReaderActions declares
        // its fields, so a new callback goes at the matching place in both.
        _reader = new OrvexBlogReader(_context.api.originText(),
            {.back =
                    [controller] {
                        if (controller)
                            controller->backToFeed();
                    },
                .toggleLike =
                    [controller] {
                        if (controller)
                            spawn(controller, controller->toggleLike(), ignoreFailure);
                    },
                .openAdmin =
                    [controller](const QString &slug) {
                        if (controller)
                            controller->openAdmin(slug);
                    },
                .changeSubscription =
                    [controller](bool subscribe) {
                        if (controller)
                            spawn(controller, controller->handleSubscription(subscribe),
                                ignoreFailure);
                    },
                .openStock =
                    [navigator](const QString &symbol) {
                        // The reader hands over just a symbol, so it serves as the name too.
                        navigator->openStock(
                            Stock(Stock::Fields {.symbol = symbol, .name = symbol}), false);
                    },
                // The shell confirms the address and hands it to the system opener.
                .openLink
                = [navigator](
                      const QString &address) { detachOpening(navigator->openExternal(address)); },
                .createAudio = _createAudio},
            _context.clock);
        // The scroll area receives the widget returned by centredColumn, not the reader itself,
        // which is why refresh discards what takeWidget returns instead of discarding _reader.
        _readerScroll->setWidget(centredColumn(_reader, {16, 16, 16, 16}));
    }
    // Passes the complete state each time, including after creation, so the reader needs no reads
    // of the controller and cannot miss a change.
    _reader->show({.article = c.article(),
        .loading = c.articleLoading(),
        .error = c.articleError(),
        .liking = c.liking(),
        .subscribing = c.subscribing(),
        .isAdmin = _context.api.isAdmin()});
    _faces->setCurrentWidget(_readerScroll);
}

// Replaces header and body as a whole, so the builders read the state once and need no code to
// update widgets in place. The old widgets are discarded later rather than deleted here, because a
// click on one of their buttons may be what led to this refresh.
void OrvexBlogScreen::refreshFeed()
{
    discardLater(_header);
    _header = buildHeader();
    _headerSlot->addWidget(_header);
    discardLater(_body);
    const OrvexBlogController &c = *_controller;
    // The order of these cases matters. The ring appears only while nothing has been loaded, so
    // going from page 1 to page 2 leaves the cards of page 1 in place while the request runs. A
    // retry without a payload shows the ring even if the old error is still set. An error comes
    // before the payload, so it replaces articles that are already held.
    if (c.loading() && !c.payload()) {
        _body = paddedProgressRing();
    } else if (c.error()) {
        _body = buildErrorState();
    } else if (!c.payload() || c.payload()->articles().isEmpty()) {
        _body = buildEmptyState();
    } else {
        _body = new QWidget;
        auto *outer = new QVBoxLayout(_body);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(12);
        auto *column = new QVBoxLayout;
        column->setSpacing(16);
        outer->addLayout(column);
        QPointer<OrvexBlogController> controller(_controller);
        const auto open = [controller](const QString &slug) {
            if (controller)
                spawn(controller, controller->openArticle(slug), ignoreFailure);
        };
        for (const BlogCard &card : c.payload()->articles())
            column->addWidget(blogHeroCard(card,
                blogFileUrl(
                    _context.api.originText(), QStringLiteral("images"), card.imageFilename()),
                open));
        outer->addWidget(buildPagination());
    }
    _bodySlot->addWidget(_body);
}

// Builds the title row and the actions for the current state. Button states are fixed here and
// change with the next header.
QWidget *OrvexBlogScreen::buildHeader()
{
    const OrvexBlogController &c = *_controller;
    auto *header = new QWidget;
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto *titles = new QWidget;
    auto *titleRow = new QHBoxLayout(titles);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(10);
    auto *title = new StyledText(QStringLiteral("OrvexBlog"), {15, 700, -0.6}, &ink);
    title->setObjectName(QStringLiteral("orvexblog-title"));
    titleRow->addWidget(title);
    auto *badge = new ToneBox({.fill = &faintTeal, .radius = 5, .padding = {8, 3, 8, 3}});
    badge->column()->addWidget(
        new StyledText(QStringLiteral("DAILY MARKET PULSE"), {10, 700, 0.5}, &accent));
    titleRow->addWidget(badge);
    titleRow->addStretch(1);

    auto *actions = new QWidget;
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(8);
    QPointer<OrvexBlogController> controller(_controller);
    // Opens the administration without an article, whereas the reader's own action passes the slug
    // of one.
    if (_context.api.isAdmin()) {
        auto *admin = new KitButton(KitButton::Kind::outlined, QStringLiteral("Admin"));
        admin->setObjectName(QStringLiteral("feed-admin-button"));
        admin->setGlyph(kAdminGlyph, 14);
        admin->setFixedButtonHeight(30);
        connect(admin, &QAbstractButton::clicked, this, [controller] {
            if (controller)
                controller->openAdmin(std::nullopt);
        });
        actionRow->addWidget(admin);
    }
    // Until a payload exists the subscription is unknown, and the Subscribe button is shown.
    if (c.payload() && c.payload()->isSubscribed()) {
        auto *subscribed = new ToneBox(
            {.fill = &faintTeal, .border = nullptr, .radius = 6, .padding = {10, 6, 10, 6}});
        subscribed->setObjectName(QStringLiteral("feed-subscribed-badge"));
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(new IconGlyph(kFeedSubscribedGlyph, 14, &accent));
        row->addWidget(new StyledText(QStringLiteral("Subscribed"), {12, 600}, &accent));
        subscribed->column()->addLayout(row);
        actionRow->addWidget(subscribed);
    } else {
        auto *subscribe = new KitButton(KitButton::Kind::outlined, QStringLiteral("Subscribe"));
        subscribe->setObjectName(QStringLiteral("feed-subscribe-button"));
        subscribe->setGlyph(kFeedSubscribeGlyph, 14);
        subscribe->setForeground(&accent);
        subscribe->setBorderColor(&accent);
        subscribe->setFixedButtonHeight(30);
        // Disabled while a change is under way, so a second click cannot send the same request
        // again.
        subscribe->setEnabled(!c.subscribing());
        connect(subscribe, &QAbstractButton::clicked, this, [controller] {
            if (controller)
                spawn(controller, controller->handleSubscription(true), ignoreFailure);
        });
        actionRow->addWidget(subscribe);
    }
    auto *refreshButton = new KitIconButton(kRefreshGlyph, &ink);
    refreshButton->setObjectName(QStringLiteral("blog-refresh-button"));
    refreshButton->setToolTip(QStringLiteral("Refresh feed"));
    refreshButton->setEnabled(!c.loading());
    connect(refreshButton, &QAbstractButton::clicked, this, [controller] {
        if (controller)
            spawn(controller, controller->loadFeed(), ignoreFailure);
    });
    actionRow->addWidget(refreshButton);

    // From 480 pixels the actions stand to the right of the titles, which take the free width,
    // with a gap of 12. At 479 they move below the titles with a gap of 10.
    auto *row = new BreakingRow(480, 12, 10);
    row->add(titles, true);
    row->add(actions);
    column->addWidget(row);
    column->addWidget(new StyledText(
        QStringLiteral("Daily market commentary — what moved, why, and what to watch."), {13, 400},
        &muted));
    return header;
}

// Needs a payload, which it dereferences without a check; refreshFeed calls it only in the branch
// where one with articles exists. On page 1 of 3, Previous is disabled and Next loads page 2; on
// page 3 it is the reverse, with Previous loading page 2. With a single page both are disabled.
QWidget *OrvexBlogScreen::buildPagination()
{
    const BlogIndexPayload &payload = *_controller->payload();
    const qint64 page = payload.page();
    const qint64 pages = payload.totalPages();
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("blog-pagination"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 12, 0, 12);
    auto *text = new StyledText(QStringLiteral("Showing page %1 of %2 (%3 articles)")
                                    .arg(page)
                                    .arg(pages)
                                    .arg(payload.total()),
        {13, 400}, &muted);
    text->setObjectName(QStringLiteral("blog-page-text"));
    row->addWidget(text);
    row->addStretch(1);
    QPointer<OrvexBlogController> controller(_controller);
    // Only the first entry names std::tuple. The second is converted to the type deduced from it,
    // so its elements must keep the same order and types.
    for (const auto &step : {std::tuple {"blog-prev-page", "Previous", page - 1, page > 1},
             {"blog-next-page", "Next", page + 1, page < pages}}) {
        auto *button
            = new KitButton(KitButton::Kind::outlined, QString::fromLatin1(std::get<1>(step)));
        button->setObjectName(QString::fromLatin1(std::get<0>(step)));
        button->setFixedButtonHeight(34);
        button->setEnabled(std::get<3>(step));
        // The target is captured by value because the list of steps is gone once the loop ends,
        // long before a click.
        connect(button, &QAbstractButton::clicked, this, [controller, target = std::get<2>(step)] {
            if (controller)
                spawn(controller, controller->loadFeed(target), ignoreFailure);
        });
        row->addWidget(button);
    }
    return bar;
}

// Serves two cases: a payload with no articles, and no payload at all while neither a load nor an
// error is present.
QWidget *OrvexBlogScreen::buildEmptyState()
{
    auto *box = new ToneBox({.padding = {16, 16, 16, 16}});
    box->setObjectName(QStringLiteral("blog-empty"));
    box->column()->addWidget(new IconGlyph(kEmptyGlyph, 28, &muted), 0, Qt::AlignHCenter);
    box->column()->addSpacing(14);
    box->column()->addWidget(
        new StyledText(QStringLiteral("No articles published yet"), {14, 600}, &ink), 0,
        Qt::AlignHCenter);
    box->column()->addSpacing(6);
    box->column()->addWidget(
        new StyledText(QStringLiteral("Daily market commentary will appear here when published."),
            {13, 400}, &muted),
        0, Qt::AlignHCenter);
    return box;
}

// Shown in place of the articles when the controller reports an error, with its text and a way to
// try again.
QWidget *OrvexBlogScreen::buildErrorState()
{
    // The colours are given as functions, so the choice between each pair is made when they are
    // called and not when the box is built.
    auto *box = new ToneBox(
        {.fill = [] { return pick(QColor(0xFB, 0xEA, 0xEA), QColor(0x3A, 0x1D, 0x1F)); },
            .border = [] { return pick(QColor(0xF5, 0xC6, 0xC6), QColor(0x5E, 0x2B, 0x31)); },
            .padding = {16, 16, 16, 16}});
    box->setObjectName(QStringLiteral("blog-error"));
    box->column()->addWidget(new IconGlyph(kErrorGlyph, 28, &negative), 0, Qt::AlignHCenter);
    box->column()->addSpacing(12);
    box->column()->addWidget(
        new StyledText(QStringLiteral("Unable to load OrvexBlog articles"), {15, 600}, &ink), 0,
        Qt::AlignHCenter);
    box->column()->addSpacing(6);
    StyledText *text = wrappedText(_controller->error().value_or(QString()), {13, 400}, &ink, 4);
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    box->column()->addWidget(text);
    box->column()->addSpacing(16);
    auto *retry = new KitButton(KitButton::Kind::filled, QStringLiteral("Retry"));
    retry->setObjectName(QStringLiteral("blog-retry-button"));
    retry->setGlyph(kRetryGlyph, 16);
    retry->setFixedButtonHeight(36);
    QPointer<OrvexBlogController> controller(_controller);
    // Like the refresh button, this passes no page, so the target of a failed page change is not
    // repeated from here.
    connect(retry, &QAbstractButton::clicked, this, [controller] {
        if (controller)
            spawn(controller, controller->loadFeed(), ignoreFailure);
    });
    box->column()->addWidget(retry, 0, Qt::AlignHCenter);
    return box;
}

} // namespace orvex

#include "moc_orvex_blog_screen.cpp"
