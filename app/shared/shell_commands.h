#pragma once

#include "app/app_export.h"
#include "app/shared/deep_link_targets.h"

#include <QObject>

namespace orvex {

// What the shell's keys, links, the host and the application's lifecycle ask of parts the shell
// does not draw itself: the right rail, streaming answers, the Panels prompt, the command
// palette, the voice assistant, the Settings page's update section and the
// pages that in-app links open at a given item. The shell has already applied
// its own conditions (signed in, rail available, Panels on screen) when a signal fires; the
// part that owns the target connects to it.
class ORVEX_APP_EXPORT ShellCommands : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // While the palette dialog is open its key is left to the dialog.
    bool paletteOpen() const { return _paletteOpen; }
    void setPaletteOpen(bool open) { _paletteOpen = open; }
    // Raised each time the Settings page must bring its update section forward.
    int settingsUpdatesFocus() const { return _settingsUpdatesFocus; }
    void raiseSettingsUpdatesFocus()
    {
        Q_EMIT settingsUpdatesFocusChanged(++_settingsUpdatesFocus);
    }
    // Sends a link to an item of a page to whoever shows it, once the page is showing.
    void deliver(const DeepLinkTarget &target)
    {
        if (const auto *research = std::get_if<OrvexResearchTarget>(&target))
            Q_EMIT openResearch(*research);
        else if (const auto *checklists = std::get_if<ChecklistsTarget>(&target)) {
            if (checklists->runId)
                Q_EMIT openChecklistRun(*checklists->runId);
            else if (checklists->symbol)
                Q_EMIT startChecklist(*checklists->symbol);
        } else if (const auto *wire = std::get_if<OrvexWireTarget>(&target))
            Q_EMIT openWireArticle(wire->id);
    }

Q_SIGNALS:
    void toggleInspector();
    void toggleInspectorExpanded();
    // Stop the answer that is streaming: Compass first unless it is in the Panels scope.
    void stopAnswer();
    // "Ask about SYM" on a stock page: the rail opens on that ticker's conversation.
    void askAbout(const QString &symbol);
    // Focus the Panels prompt; the rail collapses first when it fills the window.
    void focusPrompt();
    // Save the selected panel as a memo; the Panels page is on screen.
    void exportPanelMemo();
    void openPalette();
    void startVoice();
    // The application became active again: refresh counts, flags and the monitor.
    void appResumed();
    // The application left the foreground: release every held push-to-talk key.
    void appInactive();
    void settingsUpdatesFocusChanged(int serial);
    // In-app links, sent once the page they open is showing.
    void openResearch(const orvex::OrvexResearchTarget &target);
    void openChecklistRun(const QString &runId);
    void startChecklist(const QString &symbol);
    void openWireArticle(qint64 id);
    // A single article for the news page's direct reader, once per request number; the page
    // answers newsArticleClosed when the reader is closed.
    void openNewsArticle(
        const QString &link, const QString &title, const QString &source, int requestNumber);
    void newsArticleClosed();
    // The Mini Favorites panel, as from the menu command.
    void openMiniFavorites();
    // The backend refused the account its admin console: Admin leaves the sidebar.
    void adminRefused();

private:
    bool _paletteOpen = false;
    int _settingsUpdatesFocus = 0;
};

} // namespace orvex
