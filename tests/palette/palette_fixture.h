#pragma once

#include "app/core/api_connection.h"
#include "app/core/orvex_api.h"
#include "app/palette/command_palette_dialog.h"
#include "app/shared/shell_commands.h"
#include "app/shared/ui_preferences.h"
#include "app/shell/desktop_shell.h"
#include "app/shell/sign_in_session.h"
#include "app/ui/snack_bar.h"
#include "tests/support/await.h"
#include "tests/support/sample_session.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace orvex::test {

// A shown shell over the sample backend's ordinary user, once the restore has settled and the
// client flags are in.
struct PaletteFixture {
    PaletteFixture()
    {
        shell = std::make_unique<DesktopShell>(*session.api, preferences);
        shell->resize(1240, 860);
        shell->show();
        QSignalSpy settled(shell.get(), &DesktopShell::settled);
        if (shell->signIn().restoring())
            settled.wait(10000);
        // The account as the backend describes it, with its flags: Panels and research are open
        // to it.
        const auto &accounts = sample::SampleAccounts::of(session.backend);
        session.api->connection().setUser(std::make_shared<boost::json::object>(
            *accounts.user(sample::SampleAccounts::kOrdinaryUserId)));
        await(session.api->refreshClientFlags());
    }
    ~PaletteFixture() { shell.reset(); }

    CommandPaletteDialog *palette() const
    {
        return shell->window()->findChild<CommandPaletteDialog *>("global-command-palette");
    }
    CommandPaletteDialog *open()
    {
        Q_EMIT shell->commands().openPalette();
        return palette();
    }
    // Types into a fresh palette and presses the key; waits for the chosen command to end.
    void run(const QString &text, Qt::Key key = Qt::Key_Return, Qt::KeyboardModifiers mods = {})
    {
        CommandPaletteDialog *dialog = open();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->field(), text);
        QTest::keyClick(dialog->field(), key, mods);
        QTRY_VERIFY(!shell->commands().paletteOpen() || !palette()->isVisible()
            || palette()->model().error());
        QCoreApplication::processEvents();
    }
    QString snack() const
    {
        const auto *bar = shell->findChild<SnackBar *>();
        return bar ? bar->text() : QString();
    }
    // The account without its gates: no Panels, no research.
    void withoutGates()
    {
        session.api->connection().setUser(std::make_shared<boost::json::object>(
            boost::json::object {{"id", sample::SampleAccounts::kOrdinaryUserId}}));
    }

    ManualClock clock;
    test::SampleSession session {clock};
    QTemporaryDir dir;
    UiPreferences preferences {dir.filePath("ui_preferences.json")};
    std::unique_ptr<DesktopShell> shell;
};

} // namespace orvex::test
