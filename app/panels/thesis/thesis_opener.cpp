/*
 * Finds or creates the thesis panel of a company, and fetches the company's private note for a
 * memo. Both coroutines can suspend, so they hold QPointers and check after a wait that the
 * objects, the account and the caller's request still stand. Opening runs in a fixed order: load
 * the workspace, look for a panel, create one from the template if there is none, look again,
 * select it.
 */
#include "app/panels/thesis/thesis_opener.h"

#include "app/core/api_failure.h"
#include "app/core/orvex_api.h"
#include "app/panels/panel_json.h"
#include "app/panels/panels_workspace_controller.h"
#include "app/panels/templates/panel_recipes.h"
#include "app/panels/thesis/thesis_notes.h"
#include "app/panels/thesis/thesis_rules.h"

#include <QPointer>

namespace orvex {

namespace {

std::optional<QString> thesisTabIn(
    const PanelsWorkspaceController &workspace, const QString &ticker)
{
    const PanelStateRef state = workspace.state();
    return thesisTabForSymbol(state ? state->tabs() : QList<PanelTabRef>(), ticker);
}

} // namespace

QCoro::Task<std::optional<QString>> openThesisPanel(OrvexApi &api,
    PanelsWorkspaceController &workspace, QString symbol, std::function<bool()> isCurrent)
{
    QPointer<OrvexApi> client(&api);
    QPointer<PanelsWorkspaceController> controller(&workspace);
    const std::shared_ptr<const boost::json::object> user = api.user();
    const std::optional<QString> userId = thesisAccountId(user);
    // The user is compared by pointer as well as by account id, so a replaced user object ends the
    // request even for the same account. The QPointers are tested first because the later calls go
    // through them, and an empty isCurrent counts as stale.
    const auto valid = [&]() -> bool {
        return client && controller && isCurrent && isCurrent() && client->user() == user
            && thesisAccountId(client->user()) == userId && client->canUsePanels();
    };
    if (!valid())
        co_return std::nullopt;
    QCoro::Task<> loading = workspace.load();
    co_await std::move(loading);
    if (!valid())
        co_return std::nullopt;
    const std::optional<QString> ticker = panelTicker(symbol);
    if (!ticker)
        co_return std::nullopt;
    // The lookup comes before the busy check, so an existing panel is selected even while the
    // workspace is busy.
    if (const std::optional<QString> found = thesisTabIn(*controller, *ticker)) {
        controller->selectTab(*found);
        co_return found;
    }
    if (controller->busy())
        co_return std::nullopt;
    const PanelOperationsCall call {.source = PanelClientSource::template_};
    QCoro::Task<PanelCommandOutcome> creating
        = controller->runOperations(thesisTemplate(*ticker), call);
    const PanelCommandOutcome outcome = co_await std::move(creating);
    if (!valid() || outcome.status != PanelOutcomeStatus::applied)
        co_return std::nullopt;
    // The new id is read from the workspace state and not from the outcome. An applied outcome
    // whose panel is not found there gives none.
    const std::optional<QString> made = thesisTabIn(*controller, *ticker);
    if (made)
        controller->selectTab(*made);
    co_return made;
}

QCoro::Task<std::optional<PanelWidget>> savedThesisNoteForMemo(
    OrvexApi &api, PanelTabRef tab, std::function<bool()> stillCurrent)
{
    if (tab->document().archived())
        co_return std::nullopt;
    const std::optional<QString> symbol = thesisSymbol(*tab);
    if (!symbol || !stillCurrent || !stillCurrent())
        co_return std::nullopt;
    QPointer<OrvexApi> client(&api);
    const std::optional<QString> userId = thesisAccountId(api.user());
    QCoro::Task<boost::json::object> reading
        = api.compassJson(HttpMethod::Get, thesisNotePath(*symbol));
    const boost::json::object answer = co_await std::move(reading);
    // A withdrawn request gives none before the read but throws here after it, just as a changed
    // account does.
    if (!client || !stillCurrent() || thesisAccountId(client->user()) != userId)
        throw ApiFailure(QStringLiteral("Export account changed."));
    const QString content
        = panel_json::text(panel_json::_json(panel_json::at(answer, "note")), "content");
    // Trimming only decides whether the note is blank; the widget keeps the content with its own
    // white space.
    if (content.trimmed().isEmpty())
        co_return std::nullopt;
    co_return PanelWidget::fromJson(boost::json::object {
        {"id", (QStringLiteral("thesis-private-note-") + *symbol).toStdString()}, {"type", "note"},
        {"title", (QStringLiteral("Private note · ") + *symbol).toStdString()},
        {"content", content.toStdString()}});
}

} // namespace orvex
