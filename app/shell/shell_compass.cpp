/*
 * Joins the shell's commands and page changes to one set of Compass sessions and one inspector
 * controller. wrap() puts a host around the page area and hands it makeRail() as a factory;
 * pageChanged() then turns that host on or off and gives the rail its new scope. Commands act on
 * the shared controller and sessions, so they work whether or not a rail widget exists.
 */
#include "app/shell/shell_compass.h"

#include "app/core/orvex_api.h"
#include "app/models/stock.h"
#include "app/panels/compass/compass_inspector.h"
#include "app/panels/compass/compass_sessions.h"
#include "app/panels/rail/inspector_host.h"
#include "app/panels/widgets/generic_evidence_view.h"
#include "app/shared/shell_commands.h"
#include "app/shell/desktop_shell.h"
#include "app/shell/system_activity.h"
#include "app/shell/unsaved_work.h"
#include "base/task_runner.h"

namespace orvex {

namespace {

// Derived afresh from the shell on each call: whether Panels is on screen, and the open stock's
// symbol if there is one.
CompassScope pageScope(const DesktopShell &shell)
{
    const auto &stock = shell.navigation().stock();
    return CompassScope::forPage(
        shell.panelsOnScreen(), stock ? std::optional(stock->symbol()) : std::nullopt);
}

} // namespace

ShellCompass::ShellCompass(DesktopShell &shell)
    : QObject(&shell),
      _shell(shell),
      _sessions(new CompassSessions(
          shell.api(), shell.preferences(), [] { return SystemActivity::acquire(); }, this)),
      _inspector(new InspectorController(shell.preferences(), this))
{
    ShellCommands &commands = shell.commands();
    // Left alone while Panels is on screen, where this host's rail is disabled; the expand command
    // below follows the same rule.
    connect(&commands, &ShellCommands::toggleInspector, this, [this] {
        if (!_shell.panelsOnScreen())
            _inspector->toggle();
    });
    connect(&commands, &ShellCommands::toggleInspectorExpanded, this, [this] {
        if (!_shell.panelsOnScreen())
            _inspector->toggleExpanded();
    });
    connect(&commands, &ShellCommands::stopAnswer, this, [this] {
        // Stops only a running answer outside a panel scope; with nothing streaming the command
        // has no effect.
        if (!_sessions->scope().isPanel() && _sessions->streaming())
            spawn(_sessions, _sessions->stop(), ignoreFailure);
    });
    connect(&commands, &ShellCommands::askAbout, this, &ShellCompass::askAbout);
}

ShellCompass::~ShellCompass() = default;

QWidget *ShellCompass::makeRail()
{
    OrvexApi *api = &_shell.api();
    DesktopShell *shell = &_shell;
    // The page scope is a snapshot taken now, and later ones arrive through pageChanged(). The
    // callbacks hold plain pointers to the shell and its API, so the rail must not outlive either.
    CompassInspectorInputs inputs {
        .sessions = _sessions,
        .coordinator = _sessions->panelAsk(),
        .workspace = &_shell.panelsWorkspace(),
        .pageScope = pageScope(_shell),
        .openStock =
            [shell](QString symbol) {
                // The symbol doubles as the name, as it is all the callback receives.
                shell->openStock(Stock({.symbol = symbol, .name = symbol}), false);
            },
        .openEvidence =
            [shell](const QString &address) {
                spawn(shell, shell->openExternal(address), ignoreFailure);
            },
        .evidenceView = [api](const QString &kind, const boost::json::object &data) -> QWidget * {
            return new GenericEvidenceView(kind, data, api->clock());
        },
        .unsavedWork
        = [](const void *owner,
              std::optional<QString> label) { UnsavedWork::set(owner, std::move(label)); },
    };
    _rail = new CompassInspector(std::move(inputs), api->clock());
    return _rail;
}

QWidget *ShellCompass::wrap(QWidget *area)
{
    InspectorBodies bodies;
    // A factory and not a widget, so _rail stays null until the host asks for the body.
    bodies.insert(InspectorTab::ask, [this] { return makeRail(); });
    _host = new InspectorHost(*_inspector, area, std::move(bodies));
    // Starts disabled; pageChanged() turns it on once the shell's state allows it.
    _host->setEnabledRail(false);
    return _host;
}

void ShellCompass::pageChanged()
{
    // Both pointers may be null, before wrap() or the factory has run or after Qt has deleted the
    // widget, so each is checked by itself.
    if (_host)
        _host->setEnabledRail(_shell.inspectorAvailable() && !_shell.panelsOnScreen());
    if (_rail)
        _rail->setPageScope(pageScope(_shell));
}

void ShellCompass::askAbout(const QString &symbol)
{
    if (!_shell.inspectorAvailable() || !_shell.api().canUseCompass())
        return;
    _inspector->show(InspectorTab::ask);
    // Runs unawaited and ignores failure, so the rail is already open whatever becomes of the
    // switch.
    spawn(_sessions, _sessions->selectScope(CompassScope::ticker(symbol)), ignoreFailure);
}

} // namespace orvex

#include "moc_shell_compass.cpp"
