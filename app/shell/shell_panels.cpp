/*
 * Keeps the panels workspace and the conversation controller built on it as a pair, and ends or
 * replaces them together. In both cases the conversation is disposed before its workspace. A
 * workspace whose selection is still being flushed is handed to a coroutine that disposes it
 * later, so it can outlive this object.
 */
#include "app/shell/shell_panels.h"

#include "app/panels/panels_workspace_controller.h"
#include "app/panels/rail/panel_conversation.h"
#include "base/task_runner.h"

#include <QPointer>

namespace orvex {

namespace {

QCoro::Task<> disposeOnceFlushed(
    QCoro::Task<> flushing, QPointer<PanelsWorkspaceController> workspace)
{
    co_await std::move(flushing);
    if (!workspace)
        co_return;
    workspace->dispose();
    workspace->deleteLater();
}

} // namespace

ShellPanels::ShellPanels(OrvexApi &api, QObject *parent)
    : QObject(parent),
      _api(api),
      _workspace(new PanelsWorkspaceController(api, this)),
      _conversation(new PanelConversationController(api, *_workspace, api.clock(), this))
{
}

ShellPanels::~ShellPanels()
{
    // The conversation object is deleted as a child after this body, when the workspace may
    // already be gone, so it is disposed while the workspace still exists.
    _conversation->dispose();
    end(_workspace, true);
}

void ShellPanels::replaceWorkspace()
{
    _conversation->dispose();
    _conversation->deleteLater();
    // The new workspace is created and stored before end() runs on the old one, so workspace()
    // already returns the new one during the flush.
    end(std::exchange(_workspace, new PanelsWorkspaceController(_api, this)), false);
    _conversation = new PanelConversationController(_api, *_workspace, _api.clock(), this);
}

void ShellPanels::end(PanelsWorkspaceController *workspace, bool closing)
{
    // The user's last tab selection reaches the server before the workspace goes.
    QCoro::Task<> flushing = workspace->flushSelection();
    if (flushing.isReady()) {
        workspace->dispose();
        // While the shell lives, code that called into the account change may still hold it.
        if (closing)
            delete workspace;
        else
            workspace->deleteLater();
        return;
    }
    // Without this the QObject parent would delete the workspace in the middle of its flush when
    // the shell closes.
    workspace->setParent(nullptr);
    spawn(disposeOnceFlushed(std::move(flushing), workspace), ignoreFailure);
}

} // namespace orvex
