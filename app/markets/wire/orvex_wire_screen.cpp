/*
 * Draws the briefings page from the state its controller holds and turns clicks into controller
 * calls. Most clicks spawn a controller coroutine; the controller's changed signal then leads to
 * refresh, which redraws the parts and picks the feed or the reader as the visible face. Header
 * buttons are built once and updated, tabs and banner are rebuilt on each refresh, and the card
 * list and reader are kept where their state is unchanged. The constructor must create every
 * widget before the first refresh, and the feed is first loaded when the page is shown.
 */
#include "app/markets/wire/orvex_wire_screen.h"

#include "app/core/market_polling.h"
#include "app/markets/wire/orvex_wire_glyphs.h"
#include "app/markets/wire/orvex_wire_list.h"
#include "app/shared/card_tone.h"
#include "app/shared/page_navigator.h"
#include "app/shared/page_parts.h"
#include "app/shared/shell_commands.h"
#include "app/shared/tap_box.h"
#include "app/ui/color_dot.h"
#include "app/ui/confirmation_dialog.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/metric_tile.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>

namespace orvex {

using namespace wire_glyphs;

namespace {

// The name is the key compared with the controller's tab and used in object names; the other texts
// are for display. They are read through QLatin1String, so a character outside Latin-1 would come
// out garbled.
struct Tab {
    const char *name;
    const char *label;
    const char *emptyTitle;
    const char *emptyMessage;
};
// The array order is the order of the chips on the page, and the first entry is also the fallback
// of tabNamed.
constexpr Tab kTabs[] {
    {"unread", "Unread", "All caught up",
        "No unread articles right now. Check back as new briefings are published."},
    {"all", "All", "No articles found", "OrvexWire briefings will appear here as markets trade."},
    {"saved", "Saved", "No saved articles",
        "Articles you archive will appear here for easy reference."},
    {"changes", "Changes", "No changes reported",
        "No analyst revisions or rating change briefings available."},
};

// An unknown name gives the first row, so the empty page has texts for whatever tab the controller
// reports. The reference stays valid because the table has static storage.
const Tab &tabNamed(const QString &name)
{
    for (const Tab &tab : kTabs) {
        if (name == QLatin1String(tab.name))
            return tab;
    }
    return kTabs[0];
}

// Any name not tested here gets the changes count, so a new tab needs its own branch. The saved
// tab reads the archived count.
qint64 tabCount(const OrvexWireTabCounts &counts, const QString &tab)
{
    if (tab == QLatin1String("unread"))
        return counts.unread();
    if (tab == QLatin1String("all"))
        return counts.all();
    if (tab == QLatin1String("saved"))
        return counts.archived();
    return counts.changes();
}

} // namespace

// The page is created without a parent, so the caller has to give it an owner. Whether timers may
// run is read once, here, and stays fixed for this page.
PageHost *makeOrvexWirePage(const PageContext &context)
{
    return new OrvexWireScreen(context, pollingTimersAllowed());
}

// The controller is a child of the screen and goes away with it. Handlers that may run later
// therefore hold it through a QPointer instead of relying on the screen.
OrvexWireScreen::OrvexWireScreen(const PageContext &context, bool timersAllowed, QWidget *parent)
    : QWidget(parent),
      _context(context),
      _controller(new OrvexWireController(context.api, context.clock, timersAllowed, this))
{
    setObjectName(QStringLiteral("orvexwire-screen"));
    auto *feed = new QWidget;
    auto *column = new QVBoxLayout(feed);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addSpacing(12);
    _tabs = new QWidget;
    // The layout installs itself on the widget, so no pointer to it is kept; refreshTabs reaches
    // it through layout().
    new FlowLayout(_tabs, 8, 8);
    _tabs->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_tabs);
    column->addSpacing(12);
    // The two slots hold the places of banner and body in the column, so their contents can be
    // swapped without disturbing what stands around them.
    _bannerSlot = new QVBoxLayout;
    _bannerSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_bannerSlot);
    _bodySlot = new QVBoxLayout;
    _bodySlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_bodySlot);
    column->addStretch(1);
    _feedScroll = pageScrollArea(QStringLiteral("orvexwire-feed"));
    _feedScroll->setWidget(feed);
    _readerScroll = pageScrollArea(QStringLiteral("orvexwire-reader-scroll"));
    _faces = new QStackedLayout(this);
    _faces->addWidget(_feedScroll);
    _faces->addWidget(_readerScroll);

    connect(_controller, &OrvexWireController::changed, this, &OrvexWireScreen::refresh);
    connect(_controller, &OrvexWireController::message, this,
        [this](const QString &text) { _context.navigator.showMessage(text); });
    connect(
        &context.commands, &ShellCommands::openWireArticle, this, &OrvexWireScreen::openRequested);
    // Draws the state before any signal has come. It has to stay last: the face, button and slot
    // pointers that refresh uses have no initial value and are set only above.
    refresh();
}

