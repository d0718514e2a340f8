/*
 * Drives per-symbol note controllers against a sample backend and checks which requests they send,
 * when, and what stays unsaved. A fixture ties a manual clock, a sample session and the note
 * registry together. An edit changes the controller's text at once; the save follows from
 * advancing the clock past the typing pause or from awaiting flush(). Results are read from the
 * backend's request log, the controller's state and the registry's unsaved symbols. Timers need
 * advance() while requests need the real event loop, so some tests use both.
 */
#include "app/core/api_connection.h"
#include "app/panels/thesis/thesis_note_editor.h"
#include "app/panels/thesis/thesis_notes.h"
#include "app/shared/ui_preferences.h"
#include "app/shell/desktop_shell.h"
#include "tests/support/await.h"
#include "tests/support/sample_session.h"
#include "tests/support/test_main.h"

#include <QPlainTextEdit>
#include <QTemporaryDir>

using namespace orvex;
using namespace orvex::test;

namespace {

struct NotesFixture {
    NativeNotes &notes() { return NativeNotes::forApi(*session.api); }
    std::vector<sample::SampleBackend::SeenRequest> seen(const QString &symbol = "ALPN") const
    {
        return session.backend.requestsTo(QStringLiteral("/api/v1/notes/") + symbol);
    }
    QStringList methods(const QString &symbol = "ALPN") const
    {
        // Comparing the whole list catches a surplus request as well as a missing one.
        QStringList list;
        for (const auto &request : seen(symbol))
            list.append(request.method);
        return list;
    }
    static bool until(const std::function<bool()> &condition)
    {
        // Runs the event loop for up to 5000 ms of real time; nothing here advances the manual
        // clock. A timeout gives false, so callers wrap the call in QVERIFY.
        return QTest::qWaitFor(condition, 5000);
    }
    // The stored note as the server now reads it.
    QString stored(const QString &symbol = "ALPN")
    {
        // This read goes through the same session and lands in the request log too, so a test
        // checks methods() before it calls stored().
        const boost::json::object answer = await(
            session.api->compassJson(HttpMethod::Get, QStringLiteral("/api/v1/notes/") + symbol));
        const boost::json::value &note = answer.at("note");
        return note.is_object()
            ? QString::fromStdString(std::string(note.at("content").as_string()))
            : QString();
    }
    ThesisNoteController *loaded(const QString &symbol = "ALPN")
    {
        ThesisNoteController *note = notes().forSymbol(symbol);
        await(note->load());
        return note;
    }
    void switchAccount(const char *id)
    {
        // Replaces the user without emitting the api's changed(); a test that depends on that
        // signal emits it itself.
        session.api->connection().setUser(
            std::make_shared<boost::json::object>(boost::json::object {{"id", id}}));
    }

    // Declared before the session, which is built from it: members are initialised in this order
    // and destroyed in reverse, so the clock outlives the session.
    ManualClock clock;
    SampleSession session {clock};
};

} // namespace

class ThesisNotesTest : public QObject {
    Q_OBJECT
private slots:
    void typingSavesOnlyAfterAPause()
    {
        NotesFixture f;
        ThesisNoteController *note = f.loaded(" alpn ");
        QCOMPARE(note->symbol(), QStringLiteral("ALPN"));
        // The pause counts from the last edit. Three edits with 600 ms after each make 1800 ms in
        // total and still no PUT; 50 ms more puts 650 ms after "Moat holds", and one PUT goes out
        // with the final text.
        for (const QString &text : {"M", "Mo", "Moat holds"}) {
            note->edit(text);
            f.clock.advance(Millis(600));
        }
        QCOMPARE(f.methods(), QStringList {"GET"});
        QCOMPARE(note->unsaved(), true);
        f.clock.advance(Millis(50));
        QVERIFY(f.until([&] { return !note->saving() && !note->unsaved(); }));
        QCOMPARE(f.methods(), QStringList({"GET", "PUT"}));
        QCOMPARE(f.seen().back().body, QByteArray(R"({"content":"Moat holds"})"));
        QCOMPARE(f.stored(), QStringLiteral("Moat holds"));

        // Emptied, the note is deleted rather than saved blank; a note already gone counts as
        // deleted.
        for (int round = 0; round < 2; ++round) {
            // Round two uses a different blank text, so it is still a change from what round one
            // left behind.
            note->edit(round == 0 ? QStringLiteral("  ") : QStringLiteral(" \n"));
            await(note->flush());
            QCOMPARE(f.methods().back(), QStringLiteral("DELETE"));
            QCOMPARE(note->error(), std::nullopt);
            QVERIFY(!note->unsaved());
        }
        QCOMPARE(f.stored(), QString());
    }

