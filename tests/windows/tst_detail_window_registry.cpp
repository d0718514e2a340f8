/*
 * Checks the rules of the detail window list without engines or widgets: which window an open
 * reuses, which windows follow a stock, how locks move, and what survives being saved and read
 * back. Tests build a registry with predictable ids, call it directly and compare the whole list
 * as short text lines through outline. The rule behind many of them is that a card kind has at
 * most one unlocked window, the follower; opening, unlocking and restoring each have to keep it.
 * The data-driven tests feed JSON text to the readers and show what is dropped, repaired or
 * refused.
 */
#include "app/windows/detail_window_registry.h"
#include "tests/support/test_main.h"

#include <boost/json.hpp>

using namespace orvex;

namespace {

Stock stock(
    const QString &symbol, const QString &name = {}, std::optional<QString> image = std::nullopt)
{
    return Stock(Stock::Fields {.symbol = symbol, .name = name, .imageUrl = image});
}

// Identifiers "w1", "w2" … in the order they are made.
DetailWindowRegistry registry()
{
    // The counter lives inside the lambda, so each registry starts again at w1. Reusing a window
    // takes no number, which is why the ids in the tests have no gaps.
    return DetailWindowRegistry([next = 0]() mutable { return QStringLiteral("w%1").arg(++next); });
}

// One line per window: id, card, ticker and the lock as "L" or "F".
QStringList outline(const DetailWindowRegistry &windows)
{
    QStringList lines;
    for (const DetailWindowSpec &spec : windows.windows())
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(spec.id(), detailCardKindId(spec.card()), spec.ticker(),
                         spec.locked() ? "L" : "F");
    return lines;
}

} // namespace

class DetailWindowRegistryTest : public QObject {
    Q_OBJECT
private slots:
    void kindsReadOnlyTheirExactId_data()
    {
        // The column holds JSON text, so a string id carries its own quotes and 3 is a number. An
        // empty kind means the id is refused: case, underscore and spaces must match exactly.
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("kind");
        QTest::newRow("financial history") << R"("financial_history")"
                                           << "financial_history";
        QTest::newRow("market pulse") << R"("marketpulse")"
                                      << "marketpulse";
        QTest::newRow("upper case") << R"("Financial_History")"
                                    << "";
        QTest::newRow("no underscore") << R"("financialhistory")"
                                       << "";
        QTest::newRow("padded") << R"(" chart")"
                                << "";
        QTest::newRow("not a string") << "3"
                                      << "";
    }
    void kindsReadOnlyTheirExactId()
    {
        QFETCH(QString, json);
        QFETCH(QString, kind);
        const auto read = detailCardKindFromId(boost::json::parse(json.toStdString()));
        // A refused id becomes a null QString, which compares equal to the empty text in the rows.
        QCOMPARE(read ? detailCardKindId(*read) : QString(), kind);
    }

    void specJsonRoundTrips()
    {
        // Each optional part is filled in, and y is fractional, so a field lost or rounded on the
        // way would break the equality below.
        const DetailWindowSpec full("w1", DetailCardKind::chart, "KSTL", "Kestrel",
            "https://l/k.png", true, DetailWindowFrame {10, 20.5, 900, 720}, 2);
        const boost::json::object json = full.toJson();
        // A Boost.JSON object iterates in the order of insertion here, so this pins the order of
        // the keys as well as their names. The keys from title onwards are worked out from the
        // card kind rather than held as settings of the window.
        QStringList keys;
        for (const auto &entry : json)
            keys << QString::fromStdString(std::string(entry.key()));
        QCOMPARE(keys,
            QStringList({"id", "card", "ticker", "name", "image", "locked", "frame", "display",
                "title", "min_width", "min_height", "default_width", "default_height"}));
        QCOMPARE(json.at("title").as_string(), "Price History");
        QCOMPARE(json.at("min_width").as_double(), 640.0);
        QCOMPARE(DetailWindowSpec::fromJson(json), std::optional(full));

        const boost::json::object bare
            = DetailWindowSpec("w2", DetailCardKind::scores, "X").toJson();
        // Missing values are left out of the object instead of being written as null.
        QVERIFY(!bare.contains("image") && !bare.contains("frame") && !bare.contains("display"));
        QCOMPARE(bare.at("min_height").as_double(), 320.0);
        QCOMPARE(bare.at("default_height").as_double(), 720.0);
        // Sizes must be written as doubles even when whole, since a reader using as_double would
        // throw on an integer.
        QVERIFY(bare.at("default_width").is_double());
    }