// A show event comes each time the page is shown again, for example after a switch to another
// page. The flag lets only the first one load the feed, so coming back keeps the page and tab the
// reader left.
void OrvexWireScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    _started = true;
    // The outcome is not handled here: a failure is dropped, and what the user sees of it comes
    // from the controller's error() in refreshBody.
    spawn(_controller, _controller->loadFeed(1), ignoreFailure);
}

// The number rises before use, so the first request is 1 and the next 2. Asking for the same
// briefing twice thus gives two different requests.
void OrvexWireScreen::openRequested(qint64 id)
{
    _controller->openRequested(id, ++_requestNumber);
}

// Cards and reader buttons keep copies of these handlers, so each one checks that the controller
// still exists before spawning work on it. The navigator is held by plain pointer and has to
// outlive every widget that keeps the handler.
OrvexWireActions OrvexWireScreen::actions()
{
    QPointer<OrvexWireController> controller(_controller);
    return {
        .open =
            [controller](const OrvexWireArticle &article) {
                if (controller)
                    spawn(controller, controller->openArticle(article), ignoreFailure);
            },
        .archive =
            [controller](const OrvexWireArticle &article) {
                if (controller)
                    spawn(controller, controller->archiveSingleArticle(article), ignoreFailure);
            },
        .openStock =
            [navigator = &_context.navigator](const QString &symbol) {
                // Only the symbol is known at this point, so it also serves as the name.
                navigator->openStock(
                    Stock(Stock::Fields {.symbol = symbol, .name = symbol}), false);
            },
    };
}

