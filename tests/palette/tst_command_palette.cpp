/*
 * Drives the palette's key handling and messages, first on a bare CommandPaletteModel and then
 * through the dialog in a shown window. Fixture supplies canned rows whose actions return their
 * own names, so a test learns which row, question or change was chosen from the name that comes
 * back. The model tests set the text before sending keys and then read the outcome from the model
 * and the fixture. The window tests type into the dialog's field and listen to the overlay or to
 * the dialog's own model.
 */
#include "app/palette/command_palette_dialog.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/styled_text.h"
#include "tests/support/await.h"
#include "tests/support/test_main.h"

#include <QKeySequence>
#include <QLineEdit>

using namespace orvex;

namespace {

// A palette over three commands and one unavailable row; it records what it closed with.
struct Fixture {
    Fixture()
    {
        CommandPaletteOptions options;
        // Titles match by substring in any case, and only for plain text; "$" and "#" inputs get
        // an empty list. The text "new" therefore yields New Screen and New Compare, in that
        // order.
        options.results = [this](const PaletteInput &input) {
            QList<PaletteResult> rows;
            if (input.kind != PaletteInputKind::text)
                return rows;
            for (const QString title : {"New Screen", "New Compare", "Show alerts"}) {
                if (title.toLower().contains(input.query.toLower()))
                    rows.append({title, title, true, {}, {}, action(title)});
            }
            // Added for an empty query only, which makes it the fourth row and so the one that
            // cmd+4 picks. The fifth field is the text shown instead of running the action.
            if (input.query.isEmpty())
                rows.append({"locked", "Locked", true, {}, QString("Not for you."), action("x")});
            return rows;
        };
        options.onAsk = [this](const QString &text) { return action("ask:" + text); };
        options.onChange = [this](const QString &text) { return action("change:" + text); };
        options.askTargetLabel = "General";
        model = std::make_unique<CommandPaletteModel>(options);
        QObject::connect(
            model.get(), &CommandPaletteModel::closed, [this](const PaletteAction &chosen) {
                // An empty action means the palette closed without a choice, so closed turns true
                // while ran stays empty. A chosen action is awaited inside the handler, so ran is
                // filled before the signal returns.
                closed = true;
                if (chosen)
                    ran = test::await(chosen());
            });
    }
    PaletteAction action(const QString &name)
    {
        // The name lives in the closure, not in the coroutine's frame, so the action must outlive
        // the task it returns. Awaiting chosen() while chosen is still in scope meets this.
        return [name]() -> QCoro::Task<std::optional<QString>> { co_return name; };
    }
    // The palette over the same commands, opened as the shell opens it in a shown window.
    ModalOverlay *openInWindow()
    {
        window.resize(900, 700);
        window.show();
        // Only the options are handed over, so closed and ran, which follow the fixture's model,
        // don't record what this palette does.
        return openCommandPalette(&window, model->options());
    }
    CommandPaletteDialog *dialog()
    {
        return window.findChild<CommandPaletteDialog *>("global-command-palette");
    }

    QWidget window;
    std::unique_ptr<CommandPaletteModel> model;
    bool closed = false;
    std::optional<QString> ran;
};

} // namespace