    void specsReadLeniently_data()
    {
        QTest::addColumn<QString>("json");
        // "" when nothing parses; else ticker|locked|frame|display|name|image.
        QTest::addColumn<QString>("read");
        QTest::newRow("trimmed upper-cased ticker")
            << R"({"id":"a","card":"chart","ticker":"  kstl ","locked":true})"
            << "KSTL|1|-|-||-";
        // This row and the next mark the limit: 24 characters is the longest ticker accepted, and
        // 25 makes the whole spec unreadable.
        QTest::newRow("25 characters")
            << R"({"id":"a","card":"chart","ticker":"ABCDEFGHIJKLMNOPQRSTUVWXY"})"
            << "";
        QTest::newRow("24 characters")
            << R"({"id":"a","card":"chart","ticker":"ABCDEFGHIJKLMNOPQRSTUVWX"})"
            << "ABCDEFGHIJKLMNOPQRSTUVWX|0|-|-||-";
        QTest::newRow("blank ticker") << R"({"id":"a","card":"chart","ticker":"  "})"
                                      << "";
        QTest::newRow("no id") << R"({"card":"chart","ticker":"A"})"
                               << "";
        QTest::newRow("empty id") << R"({"id":"","card":"chart","ticker":"A"})"
                                  << "";
        QTest::newRow("unknown card") << R"({"id":"a","card":"Chart","ticker":"A"})"
                                      << "";
        // An empty ticker, which refuses a stock card, is normal for a market-wide one; whatever
        // ticker or lock was sent is ignored.
        QTest::newRow("market-wide drops ticker and lock")
            << R"({"id":"a","card":"marketpulse","ticker":"KSTL","locked":true})"
            << "|0|-|-||-";
        QTest::newRow("lock only when true")
            << R"({"id":"a","card":"chart","ticker":"A","locked":"true"})"
            << "A|0|-|-||-";
        QTest::newRow("integer frame")
            << R"({"id":"a","card":"chart","ticker":"A","frame":{"x":1,"y":2,"width":3,"height":4},"display":1})"
            << "A|0|1,2,3,4|1||-";
        // A frame with a missing, non-numeric or non-positive size loses just the frame. The
        // window itself is still read, so a bad position does not cost the user the window.
        QTest::newRow("zero width frame")
            << R"({"id":"a","card":"chart","ticker":"A","frame":{"x":1,"y":2,"width":0,"height":4}})"
            << "A|0|-|-||-";
        QTest::newRow("negative height")
            << R"({"id":"a","card":"chart","ticker":"A","frame":{"x":1,"y":2,"width":3,"height":-4}})"
            << "A|0|-|-||-";
        QTest::newRow("frame key missing")
            << R"({"id":"a","card":"chart","ticker":"A","frame":{"x":1,"y":2,"width":3}})"
            << "A|0|-|-||-";
        QTest::newRow("frame text value")
            << R"({"id":"a","card":"chart","ticker":"A","frame":{"x":"1","y":2,"width":3,"height":4}})"
            << "A|0|-|-||-";
        // The display must be a JSON integer, so 2.0 is dropped, whereas frame values may be
        // integers or doubles.
        QTest::newRow("display not integer")
            << R"({"id":"a","card":"chart","ticker":"A","display":2.0})"
            << "A|0|-|-||-";
        // Reading keeps the spaces around a name, unlike open, which trims the name of the stock
        // it is given.
        QTest::newRow("name as sent, empty image dropped")
            << R"({"id":"a","card":"chart","ticker":"A","name":" Kestrel ","image":""})"
            << "A|0|-|-| Kestrel |-";
        QTest::newRow("not an object") << R"(["a"])"
                                       << "";
    }
    void specsReadLeniently()
    {
        QFETCH(QString, json);
        QFETCH(QString, read);
        const auto spec = DetailWindowSpec::fromJson(boost::json::parse(json.toStdString()));
        // Stays empty when no spec was read, which is what the refused rows expect.
        QString shown;
        if (spec) {
            const auto frame = spec->frame();
            // For the integer frame row this gives "A|0|1,2,3,4|1||-": ticker A, unlocked, the
            // frame, display 1, an empty name and no image.
            shown = QStringList({spec->ticker(), spec->locked() ? "1" : "0",
                                    frame ? QStringLiteral("%1,%2,%3,%4")
                                                .arg(frame->x)
                                                .arg(frame->y)
                                                .arg(frame->width)
                                                .arg(frame->height)
                                          : "-",
                                    spec->display() ? QString::number(*spec->display()) : "-",
                                    spec->name(), spec->image().value_or("-")})
                        .join('|');
        }
        QCOMPARE(shown, read);
    }