// Runs once, from the constructor, and stores the two buttons that refreshHeader changes later.
// The other header parts stay as built.
QWidget *OrvexWireScreen::buildHeader()
{
    auto *header = new QWidget;
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *row = new QWidget;
    auto *flow = new FlowLayout(row, 8, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    auto *title = new StyledText(QStringLiteral("OrvexWire"), {15, 600, -0.5}, &ink);
    title->setObjectName(QStringLiteral("orvexwire-title"));
    flow->addWidget(title);

    auto *live = new ToneBox(
        {.fill = &faintTeal, .border = nullptr, .radius = 6, .padding = {8, 3, 8, 3}});
    auto *liveRow = new QHBoxLayout;
    liveRow->setSpacing(6);
    liveRow->addWidget(new ColorDot(6, &accent));
    liveRow->addWidget(new StyledText(QStringLiteral("Live Briefings"), {12, 600}, &accent));
    live->column()->addLayout(liveRow);
    flow->addWidget(live);

    _generate = new KitButton(KitButton::Kind::outlined, QStringLiteral("Generate Briefing"));
    _generate->setObjectName(QStringLiteral("generate-briefing-button"));
    _generate->setToolTip(QStringLiteral("Generate Briefing"));
    _generate->setGlyph(kGenerateGlyph, 16);
    _generate->setFixedButtonHeight(32);
    connect(_generate, &QAbstractButton::clicked, this, &OrvexWireScreen::showGenerateMenu);
    flow->addWidget(_generate);

    _archiveAll = new KitButton(KitButton::Kind::outlined, QStringLiteral("Archive All"));
    _archiveAll->setObjectName(QStringLiteral("archive-all-button"));
    _archiveAll->setGlyph(kArchiveGlyph, 14);
    _archiveAll->setFixedButtonHeight(36);
    connect(_archiveAll, &QAbstractButton::clicked, this, &OrvexWireScreen::confirmArchiveAll);
    flow->addWidget(_archiveAll);

    auto *refreshButton = new KitIconButton(kRefreshGlyph, &ink);
    refreshButton->setObjectName(QStringLiteral("refresh-orvexwire"));
    refreshButton->setToolTip(QStringLiteral("Refresh feed"));
    connect(refreshButton, &QAbstractButton::clicked, this,
        [this] { spawn(_controller, _controller->loadFeed(), ignoreFailure); });
    flow->addWidget(refreshButton);
    column->addWidget(row);
    column->addSpacing(6);
    column->addWidget(label(
        QStringLiteral("AI-synthesized market intelligence, morning notes, and executive changes."),
        &muted, 14));
    return header;
}

// The button is disabled during a generation, and the check here covers a call that arrives before
// the header was refreshed. The menu lives on the heap because popup returns at once; deleting it
// on close keeps old menus from piling up under the screen.
void OrvexWireScreen::showGenerateMenu()
{
    if (_controller->generating())
        return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("generate-briefing-menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto &[label, type] : {std::pair {"Morning Briefing", "morning"},
             {"Closing Briefing", "closing"}, {"Changes Briefing", "changes"}}) {
        QAction *action = menu->addAction(QString::fromLatin1(label));
        action->setObjectName(QStringLiteral("generate-briefing-") + QLatin1String(type));
        // The type is copied into the lambda as a QString, so the action does not depend on the
        // loop variables.
        connect(action, &QAction::triggered, this, [this, type = QString::fromLatin1(type)] {
            spawn(_controller, _controller->generateBriefing(type), ignoreFailure);
        });
    }
    // The point is the button's lower left corner: at a height of 32 the menu opens 32 pixels
    // below the button's top edge.
    menu->popup(_generate->mapToGlobal(QPoint(0, _generate->height())));
}

// The tab is read when the button is clicked, so the dialog's wording describes the view the user
// was looking at.
void OrvexWireScreen::confirmArchiveAll()
{
    const bool changes = _controller->tab() == QLatin1String("changes");
    QPointer<OrvexWireController> controller(_controller);
    // Everything goes in as parameters, not captures. Parameters are copied into the coroutine's
    // frame, while captures would stay in this local lambda, which is gone once the function
    // returns with the dialog still open.
    auto confirmAndArchive = [](QPointer<QWidget> context, QPointer<OrvexWireController> target,
                                 bool changesTab) -> QCoro::Task<> {
        const bool confirmed = co_await showConfirmationDialog(context,
            QStringLiteral("Archive All Articles?"),
            changesTab
                ? QStringLiteral("Archive all executive and rating change articles in this view?")
                : QStringLiteral(
                    "Archive all OrvexWire market briefings and articles in this view?"),
            QStringLiteral("Archive All"), {.icon = kArchiveGlyph});
        // The page may have been closed while the dialog was open, so the pointer is tested again
        // after the wait.
        if (confirmed && target)
            co_await target->archiveAll();
    };
    spawn(_controller, confirmAndArchive(this, controller, changes), ignoreFailure);
}