class CommandPaletteTest : public QObject {
    Q_OBJECT
private slots:
    void keys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("ran");
        QTest::addColumn<QString>("error");
        QTest::newRow("enter runs the first row of an empty query")
            << "" << QStringList {"enter"} << "New Screen"
            << "";
        // Two rows match "new", but neither is highlighted or has exactly that title, so Enter
        // asks the question.
        QTest::newRow("enter asks without a default") << "new" << QStringList {"enter"} << "ask:new"
                                                      << "";
        QTest::newRow("down once makes the first row the default")
            << "new" << QStringList {"down", "enter"} << "New Screen"
            << "";
        QTest::newRow("up from no default takes the last row")
            << "new" << QStringList {"up", "enter"} << "New Compare"
            << "";
        // The highlight goes from none to row 0, then row 1, then back to row 0.
        QTest::newRow("down wraps at the end")
            << "new" << QStringList {"down", "down", "down", "enter"} << "New Screen"
            << "";
        QTest::newRow("exact command title is the default")
            << "new COMPARE" << QStringList {"enter"} << "New Compare"
            << "";
        QTest::newRow("cmd+2 chooses the second row unhighlighted")
            << "" << QStringList {"cmd+2"} << "New Compare"
            << "";
        QTest::newRow("cmd+4 on an unavailable row shows its text")
            << "" << QStringList {"cmd+4"} << ""
            << "Not for you.";
        QTest::newRow("cmd+enter sends a change")
            << "make it red" << QStringList {"cmd+enter"} << "change:make it red"
            << "";
        // Ctrl+Enter looks at the kind of input first: "$" makes this a ticker, so onChange is not
        // called.
        QTest::newRow("cmd+enter needs plain text") << "$AAPL" << QStringList {"cmd+enter"} << ""
                                                    << "Type a panel change in plain text.";
        QTest::newRow("no matching panels") << "#growth" << QStringList {"enter"} << ""
                                            << "No matching panels. Check the panel name.";
        // With no rows there is nothing to highlight, and Enter still falls through to the
        // question.
        QTest::newRow("down without rows does nothing")
            << "zzz" << QStringList {"down", "enter"} << "ask:zzz"
            << "";
    }
    void keys()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, keys);
        QFETCH(QString, error);
        Fixture f;
        f.model->setText(text);
        for (const QString &key : keys) {
            const bool cmd = key.startsWith("cmd+");
            const QString name = cmd ? key.mid(4) : key;
            static const QHash<QString, PaletteKey> named {{"enter", PaletteKey::enter},
                {"up", PaletteKey::up}, {"down", PaletteKey::down}, {"2", PaletteKey::digit2},
                {"4", PaletteKey::digit4}};
            // A name that is absent from the hash yields a value-initialized PaletteKey without
            // any failure, so a new key name in the table needs an entry above.
            f.model->key(named.value(name), cmd);
        }
        // An empty "ran" column stands for no action at all.
        QTEST(f.ran.value_or(QString()), "ran");
        QCOMPARE(f.model->error().value_or(QString()), error);
        // The palette closes exactly when an action ran; an error keeps it open.
        QCOMPARE(f.closed, f.ran.has_value());
    }

    void changeUnavailableStaysOpen()
    {
        CommandPaletteOptions options;
        options.results = [](const PaletteInput &) { return QList<PaletteResult> {}; };
        // No onChange is set here, so this message is what Ctrl+Enter reports.
        options.changeUnavailableMessage = "Change this panel is available only on Panels.";
        CommandPaletteModel model(options);
        model.setText("make it red");
        model.key(PaletteKey::enter, true);
        QVERIFY(!model.isClosed());
        QCOMPARE(*model.error(), "Change this panel is available only on Panels.");
        // A new text clears the error and the highlight.
        model.setText("make it blue");
        QVERIFY(!model.error());
        QCOMPARE(model.selected(), 0);
    }

    // Through the widget: keys reach the model from the field, Ctrl+K closes with nothing, and a
    // keystroke keeps the widgets of the rows that stay.
    void theDialogHandsKeysOnAndKeepsRows()
    {
        Fixture f;
        bool dismissed = false;
        ModalOverlay *overlay = f.openInWindow();
        QObject::connect(overlay, &ModalOverlay::finished,
            [&dismissed](int answer) { dismissed = answer == ModalOverlay::dismissed; });
        auto *dialog = f.dialog();
        QVERIFY(dialog);
        // Row widgets are named after the row id, which in this fixture equals the title.
        auto *screen = dialog->findChild<QWidget *>("palette-item-New Screen");
        QVERIFY(screen);
        QTest::keyClicks(dialog->field(), "new");
        // Comparing pointers proves that the row's widget was kept; a rebuilt row with the same
        // name would fail.
        QCOMPARE(dialog->findChild<QWidget *>("palette-item-New Screen"), screen);
        QTRY_VERIFY(!dialog->findChild<QWidget *>("palette-item-locked"));
        // Without Ctrl a digit is ordinary text and must not choose the second row.
        QTest::keyClick(dialog->field(), Qt::Key_2, Qt::NoModifier);
        QCOMPARE(dialog->field()->text(), "new2");
        QTest::keyClick(dialog->field(), Qt::Key_K, Qt::ControlModifier);
        QVERIFY(dismissed);
    }

    // The footer names the chord this platform writes, and that chord sends the change.
    void theChangeHintNamesTheKeyThatSendsTheChange()
    {
        Fixture f;
        f.openInWindow();
        auto *dialog = f.dialog();
        // Label and key press both come from this one chord, so the hint can't drift from the key
        // that works. Qt maps ControlModifier to Command on macOS.
        const QKeyCombination chord(Qt::ControlModifier, Qt::Key_Enter);
        const QString label = QKeySequence(chord).toString(QKeySequence::NativeText);
        QCOMPARE(dialog->findChild<StyledText *>("command-palette-change-hint")->text(),
            label + " Change this panel");
        QTest::keyClicks(dialog->field(), "make it red");
        bool changed = false;
        // Listens to the dialog's own model, and connects before the key press because the choice
        // is signalled during it.
        QObject::connect(&dialog->model(), &CommandPaletteModel::closed,
            [&changed](const PaletteAction &chosen) {
                changed = chosen && test::await(chosen()) == QString("change:make it red");
            });
        QTest::keyClick(dialog->field(), chord.key(), chord.keyboardModifiers());
        QVERIFY(changed);
    }
};

ORVEX_TEST_MAIN(CommandPaletteTest)
#include "tst_command_palette.moc"