    void openReusesFollowersAndLockedWindows()
    {
        DetailWindowRegistry windows = registry();
        // The leading space and lower case of the symbol, and the spaces around the name, are
        // removed on opening.
        QVERIFY(windows.open(DetailCardKind::chart, stock(" kstl", " Kestrel ")).created);
        QCOMPARE(windows.windows().front().name(), "Kestrel");
        // The follower is re-pointed, even at another company.
        const DetailWindowOpening reused = windows.open(DetailCardKind::chart, stock("ORBT"));
        QVERIFY(!reused.created);
        QCOMPARE(outline(windows), QStringList({"w1 chart ORBT F"}));
        // The window is locked at ORBT, so the kind has no follower left for the opens that
        // follow.
        QCOMPARE(windows.setLocked("w1", true, std::nullopt).size(), 1);
        // No follower: the window locked to the same company comes back unchanged.
        QCOMPARE(windows.open(DetailCardKind::chart, stock("orbt")).spec.id(), "w1");
        // Locked to another company: a new follower.
        QVERIFY(windows.open(DetailCardKind::chart, stock("KSTL")).created);
        // Followers are kept per card kind, so the chart follower at KSTL is not reused for
        // another card showing the same stock.
        QVERIFY(windows.open(DetailCardKind::orvexVal, stock("KSTL")).created);
        QCOMPARE(outline(windows),
            QStringList({"w1 chart ORBT L", "w2 chart KSTL F", "w3 orvexval KSTL F"}));

        QVERIFY(windows.openMarket(DetailCardKind::marketPulse).created);
        // A market-wide kind has one window at most, and opening it again returns that one.
        const DetailWindowOpening again = windows.openMarket(DetailCardKind::marketPulse);
        QVERIFY(!again.created);
        QCOMPARE(again.spec.id(), "w4");
        QCOMPARE(again.spec.followLabel(), "Market-wide");
    }

    void followMovesOnlyFollowers()
    {
        DetailWindowRegistry windows = registry();
        windows.open(DetailCardKind::chart, stock("KSTL"));
        windows.open(DetailCardKind::moat, stock("KSTL"));
        windows.setLocked("w2", true, std::nullopt);
        windows.openMarket(DetailCardKind::equityHeatmap);

        // A blank symbol is no stock, so no follower is moved.
        QVERIFY(windows.follow(stock("  ")).isEmpty());
        const QList<DetailWindowSpec> changed
            = windows.follow(stock("orbt", "Orbit", QStringLiteral("https://l/o.png")));
        // Of the three windows just w1 changes: w2 is locked and w3 is market-wide.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.front().image(), std::optional<QString>("https://l/o.png"));
        // The same symbol, name and image change nothing, so the list of windows to notify is
        // empty. A difference in the image alone does count, as the last check shows.
        QVERIFY(
            windows.follow(stock("ORBT", "Orbit", QStringLiteral("https://l/o.png"))).isEmpty());
        QCOMPARE(outline(windows),
            QStringList({"w1 chart ORBT F", "w2 moat KSTL L", "w3 equityheatmap  F"}));
        // A stock without a logo drops the old one.
        QCOMPARE(windows.follow(stock("ORBT", "Orbit")).front().image(), std::nullopt);
    }

    void lockingAndUnlocking()
    {
        DetailWindowRegistry windows = registry();
        windows.open(DetailCardKind::chart, stock("KSTL"));
        windows.setLocked("w1", true, std::nullopt);
        windows.open(DetailCardKind::chart, stock("ORBT"));
        // Locking w1 left the kind without a follower, so the second open made w2.
        QCOMPARE(outline(windows), QStringList({"w1 chart KSTL L", "w2 chart ORBT F"}));

        // Unlocking points the window at the page stock and locks the previous follower.
        const QList<DetailWindowSpec> changed = windows.setLocked("w1", false, stock("nova"));
        // The unlocked window comes first and the one locked in its place second. w1 goes from
        // KSTL locked to NOVA following, and w2 keeps ORBT but becomes locked, so there is still
        // one follower.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.at(0).id(), "w1");
        QCOMPARE(changed.at(1).id(), "w2");
        QCOMPARE(outline(windows), QStringList({"w1 chart NOVA F", "w2 chart ORBT L"}));
        QCOMPARE(changed.at(1).followLabel(), "Locked to ORBT");

        // Already unlocked: itself, unchanged, and nothing else locked.
        QCOMPARE(windows.setLocked("w1", false, stock("ZED")), QList({windows.windows().front()}));
        QCOMPARE(outline(windows), QStringList({"w1 chart NOVA F", "w2 chart ORBT L"}));

        windows.openMarket(DetailCardKind::marketPulse);
        // Market-wide windows cannot be locked. They and unknown ids give an empty list, unlike a
        // window already in the wanted state, which is returned unchanged.
        QVERIFY(windows.setLocked("w3", true, std::nullopt).isEmpty());
        QVERIFY(windows.setLocked("nope", true, std::nullopt).isEmpty());
    }

