/*
 * Checks two layers of opening a source address: the pure filter safeChecklistUrl, and
 * openOrvexResearchSourceUrl, which may ask the user first. The opening test runs the real
 * confirmation dialog in a visible window, while a timer-driven helper clicks its buttons. A
 * replaced launcher records addresses instead of starting a browser, and the preferences live in a
 * temporary folder. A row therefore compares three results: whether the dialog appeared, what was
 * launched, and whether the "don't ask again" choice is stored afterwards.
 */
#include "app/core/external_opener.h"
#include "app/research/evidence/orvex_research_source_opener.h"
#include "app/shared/safe_checklist_url.h"
#include "app/shared/ui_preferences.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace orvex;

namespace {

enum class SourceDialogAnswer { none, cancel, open, openAndRemember };

QWidget *sourceDialog(QWidget &window)
{
    return window.findChild<QWidget *>(QStringLiteral("external-url-dialog"));
}

// Answers the confirmation once it shows; `seen` tells whether it showed at all.
void answerSourceDialog(QWidget &window, SourceDialogAnswer answer, bool &seen)
{
    QWidget *dialog = sourceDialog(window);
    if (dialog == nullptr) {
        // The dialog appears only after the opener has started, so the first call normally finds
        // nothing and looks again every 5 ms from the event loop. The window is the timer's
        // context object, so destroying it cancels a pending look.
        QTimer::singleShot(
            5, &window, [&window, answer, &seen] { answerSourceDialog(window, answer, seen); });
        return;
    }
    seen = true;
    // The box is ticked before the confirm button is clicked, because that click gives the final
    // answer and the choice has to be in place by then.
    if (answer == SourceDialogAnswer::openAndRemember)
        dialog->findChild<QAbstractButton *>(QStringLiteral("dont-ask-again-checkbox"))->click();
    // Anything but cancel confirms, including none, so a caller that expects no dialog must not
    // start this helper at all.
    const bool open = answer != SourceDialogAnswer::cancel;
    const QString button = open ? QStringLiteral("confirmation-confirm-btn")
                                : QStringLiteral("confirmation-cancel-btn");
    dialog->findChild<QAbstractButton *>(button)->click();
}

} // namespace

class ResearchSourceOpenerTest : public QObject {
    Q_OBJECT

private slots:
    void safeAddresses_data();
    void safeAddresses();
    void opening_data();
    void opening();
};

// Accepted rows come back trimmed but otherwise unchanged, query and fragment included. The
// refused rows fail for different reasons: a scheme other than http or https, a missing host, or
// user information.
void ResearchSourceOpenerTest::safeAddresses_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("expected"); // empty for nothing
    QTest::newRow("https with path") << "https://example.com/a?b=1#c"
                                     << "https://example.com/a?b=1#c";
    QTest::newRow("spaces trimmed") << "  http://example.com/x  "
                                    << "http://example.com/x";
    QTest::newRow("mailto has no authority") << "mailto:ir@example.com"
                                             << "";
    QTest::newRow("ftp") << "ftp://example.com/file"
                         << "";
    QTest::newRow("file") << "file:///etc/passwd"
                          << "";
    QTest::newRow("javascript") << "javascript:alert(1)"
                                << "";
    QTest::newRow("user information") << "https://user:pw@example.com/"
                                      << "";
    // The user name is empty here, yet the "@" alone is enough for a refusal, so testing for a
    // non-empty user name would not cover this row.
    QTest::newRow("empty user before @") << "https://@example.com/"
                                         << "";
    QTest::newRow("no scheme") << "example.com/x"
                               << "";
    QTest::newRow("no host") << "https:///path"
                             << "";
    QTest::newRow("blank") << "   "
                           << "";
}

void ResearchSourceOpenerTest::safeAddresses()
{
    QFETCH(QString, raw);
    QFETCH(QString, expected);
    // A missing result and an empty string compare as equal here, which lets the table write a
    // refusal as an empty expected value.
    QCOMPARE(safeChecklistUrl(raw).value_or(QString()), expected);
}

void ResearchSourceOpenerTest::opening_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("storedChoice");
    QTest::addColumn<SourceDialogAnswer>("answer");
    QTest::addColumn<bool>("dialogShown");
    QTest::addColumn<QString>("opened"); // empty for nothing
    QTest::addColumn<bool>("storedAfter");
    const QString web = QStringLiteral("https://example.com/filing");
    QTest::newRow("stored choice opens at once")
        << web << true << SourceDialogAnswer::none << false << web << true;
    QTest::newRow("cancel opens and stores nothing")
        << web << false << SourceDialogAnswer::cancel << true << "" << false;
    QTest::newRow("open without remembering")
        << web << false << SourceDialogAnswer::open << true << web << false;
    QTest::newRow("open and remember")
        << web << false << SourceDialogAnswer::openAndRemember << true << web << true;
    // The stored choice skips the question, not the address check: nothing is launched, and the
    // choice itself stays stored.
    QTest::newRow("mailto refused")
        << "mailto:ir@example.com" << true << SourceDialogAnswer::none << false << "" << true;
    // Without a stored choice a dialog would normally appear, so expecting none shows that the
    // address is refused before the user is asked.
    QTest::newRow("file refused even when asked")
        << "file:///etc/passwd" << false << SourceDialogAnswer::none << false << "" << false;
}

void ResearchSourceOpenerTest::opening()
{
    QFETCH(QString, address);
    QFETCH(bool, storedChoice);
    QFETCH(SourceDialogAnswer, answer);
    QFETCH(bool, dialogShown);
    QFETCH(QString, opened);
    QFETCH(bool, storedAfter);

    QStringList launched;
    // The launcher only notes its target and returns a finished task. The inner lambda captures
    // nothing, so its coroutine does not depend on the temporary lambda object.
    const auto previous = ExternalOpener::setLauncher([&launched](QString target) {
        launched << target;
        return []() -> QCoro::Task<> { co_return; }();
    });
    // QCOMPARE and QVERIFY return early on failure, so the launcher is put back by a scope guard.
    // The guard is declared after `launched` and thus runs first, before the list that the
    // launcher refers to is destroyed.
    const auto restore = qScopeGuard([&] { ExternalOpener::setLauncher(previous); });
    QTemporaryDir dir;
    UiPreferences preferences {dir.filePath(QStringLiteral("ui_preferences.json"))};
    if (storedChoice)
        preferences.setDontAskAgainExternalUrl();
    QWidget window;
    window.resize(800, 600);
    window.show();

    bool seen = false;
    // Started before the await below, which keeps this function busy until the opener finishes;
    // the clicks then come from the timer.
    if (answer != SourceDialogAnswer::none)
        answerSourceDialog(window, answer, seen);
    test::await(openOrvexResearchSourceUrl(&window, preferences, address));
    QCOMPARE(seen, dialogShown);
    // A closed dialog may still exist as a child of the window, so a hidden one is accepted as
    // well as none.
    QVERIFY(sourceDialog(window) == nullptr || !sourceDialog(window)->isVisible());
    // The launch may come slightly after the awaited task ends, hence the retrying comparison.
    // Comparing whole lists also catches an address launched twice.
    QTRY_COMPARE(launched, opened.isEmpty() ? QStringList() : QStringList {opened});
    QCOMPARE(preferences.getDontAskAgainExternalUrl(), storedAfter);
}

ORVEX_TEST_MAIN(ResearchSourceOpenerTest)
#include "tst_research_source_opener.moc"
