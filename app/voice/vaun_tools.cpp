/*
 * Carries out the live model's tool calls on the Panels workspace and answers each one in JSON. A
 * call is dispatched by name to a handler that reads, selects, shows, edits or undoes, and some
 * replies add a fresh workspace summary so the model sees the result. Account and view can change
 * during a wait, so the handlers that wait check validity again before they report. Requests
 * outside the supported tools are answered with an error and also reported as gaps.
 */
#include "app/voice/vaun_tools.h"

#include "app/core/json_read.h"
#include "app/panels/panels_workspace_controller.h"

#include <QPointer>
#include <QRegularExpression>

namespace orvex {

namespace {

// Used when nothing has been done yet. kChangedAfter is for a change noticed after a wait, when
// the action may already have been carried out.
const QString kChangedBefore = QStringLiteral("Panels account or view changed. Start Vaun again.");
const QString kChangedAfter = QStringLiteral("Panels account or view changed.");

boost::json::object error(const QString &message)
{
    return {{"status", "error"}, {"message", json::toStdString(message)}};
}

// A missing argument and one that is not a string both come back as an empty string, so handlers
// need only one check.
QString argument(const LiveFunctionCall &call, std::string_view key)
{
    const auto *value = call.args.if_contains(key);
    return value && value->is_string() ? json::toQString(value->as_string()) : QString();
}

// Falls back from the title to the symbol and then to the type, so that an untitled widget can
// still be named.
QString widgetTitle(const PanelWidget &widget)
{
    QString title = widget.title();
    if (title.isEmpty())
        title = widget.symbol().value_or(widget.type());
    return title;
}

} // namespace

VaunTools::VaunTools(PanelsWorkspaceController &workspace, VaunToolHooks hooks)
    : _workspace(workspace), _hooks(std::move(hooks))
{
}

QString VaunTools::cleaned(const QString &text)
{
    // Control characters, quotes, square brackets and backslashes become spaces, and only then are
    // runs of blanks joined. "Q3 [draft]" turns into "Q3 draft". The cut to 60 characters comes
    // last, so it counts the cleaned text.
    static const QRegularExpression unwanted(QStringLiteral("[\\x00-\\x1f\\x7f\"\\[\\]\\\\]"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return QString(text)
        .replace(unwanted, QStringLiteral(" "))
        .replace(blanks, QStringLiteral(" "))
        .trimmed()
        .left(60);
}

// Brings spoken and stored addresses to one form for comparison: " #A 1" becomes "a1". One leading
// # is removed, and only after trimming, since a blank before it would hide it.
QString VaunTools::address(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s"));
    QString id = text.trimmed();
    if (id.startsWith(QLatin1Char('#')))
        id.remove(0, 1);
    return id.remove(blanks).toLower();
}

bool VaunTools::commandRunning() const
{
    // The workspace may not be saving while runPanelCommand waits between its two tries, so the
    // command's own flag is needed as well.
    return _commandInProgress || _workspace.saving();
}

std::optional<PanelCorrelation> VaunTools::correlation() const
{
    // Without a hook or a current turn there is no correlation, and the command goes out without
    // one.
    const auto context = _hooks.turnContext ? _hooks.turnContext() : std::nullopt;
    if (!context)
        return std::nullopt;
    return PanelCorrelation {context->sessionRef, context->turnRef};
}

boost::json::object VaunTools::workspaceSummary() const
{
    boost::json::array panels;
    const auto &state = _workspace.state();
    if (state)
        for (const auto &tab : state->tabs())
            panels.push_back(json::toStdString(cleaned(tab->title())).c_str());
    const auto active = _workspace.activeTab();
    boost::json::object summary;
    summary["panels"] = std::move(panels);
    // No active panel gives an explicit null, so the key is present either way.
    summary["active_panel"] = active
        ? boost::json::value(json::toStdString(cleaned(active->title())))
        : boost::json::value(nullptr);
    boost::json::array widgets;
    qsizetype total = 0;
    if (active) {
        const auto &document = active->document();
        // The full count is taken before the list is cut, so more_widgets can say how many were
        // left out: three over the limit gives 3. Within the limit the key is absent.
        total = document.widgets().size();
        for (const auto &widget : document.widgets()) {
            if (widgets.size() == kSummaryWidgets)
                break;
            // A widget without a label is listed under its id, which showWidget also accepts as an
            // address.
            const QString label = widget.label();
            widgets.push_back(
                {{"address",
                     json::toStdString(QLatin1Char('#') + (label.isEmpty() ? widget.id() : label))},
                    {"title", json::toStdString(cleaned(widgetTitle(widget)))},
                    {"type", json::toStdString(widget.type())}});
        }
    }
    summary["widgets"] = std::move(widgets);
    if (total > kSummaryWidgets)
        summary["more_widgets"] = total - kSummaryWidgets;
    return summary;
}

QCoro::Task<LiveToolResult> VaunTools::call(LiveFunctionCall call)
{
    boost::json::object response = co_await answer(call);
    // The id goes back unchanged, because the session uses it to match results with cancelled
    // calls.
    co_return LiveToolResult {call.id, call.name, std::move(response)};
}

QCoro::Task<boost::json::object> VaunTools::answer(LiveFunctionCall call)
{
    // Checked before the name is looked at, so no tool, not even a read, runs against a changed
    // account or view.
    if (!_hooks.valid())
        co_return error(kChangedBefore);
    const QString &name = call.name;
    if (name == QLatin1String("describe_workspace"))
        co_return workspaceSummary();
    if (name == QLatin1String("switch_panel"))
        co_return co_await switchPanel(argument(call, "name"));
    if (name == QLatin1String("show_widget"))
        co_return showWidget(argument(call, "address"));
    if (name == QLatin1String("set_sidebar"))
        co_return setSidebar(argument(call, "view"));
    if (name == QLatin1String("run_panel_command"))
        co_return co_await runPanelCommand(argument(call, "request"));
    if (name == QLatin1String("undo_last_change"))
        co_return co_await undoLastChange();
    if (name == QLatin1String("end_voice_session")) {
        // The stop waits for playback, which leaves the model time to speak the goodbye that the
        // reply asks for.
        _hooks.stopAfterPlayback();
        co_return boost::json::object {
            {"status", "applied"}, {"message", "Voice is ending. Say a short goodbye."}};
    }
    const QString outside = QStringLiteral("That tool is outside the available Mac Panels tools.");
    // Also reported as a gap, so that a request for a tool that does not exist is recorded and not
    // just refused.
    _hooks.reportGap(
        VaunGapKind::outOfScope, QStringLiteral("Use unsupported tool ") + name, outside);
    co_return error(outside);
}

QCoro::Task<boost::json::object> VaunTools::switchPanel(QString name)
{
    name = name.trimmed().toLower();
    QList<PanelTabRef> candidates;
    const auto state = _workspace.state();
    if (state) {
        for (const auto &tab : state->tabs())
            if (tab->title().trimmed().toLower() == name)
                candidates << tab;
        // Part of a title counts only when no full title matches. With panels "Tech" and "Tech 2",
        // "tech" selects the first, while "tec" matches both and is refused as ambiguous.
        if (candidates.isEmpty())
            for (const auto &tab : state->tabs())
                if (tab->title().toLower().contains(name))
                    candidates << tab;
    }
    if (candidates.isEmpty())
        co_return error(QStringLiteral("No panel matches that name."));
    if (candidates.size() > 1)
        co_return error(QStringLiteral("More than one panel matches that name."));
    // The id is kept across the wait and compared with the active one at the end, so ok is false
    // if the selection failed or moved elsewhere.
    const QString id = candidates.first()->id();
    _workspace.selectTab(id);
    co_await _workspace.flushSelection();
    if (!_hooks.valid())
        co_return error(kChangedAfter);
    const auto message = _workspace.errorMessage().value_or(QStringLiteral("Panel selected."));
    co_return boost::json::object {{"ok", _workspace.activeTabId() == id},
        {"message", json::toStdString(message)}, {"workspace", workspaceSummary()}};
}

boost::json::object VaunTools::showWidget(const QString &wanted)
{
    const QString id = address(wanted);
    const auto active = _workspace.activeTab();
    struct Match {
        QString id;
        bool topLevel = true;
    };
    QList<Match> matches;
    if (active) {
        const auto &document = active->document();
        const auto matchesId = [&](const PanelWidget &widget) {
            // The label recorded in the layout takes precedence over the widget's own, which
            // serves only when the layout has none.
            const auto placement = document.layout().placements.find(widget.id());
            const QString recorded
                = placement != document.layout().placements.end() && !placement->label.isEmpty()
                ? placement->label
                : widget.label();
            return address(recorded) == id || widget.id() == id;
        };
        for (const auto &widget : document.widgets()) {
            if (matchesId(widget))
                matches << Match {widget.id(), true};
            // Children are searched too, but only one level down. Their matches are marked, since
            // the reply for them speaks of the containing board.
            for (const auto &child : widget.children())
                if (matchesId(child))
                    matches << Match {child.id(), false};
        }
    }
    // Exactly one match is needed; none or several give the same refusal. The hook runs only after
    // that test, and first() below is reached only when something was shown.
    const bool shown = matches.size() == 1 && _hooks.showWidget(matches.first().id);
    const QString message = !shown ? QStringLiteral("The widget could not be shown.")
        : matches.first().topLevel ? QStringLiteral("Widget shown.")
                                   : QStringLiteral("Containing answer board shown.");
    return {{"ok", shown}, {"message", json::toStdString(message)}};
}

boost::json::object VaunTools::setSidebar(const QString &view)
{
    // Answered apart from other unknown views, because it is a known wish that the Mac app cannot
    // meet and is therefore reported as a gap.
    if (view == QLatin1String("console")) {
        const QString message = QStringLiteral("The console isn't available in the Mac app.");
        _hooks.reportGap(
            VaunGapKind::outOfScope, QStringLiteral("Open the console sidebar"), message);
        return {{"ok", false}, {"message", json::toStdString(message)}};
    }
    static const QStringList views {QStringLiteral("command"), QStringLiteral("history"),
        QStringLiteral("alerts"), QStringLiteral("closed")};
    // The match is exact, so another spelling or capital letters get the list of choices.
    if (!views.contains(view))
        return error(QStringLiteral("Choose command, history, alerts, or closed."));
    _hooks.setSidebar(view);
    return {{"ok", true}, {"message", json::toStdString(QStringLiteral("Sidebar: %1.").arg(view))}};
}

QCoro::Task<boost::json::object> VaunTools::runPanelCommand(QString request)
{
    request = request.trimmed();
    if (request.isEmpty())
        co_return error(QStringLiteral("Say what you would like to change."));
    if (request.size() > kMaxRequest)
        co_return error(QStringLiteral("That request is too long. Try it in smaller steps."));
    // Busy is its own status and not an error, so the model can tell that trying again later makes
    // sense.
    if (commandRunning())
        co_return boost::json::object {{"status", "busy"},
            {"message", "Panels is still applying the previous change. Try again in a moment."}};
    // Nothing waits between the check above and this line, so a second call on the same thread
    // cannot get past the check before the flag is set.
    _commandInProgress = true;
    // Clears the flag on every way out, including the early returns and an exception. Without it
    // one failed command would leave all later ones busy. It refers to a member, so this object
    // must outlive the coroutine.
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset {_commandInProgress};
    // Taken before sending, so that the wait after a conflict can tell when a newer state has come
    // in.
    const auto before = _workspace.state();
    // Used for both tries; the correlation is looked up anew each time.
    const auto send = [this, &request] {
        return _workspace.sendPrompt(
            request, {std::nullopt, correlation(), PanelClientSource::voice});
    };
    PanelCommandOutcome outcome = co_await send();
    if (!_hooks.valid())
        co_return error(kChangedAfter);
    if (outcome.status == PanelOutcomeStatus::conflict) {
        // Waits for the fresh state the conflict brings, then tries once more either way.
        for (Millis waited {0}; waited < kConflictWait && _hooks.valid(); waited += kConflictPoll) {
            // Both conditions count: a new state may appear while a save is still under way, and a
            // finished save alone does not prove that the state is new.
            if (!_workspace.saving() && _workspace.state() != before)
                break;
            co_await _hooks.delay(kConflictPoll);
        }
        if (!_hooks.valid())
            co_return error(kChangedAfter);
        // There is no third try. A second conflict goes back to the model as the status
        // "conflict".
        outcome = co_await send();
        if (!_hooks.valid())
            co_return error(kChangedAfter);
    }
    // Only a failed outcome is a gap; a conflict that remains is not.
    if (outcome.status == PanelOutcomeStatus::failed)
        _hooks.reportGap(VaunGapKind::commandError, request, outcome.message);
    boost::json::array options;
    QString status = outcome.status == PanelOutcomeStatus::conflict ? QStringLiteral("conflict")
                                                                    : QStringLiteral("error");
    if (outcome.response) {
        // A response from the service brings its own status, which replaces the fallback chosen
        // above, and its options are passed on by label for the model to offer.
        status = outcome.response->status;
        for (const auto &choice : outcome.response->options)
            options.push_back(json::toStdString(choice.label).c_str());
    }
    co_return boost::json::object {{"status", json::toStdString(status)},
        {"message", json::toStdString(outcome.message)}, {"options", std::move(options)},
        {"workspace", workspaceSummary()}};
}

QCoro::Task<boost::json::object> VaunTools::undoLastChange()
{
    const PanelCommandOutcome outcome = co_await _workspace.undo(correlation());
    if (!_hooks.valid())
        co_return error(kChangedAfter);
    // Only an applied outcome counts as success; for others the message tells the model why
    // nothing was undone.
    co_return boost::json::object {{"ok", outcome.status == PanelOutcomeStatus::applied},
        {"message", json::toStdString(outcome.message)}, {"workspace", workspaceSummary()}};
}

} // namespace orvex