    void framesAndClosing()
    {
        DetailWindowRegistry windows = registry();
        windows.open(DetailCardKind::chart, stock("KSTL"));
        const DetailWindowFrame frame {1, 2, 640, 480};
        QCOMPARE(windows.setFrame("w1", frame, 3)->display(), std::optional<qint64>(3));
        // A frame reported without a display clears the earlier value 3 instead of keeping it.
        const auto moved = windows.setFrame("w1", frame, std::nullopt);
        QCOMPARE(moved->frame(), std::optional(frame));
        QCOMPARE(moved->display(), std::nullopt);
        // An unknown id gives no spec from setFrame and false from close, and the list stays as it
        // is.
        QVERIFY(!windows.setFrame("w9", frame, 1));
        QVERIFY(!windows.close("w9"));
        QVERIFY(windows.close("w1"));
        QVERIFY(windows.windows().isEmpty());
    }

    void restoreCleansTheSavedList_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QStringList>("restored");
        QTest::newRow("not a list") << R"({"id":"a"})" << QStringList();
        // The extra follower is locked at its own ticker rather than dropped, so no saved stock
        // window is lost to the rule of one follower.
        QTest::newRow("second follower of a kind is locked")
            << R"([{"id":"a","card":"chart","ticker":"KSTL"},{"id":"b","card":"chart","ticker":"ORBT"}])"
            << QStringList({"a chart KSTL F", "b chart ORBT L"});
        // Market-wide windows cannot be locked apart from each other, so the second of a kind is
        // dropped.
        QTest::newRow("one market window per kind")
            << R"([{"id":"a","card":"marketpulse"},{"id":"b","card":"marketpulse"}])"
            << QStringList({"a marketpulse  F"});
        // The first use of an id wins, even when the repeat is for another card. The number 7 is
        // no object, and "c" has an empty ticker.
        QTest::newRow("repeated id and unusable elements skipped")
            << R"([{"id":"a","card":"chart","ticker":"KSTL"},{"id":"a","card":"moat","ticker":"KSTL"},7,{"id":"c","card":"moat","ticker":""}])"
            << QStringList({"a chart KSTL F"});
    }
    void restoreCleansTheSavedList()
    {
        QFETCH(QString, saved);
        QFETCH(QStringList, restored);
        DetailWindowRegistry windows = registry();
        // Opened first to show that restore replaces the list instead of adding to it, even when
        // the saved value is not a list.
        windows.open(DetailCardKind::chart, stock("OLD"));
        windows.restore(boost::json::parse(saved.toStdString()));
        QCOMPARE(outline(windows), restored);
    }

    void restoreKeepsSixteenWindows()
    {
        boost::json::array saved;
        // Every spec is locked, so the rule of one follower per kind changes none of them, and the
        // result can be compared with the input as it is.
        for (int i = 0; i < 20; ++i)
            saved.push_back(DetailWindowSpec(QStringLiteral("s%1").arg(i), DetailCardKind::quality,
                QStringLiteral("T%1").arg(i), {}, std::nullopt, true)
                                .toJson());
        DetailWindowRegistry windows = registry();
        windows.restore(saved);
        QCOMPARE(windows.windows().size(), 16);
        QCOMPARE(windows.windows().back().id(), "s15");
        // Compares complete JSON, so the first sixteen, s0 to s15, must come back in order and
        // with no field altered.
        QCOMPARE(windows.toJson(), boost::json::array(saved.begin(), saved.begin() + 16));
    }

    void defaultIdsAreUnique()
    {
        // The clock stands still at 1,700,000,000,000 milliseconds, and the id starts with that
        // time in microseconds: times 1,000 gives 1700000000000000. With equal times, the part
        // after the dash has to make the two ids differ.
        ManualClock clock(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC));
        const QString first = defaultDetailWindowId(clock);
        QVERIFY(first.startsWith("dw-1700000000000000-"));
        QVERIFY(defaultDetailWindowId(clock) != first);
    }
};

// The test class carries Q_OBJECT in a source file, so the generated moc code is included below,
// after the class it refers to.
ORVEX_TEST_MAIN(DetailWindowRegistryTest)
#include "tst_detail_window_registry.moc"
