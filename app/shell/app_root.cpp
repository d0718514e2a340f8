#include "app/shell/app_root.h"

#include "app/core/orvex_api.h"
#include "app/shell/desktop_shell.h"
#include "app/shell/sign_in_session.h"
#include "app/shell/update_required_screen.h"

#include <QVBoxLayout>

namespace orvex {

AppRoot::AppRoot(
    OrvexApi &api, const ShellFactory &makeShell, std::function<void()> onSettled, QWidget *parent)
    : QWidget(parent), _api(api), _onSettled(std::move(onSettled))
{
    setObjectName(QStringLiteral("app-content"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _shell = makeShell(this);
    layout->addWidget(_shell);
    connect(_shell, &DesktopShell::settled, this, &AppRoot::settle);
    // A restore that ended at once, or none at all: settled after the first frame.
    if (!_shell->signIn().restoring())
        QMetaObject::invokeMethod(this, &AppRoot::settle, Qt::QueuedConnection);
    connect(&api, &OrvexApi::changed, this, &AppRoot::apiChanged);
    apiChanged();
}

void AppRoot::apiChanged()
{
    const std::optional<QString> &required = _api.requiredClientVersion();
    if (!required || _updateRequired)
        return;
    // The shell's state goes with it; the screen stays until the process ends. The shell may be
    // in the middle of the call that met the refusal, so it goes on the next turn.
    if (_shell) {
        _shell->hide();
        _shell->deleteLater();
        _shell = nullptr;
    }
    _updateRequired = new UpdateRequiredScreen(_api.clientVersion(), *required);
    layout()->addWidget(_updateRequired);
    settle();
}

void AppRoot::settle()
{
    if (auto settled = std::exchange(_onSettled, nullptr))
        settled();
}

} // namespace orvex

#include "moc_app_root.cpp"
