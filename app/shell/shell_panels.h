#pragma once

#include "app/app_export.h"

#include <QObject>

namespace orvex {

class OrvexApi;
class PanelConversationController;
class PanelsWorkspaceController;

// The Panels workspace of the signed-in account and its conversations: fresh ones for each account;
// the old one ends once its waiting tab selection is saved, when the account goes or the shell
// closes.
class ORVEX_APP_EXPORT ShellPanels : public QObject {
public:
    explicit ShellPanels(OrvexApi &api, QObject *parent = nullptr);
    ~ShellPanels() override;

    PanelsWorkspaceController &workspace() const { return *_workspace; }
    PanelConversationController &conversation() const { return *_conversation; }
    // For the next account.
    void replaceWorkspace();

private:
    static void end(PanelsWorkspaceController *workspace, bool closing);

    OrvexApi &_api;
    PanelsWorkspaceController *_workspace;
    PanelConversationController *_conversation;
};

} // namespace orvex
