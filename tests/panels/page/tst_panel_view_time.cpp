#include "app/panels/page/panel_view_time.h"
#include "app/panels/widgets/panels_visibility.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace orvex;

namespace {

// A canvas 400 px high with three frames: "a" wholly in view, "b" with 40 % of it in view and
// "c" not laid out; `scroll` moves the frames up.
struct ViewTimeFixture {
    ViewTimeFixture()
    {
        visibility.setPageVisible(true);
        time = std::make_unique<PanelViewTime>(
            clock, visibility,
            [this]() -> std::optional<PanelCanvasOnScreen> {
                if (!laidOut)
                    return std::nullopt;
                const auto at = [this](qreal top) {
                    return std::optional(QRectF(0, top - scroll, 300, 200));
                };
                return PanelCanvasOnScreen {.viewport = QRectF(0, 0, 300, 400),
                    .frames = {{"a", "company", at(0)}, {"b", "made_up_type", at(320)},
                        {"c", "table", std::nullopt}}};
            },
            [this](const QString &type, qint64 visibleMs) {
                viewed.append({type, visibleMs});
            });
    }
    void advance(Millis by)
    {
        for (Millis step {0}; step < by; step += PanelViewTime::kInterval)
            clock.advance(PanelViewTime::kInterval);
    }

    ManualClock clock;
    PanelsVisibility visibility;
    bool laidOut = true;
    int scroll = 0;
    QList<std::pair<QString, qint64>> viewed;
    std::unique_ptr<PanelViewTime> time;
};

using Views = QList<std::pair<QString, qint64>>;

} // namespace

class PanelViewTimeTest : public QObject {
    Q_OBJECT
private slots:
    // Half a widget in view for 3 s counts once per appearance; a scroll samples at once.
    void aWidgetInViewForThreeSecondsIsReportedOnce()
    {
        ViewTimeFixture f;
        f.advance(Millis(3000));
        // The first sample starts the watch at 250 ms.
        QCOMPARE(f.viewed, Views());
        f.advance(Millis(250));
        QCOMPARE(f.viewed, Views({{"company", 3000}}));
        f.advance(Millis(10'000));
        QCOMPARE(f.viewed.size(), 1);

        // Scrolled so that "b" is wholly in view and "a" only a quarter.
        f.scroll = 150;
        f.time->scrolled();
        f.time->scrolled();
        QCoreApplication::processEvents();
        f.advance(Millis(3000));
        QCOMPARE(f.viewed, Views({{"company", 3000}, {"made_up_type", 3000}}));
        // "a" comes back: a new appearance.
        f.scroll = 0;
        f.advance(Millis(3250));
        QCOMPARE(f.viewed.size(), 3);
    }

    // A hidden page or a canvas not laid out starts every appearance again.
    void hidingOrLosingTheLayoutStartsAgain()
    {
        ViewTimeFixture f;
        f.advance(Millis(2000));
        f.visibility.setAppActive(false);
        f.advance(Millis(5000));
        f.visibility.setAppActive(true);
        f.advance(Millis(2000));
        f.laidOut = false;
        f.advance(Millis(500));
        f.laidOut = true;
        f.advance(Millis(3000));
        QCOMPARE(f.viewed, Views());
        f.advance(Millis(250));
        QCOMPARE(f.viewed.size(), 1);
    }

    void kindsOutsideTheKnownOnesAreUnknown()
    {
        QCOMPARE(viewedWidgetKind("company"), "company");
        QCOMPARE(viewedWidgetKind("sensitivity_grid"), "sensitivity_grid");
        QCOMPARE(viewedWidgetKind("made_up_type"), "unknown");
        QCOMPARE(viewedWidgetKind(""), "unknown");
    }
};

ORVEX_TEST_MAIN(PanelViewTimeTest)
#include "tst_panel_view_time.moc"