// Header, tabs and banner are refreshed even while the reader is open, but the feed body is not;
// it catches up when the reader closes. In both branches the face is filled before it is made
// current, so its previous contents do not show first.
void OrvexWireScreen::refresh()
{
    refreshHeader();
    refreshTabs();
    refreshBanner();
    if (_controller->reader()) {
        refreshReader();
        _faces->setCurrentWidget(_readerScroll);
        return;
    }
    // Forgets the last drawn state, though the old reader widget still sits in its scroll area.
    // Opening the same briefing again then builds a new reader instead of showing the old one
    // where it was left.
    _readerShown.reset();
    refreshBody();
    _faces->setCurrentWidget(_feedScroll);
}

void OrvexWireScreen::refreshHeader()
{
    const OrvexWireController &c = *_controller;
    _generate->setText(
        c.generating() ? QStringLiteral("Generating…") : QStringLiteral("Generate Briefing"));
    _generate->setBusy(c.generating());
    _generate->setEnabled(!c.generating());
    // The feed is tested first because the next test dereferences it. The saved tab is left out
    // since its articles are already archived.
    _archiveAll->setVisible(c.feed() && !c.feed()->articles().isEmpty() && !c.loading()
        && c.tab() != QLatin1String("saved"));
    _archiveAll->setText(
        c.archivingAll() ? QStringLiteral("Archiving…") : QStringLiteral("Archive All"));
    _archiveAll->setBusy(c.archivingAll());
    _archiveAll->setEnabled(!c.archivingAll());
}

// Selection is compared by name for each chip, so a controller tab that matches no row leaves all
// chips unselected; there is no fallback as in tabNamed.
void OrvexWireScreen::refreshTabs()
{
    clearLayout(_tabs->layout());
    const OrvexWireTabCounts counts
        = _controller->feed() ? _controller->feed()->tabCounts() : OrvexWireTabCounts();
    for (const Tab &tab : kTabs) {
        const QString name = QLatin1String(tab.name);
        const bool selected = name == _controller->tab();
        auto *chip
            = new TapBox({.fill = selected ? &faintTeal : [] { return QColor(Qt::transparent); },
                             .border = selected ? &accent : &line,
                             .padding = {14, 7, 14, 7}},
                [this, name] { _controller->switchTab(name); });
        chip->setObjectName(QStringLiteral("tab-") + name);
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(new StyledText(
            QLatin1String(tab.label), {13, selected ? 600 : 400}, selected ? &accent : &ink));
        // A count of 7 gives a badge reading 7, while 0 leaves the label alone.
        if (const qint64 count = tabCount(counts, name); count > 0) {
            auto *badge = new ToneBox(
                {.fill = selected ? &accent : [] { return pick(QColor(0xEA, 0xEA, 0xEA), line()); },
                    .border = nullptr,
                    .padding = {6, 1, 6, 1}});
            badge->setObjectName(QStringLiteral("tab-count-") + name);
            badge->column()->addWidget(
                new StyledText(QString::number(count), {11, 600}, selected ? &onAccent : &muted));
            row->addWidget(badge);
        }
        chip->column()->addLayout(row);
        _tabs->layout()->addWidget(chip);
    }
}

// Clears the slot before looking for an error, so a dismissed or replaced message does not linger.
void OrvexWireScreen::refreshBanner()
{
    clearLayout(_bannerSlot);
    const std::optional<QString> &error = _controller->generationError();
    if (!error)
        return;
    auto *banner = new ToneBox(
        {.fill = &negativeSurface, .border = &errorBorder, .padding = {16, 12, 16, 12}});
    banner->setObjectName(QStringLiteral("orvexwire-generation-error"));
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new IconGlyph(kErrorGlyph, 16, &negative), 0, Qt::AlignTop);
    StyledText *text = wrappedText(*error, {13, 500}, &negative, 4);
    text->setObjectName(QStringLiteral("orvexwire-generation-error-text"));
    row->addWidget(text, 1);
    auto *dismiss = new KitIconButton(kDismissGlyph, &negative);
    dismiss->setObjectName(QStringLiteral("dismiss-generation-error"));
    dismiss->setToolTip(QStringLiteral("Dismiss"));
    // Nothing is removed here: the banner goes at the next refresh that finds no error.
    connect(dismiss, &QAbstractButton::clicked, _controller,
        &OrvexWireController::dismissGenerationError);
    row->addWidget(dismiss, 0, Qt::AlignTop);
    banner->column()->addLayout(row);
    _bannerSlot->addWidget(banner);
    // The gap belongs to the slot, not to the page column, so without a banner it takes no room.
    _bannerSlot->addSpacing(16);
}

