/*
 * Builds the search page, which opens a picked stock through the shell and takes the keyboard
 * focus on the shared focus command.
 */
#include "app/shell/desktop_shell.h"

#include "app/core/orvex_api.h"
#include "app/search/search_screen.h"
#include "app/shared/shell_commands.h"
#include "app/shared/ui_preferences.h"

#include <QLineEdit>
#include <QPointer>

namespace orvex {

QWidget *DesktopShell::makeSearchPage()
{
    QPointer<DesktopShell> self(this);
    auto *page = new SearchScreen(_api, _preferences, _api.clock(), [self](const Stock &stock) {
        if (self)
            self->openStock(stock, false);
    });
    page->setObjectName(QStringLiteral("search-%1").arg(_pageGeneration));
    QLineEdit *field = page->field();
    // The field is the connection's context, so the connection ends with it.
    connect(_commands, &ShellCommands::focusSearch, field,
        [field] { field->setFocus(Qt::ShortcutFocusReason); });
    return page;
}

} // namespace orvex
