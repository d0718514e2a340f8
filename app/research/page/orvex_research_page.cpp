/*
 * Builds the page's widgets around one state object and stacks two faces, the research screen and
 * the comparison, with the state deciding which is visible. Actions in the widgets call into the
 * state, and its changed signal comes back through refresh. Links arrive through the page
 * controller, which holds a request until the page has been shown and the event loop has turned
 * once; then it is applied to the state. Longer work is spawned as coroutines whose failures are
 * ignored, so the widgets do not wait for it.
 */
#include "app/research/page/orvex_research_page.h"

#include "app/core/external_opener.h"
#include "app/core/orvex_api.h"
#include "app/models/stock.h"
#include "app/research/builder/orvex_research_builder_sheet.h"
#include "app/research/dossier/orvex_research_controller_dossier_view.h"
#include "app/research/history/orvex_research_history_controller.h"
#include "app/research/orvex_research_controller.h"
#include "app/research/page/orvex_research_compare_page.h"
#include "app/research/page/orvex_research_page_controller.h"
#include "app/research/page/orvex_research_page_state.h"
#include "app/research/page/orvex_research_screen.h"
#include "app/research/page/orvex_research_share_action.h"
#include "app/research/share/orvex_research_share_sheet.h"
#include "app/shared/external_url_dialog.h"
#include "app/shared/page_context.h"
#include "app/shared/page_navigator.h"
#include "app/shared/shell_commands.h"
#include "base/task_runner.h"

#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace orvex {

namespace {

// The share dialog for the run the page follows; nothing without one.
QCoro::Task<> openShareSheet(OrvexResearchPage *page, QString origin, PageNavigator *navigator)
{
    OrvexResearchPageState &state = page->state();
    // Sharing follows the run controller's current run, so the share controller is bound to it
    // before the dialog is given that controller.
    if (!state.bindSharesToCurrentRun())
        co_return;
    const OrvexResearchGenerationAvailability availability = state.generation();
    OrvexResearchShareSheet::OpenLink openLink
        = [navigator](const QString &address) { detachOpening(navigator->openExternal(address)); };
    co_await showOrvexResearchShareSheet(page, state.shares(), std::move(origin),
        availability.allowed, availability.message, std::move(openLink));
}

} // namespace

// The page is created without a parent, so the caller has to take ownership of it.
PageHost *makeOrvexResearchPage(const PageContext &context)
{
    return new OrvexResearchPage(context);
}