// Shows one of four faces: cards, ring, error or empty notice. A reload with articles already
// present keeps the cards, while an error replaces them even if an earlier feed is still held.
void OrvexWireScreen::refreshBody()
{
    const OrvexWireController &c = *_controller;
    const bool listShown
        = c.feed() && !c.error() && !c.feed()->articles().isEmpty() && !(c.loading() && !c.feed());
    // Cards followed by cards discard nothing, which lets setCards reuse them. Any other change
    // drops the old face, and the three pointers are cleared together because the list lives
    // inside _listFace, which is also _body.
    if (!listShown || !_listFace) {
        discardLater(_body);
        _body = nullptr;
        _list = nullptr;
        _listFace = nullptr;
    }
    if (listShown) {
        if (!_listFace) {
            _listFace = new QWidget;
            auto *column = new QVBoxLayout(_listFace);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(12);
            _list = new OrvexWireCardList(actions());
            column->addWidget(_list);
            _body = _listFace;
            _bodySlot->addWidget(_body);
        }
        QList<OrvexWireCardState> cards;
        // Keeps the feed's order. The archiving and lock flags are part of each card's state, so a
        // change to one of them rebuilds that card and leaves the others.
        for (const OrvexWireArticle &article : c.feed()->articles())
            cards.append(
                {article, c.archivingId() == article.id(), c.generationLocked(article.id())});
        _list->setCards(cards);
        // The bar is made anew each time because its buttons carry fixed target pages. One of
        // those buttons may have led here, so the old bar goes through discardLater.
        discardLater(_pagination);
        _pagination = buildPagination();
        _listFace->layout()->addWidget(_pagination);
        return;
    }
    // Only forgotten, not discarded: the bar was a child of _listFace and went with it above.
    _pagination = nullptr;
    // Comes before the error check, so a retry after a failed first load shows the ring and not
    // the old message.
    if (c.loading() && !c.feed()) {
        _body = paddedProgressRing();
    } else if (c.error()) {
        auto *box = new ToneBox({.fill = &negativeSurface,
            .border = [] { return pick(QColor(0xF5, 0xC6, 0xC6), errorBorder()); },
            .padding = {12, 12, 12, 12}});
        box->setObjectName(QStringLiteral("orvexwire-error"));
        auto *titleRow = new QHBoxLayout;
        titleRow->setSpacing(8);
        titleRow->addWidget(new IconGlyph(kErrorGlyph, 16, &negative));
        titleRow->addWidget(
            new StyledText(QStringLiteral("Failed to load OrvexWire feed"), {14, 600}, &negative),
            1);
        box->column()->addLayout(titleRow);
        box->column()->addSpacing(8);
        box->column()->addWidget(wrappedText(*c.error(), {13, 400}, &ink));
        box->column()->addSpacing(16);
        auto *retry = new KitButton(KitButton::Kind::filled, QStringLiteral("Retry"));
        retry->setObjectName(QStringLiteral("retry-orvexwire-button"));
        retry->setColors(&negative, &onAccent);
        retry->setFixedButtonHeight(36);
        connect(retry, &QAbstractButton::clicked, this,
            [this] { spawn(_controller, _controller->loadFeed(), ignoreFailure); });
        box->column()->addWidget(retry, 0, Qt::AlignLeft);
        _body = box;
    } else {
        // Reached with a feed that has no articles, and also when there is no feed, no load and no
        // error.
        const Tab &tab = tabNamed(c.tab());
        auto *empty = new QWidget;
        empty->setObjectName(QStringLiteral("orvexwire-empty"));
        auto *column = new QVBoxLayout(empty);
        column->setContentsMargins(0, 16, 0, 16);
        column->setSpacing(0);
        // The radius makes the box round: a 28 glyph with 13 of padding on both sides is 54 wide,
        // and half of that is 27.
        auto *circle = new ToneBox(
            {.fill = &paper, .border = nullptr, .radius = 27, .padding = {13, 13, 13, 13}});
        circle->column()->addWidget(new IconGlyph(kEmptyGlyph, 28, &muted));
        column->addWidget(circle, 0, Qt::AlignHCenter);
        column->addSpacing(16);
        column->addWidget(
            new StyledText(QLatin1String(tab.emptyTitle), {14, 600}, &ink), 0, Qt::AlignHCenter);
        column->addSpacing(6);
        StyledText *message
            = wrappedText(QLatin1String(tab.emptyMessage), {13, 400, 0, 1.4}, &muted, 4);
        message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        message->setMaximumWidth(380);
        column->addWidget(message, 0, Qt::AlignHCenter);
        _body = empty;
    }
    _bodySlot->addWidget(_body);
}

