/*
 * Exercises selecting and copying text across a tree of widgets inside a SelectionCopyScope, and
 * checks what reaches the system clipboard. A test stacks labels, text edits or a report in a
 * column, shows the scope, and drives it through selectAll() and copy(), simulated mouse drags or
 * key clicks. The clipboard is shared by the tests, so it starts each one with a marker text;
 * finding the marker again proves that nothing was copied. The ManualClock handed to the scope
 * lets a test step through the life of the toast without waiting.
 */
#include "app/ui/research_markdown.h"
#include "app/ui/selection_copy.h"
#include "tests/support/test_main.h"

#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QTextEdit>
#include <QVBoxLayout>

using namespace orvex;

namespace {

QLabel *selectableLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QTextEdit *readOnlyText(const QString &text)
{
    auto *edit = new QTextEdit;
    edit->setPlainText(text);
    edit->setReadOnly(true);
    return edit;
}

// The layout reparents each child to the new widget, so deleting the column deletes them too. The
// list order is the order from top to bottom, which the copied text is expected to follow.
QWidget *column(const QList<QWidget *> &children)
{
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    for (QWidget *child : children)
        layout->addWidget(child);
    return widget;
}

// A mouse selection as the user makes it: press, the selection changes, release.
void dragSelect(QTextEdit *edit, int from, int to, Qt::MouseButton button = Qt::LeftButton)
{
    // Press and release hit the same point, so the mouse itself spans no text; the range comes
    // from the cursor set in between. `to` is exclusive: 0 and 5 on "First page text" select
    // "First", and equal values leave no selection.
    QTest::mousePress(edit->viewport(), button, {}, QPoint(2, 2));
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    QTest::mouseRelease(edit->viewport(), button, {}, QPoint(2, 2));
    // Runs anything the release has queued, so that callers can read the clipboard right away.
    QCoreApplication::processEvents();
}

QString clipboard()
{
    return QGuiApplication::clipboard()->text();
}

} // namespace

class SelectionCopyTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QGuiApplication::clipboard()->setText(QStringLiteral("<before>")); }

    void selectAllAndCopyThePageInReadingOrder()
    {
        ManualClock clock;
        auto *stack = new SelectionIndexedStack;
        auto *edit = readOnlyText("First page text");
        // The " " of the SelectionBlock is what joins "1." to "item" in the expected text; the
        // other neighbours are joined by a line break.
        stack->addPage(column({selectableLabel("Title"),
            new SelectionBlock(" ", selectableLabel("1.")), selectableLabel("item"), edit}));
        stack->addPage(column({selectableLabel("Second page")}));
        SelectionCopyScope scope(column({selectableLabel("Window header"), stack}), clock);
        scope.resize(400, 600);
        scope.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scope));

        scope.selectAll();
        scope.copy();
        // "Window header" lies outside the stack and is not part of the result.
        QCOMPARE(clipboard(), QStringLiteral("Title\n1. item\nFirst page text"));

        // The page shown now is the only one selected; the hidden one is skipped.
        stack->setCurrentIndex(1);
        // The second page was hidden when selectAll() ran, so its text must not reach the
        // clipboard until selectAll() runs again.
        scope.copy();
        QCOMPARE(clipboard(), QStringLiteral("Title\n1. item\nFirst page text"));
        scope.selectAll();
        scope.copy();
        QCOMPARE(clipboard(), QStringLiteral("Second page"));

        // A mouse selection ends the select-all state: the copy key copies only it.
        stack->setCurrentIndex(0);
        dragSelect(edit, 0, 5);
        QCOMPARE(clipboard(), QStringLiteral("First"));
        // The release has already put "First" there; emptying the clipboard proves that copy()
        // writes it again.
        QGuiApplication::clipboard()->setText(QString());
        scope.copy();
        QCOMPARE(clipboard(), QStringLiteral("First"));
    }

    void copiesOnRelease()
    {
        ManualClock clock;
        // Positions 0 to 4 hold "word", 4 to 6 the two spaces, and 6 to 10 "next".
        auto *edit = readOnlyText("word  next");
        SelectionCopyScope scope(column({edit}), clock);
        scope.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scope));

        dragSelect(edit, 4, 6); // only spaces
        QCOMPARE(clipboard(), QStringLiteral("<before>"));
        QVERIFY(!scope.isToastVisible());

        // The range holds a word this time, so only the button keeps it from being copied.
        dragSelect(edit, 0, 6, Qt::RightButton);
        QCOMPARE(clipboard(), QStringLiteral("<before>"));

        dragSelect(edit, 0, 6);
        // The selection is "word" with both spaces; the copied text loses them.
        QCOMPARE(clipboard(), QStringLiteral("word"));
        QVERIFY(scope.isToastVisible());
        QCOMPARE(scope.findChild<QLabel *>("selection-copied-toast")->text(),
            QStringLiteral("Copied to clipboard"));
        // The second copy comes at 1000 ms. The toast is still there at 2000 and gone at 2600, so
        // it lasts more than 1000 and at most 1600 ms after a copy; without the restart it would
        // have ended by 1600.
        clock.advance(Millis(1000));
        dragSelect(edit, 6, 10);
        clock.advance(Millis(1000));
        QVERIFY(scope.isToastVisible()); // extended by the second copy
        clock.advance(Millis(600));
        QVERIFY(!scope.isToastVisible());

        // A click that clears the selection copies nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("<before>"));
        dragSelect(edit, 3, 3);
        QCOMPARE(clipboard(), QStringLiteral("<before>"));
    }

    void dialogKeepsThePageUntouched()
    {
        ManualClock clock;
        auto *edit = readOnlyText("Page");
        SelectionCopyScope scope(column({edit}), clock);
        scope.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scope));
        // Declared after its parent, the dialog is destroyed first; the other way round the scope
        // would delete an object on the stack.
        QDialog dialog(&scope);
        dialog.setModal(true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        scope.selectAll();
        QVERIFY(!edit->textCursor().hasSelection());
    }

    void keysActOnAFocusedField()
    {
        ManualClock clock;
        auto *field = new QLineEdit("typed text");
        auto *label = selectableLabel("Page text");
        SelectionCopyScope scope(column({label, field}), clock);
        scope.show();
        // Keyboard focus needs an active window, so the focus changes below depend on this.
        scope.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&scope));

        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(field->selectedText(), QStringLiteral("typed text"));
        QVERIFY(!label->hasSelectedText());

        // Takes the focus off the field, so that the same keys now act on the page. The field's
        // own text stays out of the copy.
        label->setFocus();
        QTest::keyClick(&scope, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&scope, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard(), QStringLiteral("Page text"));
    }

    void researchReportCopiesItsBlocks()
    {
        ManualClock clock;
        auto *report = new ResearchMarkdown(
            "First paragraph.\n\nSecond paragraph.\n\n- a\n- b", [](QString) {}, nullptr, false, {},
            clock);
        SelectionCopyScope scope(column({report}), clock);
        scope.resize(400, 400);
        scope.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scope));
        scope.selectAll();
        scope.copy();
        // Paragraphs are parted by a blank line and list items by a single line break, with "•" in
        // place of the Markdown dash.
        QCOMPARE(clipboard(), QStringLiteral("First paragraph.\n\nSecond paragraph.\n\n• a\n• b"));
    }
};

ORVEX_TEST_MAIN(SelectionCopyTest)
#include "tst_selection_copy.moc"