OrvexResearchPage::OrvexResearchPage(const PageContext &context, QWidget *parent)
    : FilledBox(&canvas, nullptr, parent), _pageController(new OrvexResearchPageController(this))
{
    setObjectName(QStringLiteral("orvex-research-page"));
    Clock &clock = context.clock;
    // The builder callback captures the page and reads _state when it is called, because the
    // member is not assigned until this constructor call has returned.
    _state = new OrvexResearchPageState(
        context.api,
        [this, &clock](OrvexResearchBuilderSetup setup) {
            return showOrvexResearchBuilderSheet(
                this, _state->run().research(), clock, std::move(setup));
        },
        [&navigator = context.navigator](const QString &text) { navigator.showMessage(text); },
        this);
    // The callbacks below copy this pointer, so they work without going through the page.
    OrvexResearchPageState *state = _state;
    auto *detail = new OrvexResearchControllerDossierView(state->run(),
        {.lifecycle = &state->lifecycle(),
            .evidence = &state->evidence(),
            .assessment = &state->assessment(),
            .preferences = &context.preferences,
            .clock = &clock,
            .markdown = {.confirmExternalUrl = confirmExternalUrlWithDialog,
                .openExternal
                = [](const QUrl &address) { ExternalOpener::open(address.toString()); }},
            .onOpenStock =
                [&navigator = context.navigator](const QString &symbol) {
                    // Only the symbol is known here, so it serves as the name too: ABC opens a
                    // stock with symbol ABC and name ABC.
                    navigator.openStock(
                        Stock(Stock::Fields {.symbol = symbol, .name = symbol}), false);
                },
            .availability = [state] { return state->generation(); },
            .onStartAgain =
                [state](const OrvexResearchCloneDraft &draft) {
                    spawn(state, state->openBuilder(draft), ignoreFailure);
                },
            .onLayerChanged
            = [state](OrvexResearchLayerSlug layer) { state->setSelectedLayer(layer); }});
    auto *detailColumn = new QWidget;
    auto *detailLayout = new QVBoxLayout(detailColumn);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    // The origin is copied as text while the page is built, but the navigator is kept by address
    // and must outlive the page.
    detailLayout->addWidget(new OrvexResearchShareAction(state->run(),
        [this, origin = context.api.origin().toString(), navigator = &context.navigator] {
            spawn(this, openShareSheet(this, origin, navigator), ignoreFailure);
        }));
    detailLayout->addWidget(detail, 1);
    _screen = new OrvexResearchScreen(state->history(), state->run(), state->generation(),
        {.onNewResearch = [state] { spawn(state, state->openBuilder(), ignoreFailure); },
            .onCompare = [state](const QString &first,
                             const QString &second) { state->compare(first, second); }},
        detailColumn);
    _comparePage = new OrvexResearchComparePage(*state, clock, context.preferences);
    _faces = new QStackedLayout(this);
    _faces->addWidget(_screen);
    _faces->addWidget(_comparePage);

    connect(_state, &OrvexResearchPageState::changed, this, &OrvexResearchPage::refresh);
    // A layer picked in the view goes to setSelectedLayer and comes back here through changed. The
    // loop ends because setSelectedLayer returns early for the layer that is already selected.
    connect(_state, &OrvexResearchPageState::changed, detail,
        [detail, state] { detail->setSelectedLayer(state->selectedLayer()); });
    connect(&context.commands, &ShellCommands::openResearch, _pageController,
        &OrvexResearchPageController::open);
    // The state is the context object of the two application connections, so they end when it is
    // destroyed.
    connect(&context.commands, &ShellCommands::appResumed, _state,
        [state] { state->setAppActive(true); });
    connect(&context.commands, &ShellCommands::appInactive, _state,
        [state] { state->setAppActive(false); });
    connect(_pageController, &OrvexResearchPageController::changed, this,
        &OrvexResearchPage::takeIntent);
    // The connections above report later changes only, so the first face and availability are set
    // directly.
    refresh();
}

OrvexResearchPage::~OrvexResearchPage()
{
    // Both objects are children of the page and are deleted later, by the base class destructor.
    // Disposing them here silences their signals before the page is partly destroyed.
    _pageController->dispose();
    _state->dispose();
}

void OrvexResearchPage::setActive(bool active)
{
    _state->setPageActive(active);
}

void OrvexResearchPage::showEvent(QShowEvent *event)
{
    FilledBox::showEvent(event);
    // A page can be shown many times; the flag lets the timer be queued for the first show alone.
    if (_firstFrameQueued)
        return;
    _firstFrameQueued = true;
    // A link that came before the page was drawn is taken once it has been.
    QTimer::singleShot(0, this, [this] {
        _drawn = true;
        takeIntent();
    });
}

void OrvexResearchPage::takeIntent()
{
    // Returning here leaves an early request in the page controller, and the timer in showEvent
    // calls this method again once _drawn is set.
    if (!_drawn)
        return;
    // Taking empties the controller, so a request is applied once even though both the signal and
    // the timer lead here. The state is the owner of the spawned work, since apply runs on it.
    if (std::optional<OrvexResearchTarget> target = _pageController->take())
        spawn(_state, _state->apply(std::move(*target)), ignoreFailure);
}

void OrvexResearchPage::refresh()
{
    // The cast gives both branches of the conditional a common type, as neither widget class
    // converts to the other.
    _faces->setCurrentWidget(_state->comparing() ? static_cast<QWidget *>(_comparePage) : _screen);
    _screen->setAvailability(_state->generation());
}

} // namespace orvex

#include "moc_orvex_research_page.cpp"