// Needs a loaded feed, which the card branch of refreshBody has already checked. On page 1 of 3
// Previous is disabled and Next leads to 2; on page 3 Next is disabled. A single page still shows
// the bar, with both buttons disabled.
QWidget *OrvexWireScreen::buildPagination()
{
    const OrvexWireFeedPage &feed = *_controller->feed();
    const qint64 page = feed.page();
    const qint64 pages = feed.totalPages();
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("orvexwire-pagination"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 12, 0, 12);
    auto *text = new StyledText(
        QStringLiteral("Showing page %1 of %2 (%3 total)").arg(page).arg(pages).arg(feed.total()),
        {13, 400}, &muted);
    text->setObjectName(QStringLiteral("orvexwire-page-text"));
    row->addWidget(text);
    row->addStretch(1);
    // Each tuple holds object name, label, target page and whether the button is enabled. A target
    // outside the range, such as 0 on page 1, is computed but belongs to a disabled button.
    for (const auto &step : {std::tuple {"prev-page-button", "Previous", page - 1, page > 1},
             {"next-page-button", "Next", page + 1, page < pages}}) {
        auto *button
            = new KitButton(KitButton::Kind::outlined, QString::fromLatin1(std::get<1>(step)));
        button->setObjectName(QString::fromLatin1(std::get<0>(step)));
        button->setFixedButtonHeight(34);
        button->setEnabled(std::get<3>(step));
        connect(button, &QAbstractButton::clicked, this, [this, target = std::get<2>(step)] {
            spawn(_controller, _controller->loadFeed(target), ignoreFailure);
        });
        row->addWidget(button);
    }
    return bar;
}

// Must run only while the controller has a reader, as refresh ensures, because the pointer is
// dereferenced at once.
void OrvexWireScreen::refreshReader()
{
    const OrvexWireController &c = *_controller;
    const qint64 id = c.reader()->article().id();
    OrvexWireReaderState state {*c.reader(), c.readerLoading(), c.readerError(),
        c.archivingId() == id, c.generationLocked(id)};
    // An empty _readerShown equals no state, so the first call after opening always builds.
    if (_readerShown == state)
        return;
    _readerShown = state;
    QWidget *reader = orvexWireReader(
        state, actions(),
        [controller = QPointer(_controller)] {
            if (controller)
                controller->closeReader();
        },
        _context.clock);
    // Takes the old reader out first, because setWidget deletes the widget it replaces at once,
    // and a button in that reader may still be inside its click handler.
    discardLater(_readerScroll->takeWidget());
    _readerScroll->setWidget(centredColumn(reader, {16, 16, 16, 16}));
}

} // namespace orvex

#include "moc_orvex_wire_screen.cpp"