    void theByteLimitCountsUtf8_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("saves");
        QTest::newRow("20000 one-byte") << QString(20000, u'a') << true;
        QTest::newRow("20001 one-byte") << QString(20001, u'a') << false;
        // U+00E9 takes two bytes in UTF-8: 10000 of them are exactly 20000 bytes and fit, 10001
        // are 20002 and do not. Counting characters would wrongly let the second one through.
        QTest::newRow("10000 two-byte") << QString(10000, QChar(0x00E9)) << true;
        QTest::newRow("10001 two-byte") << QString(10001, QChar(0x00E9)) << false;
    }
    void theByteLimitCountsUtf8()
    {
        QFETCH(QString, text);
        QFETCH(bool, saves);
        NotesFixture f;
        ThesisNoteController *note = f.loaded();
        note->edit(text);
        await(note->flush());
        QCOMPARE(note->unsaved(), !saves);
        QCOMPARE(note->error(),
            saves ? std::nullopt
                  : std::optional(QStringLiteral("Note must be at most 20000 bytes (UTF-8).")));
        QCOMPARE(f.notes().unsavedSymbols(), saves ? QStringList() : QStringList {"ALPN"});
        // Text over the limit is refused before a request is made, yet it stays in the unsaved
        // list.
        QCOMPARE(f.methods().contains(QStringLiteral("PUT")), saves);
    }

    void aFailedSaveKeepsTheTextUntilRetried()
    {
        NotesFixture f;
        ThesisNoteController *note = f.loaded();
        // Injected after loaded(), so the first read succeeds and the save is what meets the
        // fault.
        f.session.backend.injectFault(
            "/api/v1/notes/ALPN", {.kind = sample::Fault::Kind::Fail, .sentence = "Try later."});
        note->edit(QStringLiteral("Buy below 40"));
        await(note->flush());
        QCOMPARE(note->error(), QStringLiteral("Try later."));
        QCOMPARE(note->text(), QStringLiteral("Buy below 40"));
        QCOMPARE(f.notes().unsavedSymbols(), QStringList {"ALPN"});
        f.session.backend.clearFaults();
        // No new edit is made: a second flush() has to resend the text kept from the failed one.
        await(note->flush());
        QCOMPARE(note->error(), std::nullopt);
        QCOMPARE(f.stored(), QStringLiteral("Buy below 40"));
    }

    // The shell names the note before a sign-out, restart or quit would drop it.
    void anUnsavedNoteReachesTheShellsQuestion()
    {
        NotesFixture f;
        QTemporaryDir folder;
        UiPreferences preferences(folder.filePath(QStringLiteral("ui.json")));
        DesktopShell shell(*f.session.api, preferences);
        ThesisNoteController *note = f.loaded();
        QVERIFY(!shell.inFlightWork().contains(QStringLiteral("Unsaved changes to your ALPN note")));
        note->edit(QStringLiteral("Not saved yet"));
        QVERIFY(shell.inFlightWork().contains(QStringLiteral("Unsaved changes to your ALPN note")));
        await(note->flush());
        QVERIFY(!shell.inFlightWork().contains(QStringLiteral("Unsaved changes to your ALPN note")));
    }

    void anAccountChangeDropsThePendingSave()
    {
        NotesFixture f;
        ThesisNoteController *note = f.loaded();
        note->edit(QStringLiteral("Mine"));
        QCOMPARE(f.notes().unsavedSymbols(), QStringList {"ALPN"});
        f.switchAccount("u-other");
        // 1000 ms is well past the 650 ms that triggered a save above, and the 50 ms of real
        // waiting gives a PUT sent by mistake time to reach the log.
        f.clock.advance(Millis(1000));
        QTest::qWait(50);
        QVERIFY(!note->current());
        QCOMPARE(f.methods(), QStringList {"GET"});
        QCOMPARE(f.notes().unsavedSymbols(), QStringList());
        QVERIFY(f.notes().forSymbol("ALPN") != note);
    }

    void aFullRegistryEvictsOnlyIdleNotes()
    {
        NotesFixture f;
        QList<ThesisNoteController *> open;
        for (int index = 0; index < NativeNotes::kCapacity; ++index)
            open.append(f.notes().forSymbol(QStringLiteral("S%1").arg(index)));
        // Every note watched: the next one is refused.
        QList<QMetaObject::Connection> watching;
        // A connection to changed() is what marks a note as watched. Even an empty slot counts,
        // and it protects a saved note from eviction.
        for (ThesisNoteController *note : open)
            watching.append(QObject::connect(note, &ThesisNoteController::changed, [] {}));
        ThesisNoteController *refused = f.notes().forSymbol("EXTRA");
        QVERIFY(!refused->current());
        QCOMPARE(refused->error(),
            QStringLiteral(
                "32 notes are open or unsaved. Save or close one, then reopen this thesis."));
        // A refused request still yields a controller, not null, but one that carries the error
        // and sends nothing when loaded.
        await(refused->load());
        QCOMPARE(f.seen("EXTRA").size(), 0u);
        // The oldest unwatched, saved note makes room.
        QObject::disconnect(watching.at(1));
        // S1 and S2 are now both free and EXTRA needs one place. S0 is older than either, but it
        // is still watched and so keeps its controller.
        QObject::disconnect(watching.at(2));
        ThesisNoteController *extra = f.notes().forSymbol("EXTRA");
        QVERIFY(extra->current());
        QVERIFY(f.notes().forSymbol("S2") != nullptr);
        QVERIFY(f.notes().forSymbol("S0") == open.at(0));
    }

    void appendAddsAfterABlankLine()
    {
        NotesFixture f;
        ThesisNoteController *note = f.notes().forSymbol("ALPN");
        const auto wanted = [] { return true; };
        await(note->append(QStringLiteral("First"), wanted));
        QCOMPARE(f.stored(), QStringLiteral("First"));
        // Blank text adds nothing, not even a separator: the next append is still joined to
        // "First" by a single blank line.
        await(note->append(QStringLiteral("  "), wanted));
        await(note->append(QStringLiteral("Second "), wanted));
        QCOMPARE(f.stored(), QStringLiteral("First\n\nSecond "));
        // The callback can call the append off, which leaves the text alone without an error. A
        // changed account is treated differently and throws, as the last check shows.
        await(note->append(QStringLiteral("Dropped"), [] { return false; }));
        QCOMPARE(note->text(), QStringLiteral("First\n\nSecond "));
        f.switchAccount("u-other");
        QVERIFY_THROWS_EXCEPTION(ApiFailure, await(note->append(QStringLiteral("x"), wanted)));
    }

    // Typing before the stored note arrives could replace it: the field waits for the read.
    void theEditorIsReadOnlyUntilTheNoteLoaded()
    {
        NotesFixture f;
        ThesisNoteController *stored = f.loaded();
        stored->edit(QStringLiteral("Stored thesis"));
        await(stored->flush());
        f.switchAccount("u-1001");
        // The user was set again just above, so the editor has to read the note afresh; the 200 ms
        // delay holds that read open while the read-only state and the loading text are checked.
        f.session.backend.injectFault(
            "/api/v1/notes/ALPN", {.kind = sample::Fault::Kind::Delay, .delayMs = 200});
        ThesisNoteEditor editor(*f.session.api, QStringLiteral("ALPN"));
        QVERIFY(editor.field()->isReadOnly());
        QCOMPARE(editor.statusText(), QStringLiteral("Loading note…"));
        QVERIFY(f.until([&] { return !editor.field()->isReadOnly(); }));
        QCOMPARE(editor.field()->toPlainText(), QStringLiteral("Stored thesis"));
        QCOMPARE(editor.statusText(), QStringLiteral("Saved"));
        f.session.backend.clearFaults();
        editor.field()->setPlainText(QStringLiteral("Stored thesis, revised"));
        QCOMPARE(editor.statusText(), QStringLiteral("Unsaved changes"));
        f.switchAccount("u-other");
        // Setting the user directly does not stand in for this signal, so it is emitted by hand
        // before the editor is asked for its note.
        emit f.session.api->changed();
        QVERIFY(editor.note() != stored);
    }
};

ORVEX_TEST_MAIN(ThesisNotesTest)
#include "tst_thesis_notes.moc"
