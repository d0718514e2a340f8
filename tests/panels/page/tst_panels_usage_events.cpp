/*
 * The tests check which template kind a list of operations is given, and which usage events the
 * page reports over a short session. UsageFixture gives the page a reporter whose sender appends
 * each event to `sent` as JSON text. The session test switches panels, applies a template and lets
 * a command fail, then deletes the page so that the recorded events are delivered. Only after that
 * can `sent` be compared with what was done.
 */
#include "app/core/client_events.h"
#include "app/panels/page/panels_screen.h"
#include "app/panels/page/panels_usage_events.h"
#include "app/panels/templates/panel_recipes.h"
#include "tests/panels/panels_workspace_fixture.h"
#include "tests/support/test_main.h"

#include <QHBoxLayout>
#include <QRegularExpression>

using namespace orvex;

namespace {

// The page over the sample user's workspace, its usage events caught where the backend would
// get them.
struct UsageFixture : test::PanelsWorkspaceFixture {
    UsageFixture()
    {
        auto reporter = std::make_unique<ClientEventsReporter>(
            [] { return std::optional<boost::json::value>("user-1"); },
            [this](boost::json::array events) -> QCoro::Task<> {
                // QCoro starts a task at once and this body does not suspend, so the events are in
                // `sent` when the call returns.
                for (const boost::json::value &event : events)
                    sent << QString::fromStdString(boost::json::serialize(event));
                co_return;
            },
            clock, true);
        window.resize(1240, 820);
        auto *row = new QHBoxLayout(&window);
        screen = new PanelsScreen(*session.api, clock, *workspace, std::move(reporter));
        row->addWidget(screen);
        window.show();
        // The result of the wait that follows is dropped, so a test has to check state() itself
        // before using it.
        screen->setActive(true);
        (void)until([this] { return workspace->state() != nullptr; });
    }

    // A failed QVERIFY here returns from this helper alone; the calling test carries on.
    void clickItem(const QString &tabId)
    {
        auto *item = window.findChild<QWidget *>(QStringLiteral("panels-list-item-") + tabId);
        QVERIFY(item);
        QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(20, item->height() / 2));
        QCoreApplication::processEvents();
    }

    QWidget window;
    PanelsScreen *screen = nullptr;
    QStringList sent;
};

// Each entry holds just its "op" name, so {"create_tab"} becomes [{"op":"create_tab"}].
boost::json::array operations(std::initializer_list<std::string_view> ops)
{
    boost::json::array list;
    for (const std::string_view op : ops)
        list.push_back(boost::json::object {{"op", op}});
    return list;
}

} // namespace

class PanelsUsageEventsTest : public QObject {
    Q_OBJECT
private slots:
    // The more specific operation decides: a screen definition wins over kill criteria, and kill
    // criteria win over a table. A bare tab, or no operations, counts as blank.
    void templateKinds()
    {
        QCOMPARE(panelTemplateKind(operations(
                     {"create_tab", "create_screen_definition", "create_kill_criteria"})),
            QStringLiteral("screen"));
        QCOMPARE(
            panelTemplateKind(operations({"create_tab", "create_kill_criteria", "create_table"})),
            QStringLiteral("thesis"));
        QCOMPARE(panelTemplateKind(operations({"create_table"})), QStringLiteral("compare"));
        QCOMPARE(panelTemplateKind(operations({"create_tab"})), QStringLiteral("blank"));
        QCOMPARE(panelTemplateKind({}), QStringLiteral("blank"));
    }

    // Switching panels, a template that landed and a change whose sends all timed out are
    // recorded, each once, and reach the backend when the page goes; so do the widgets the
    // user had in view meanwhile.
    void thePageRecordsItsUsage()
    {
        UsageFixture f;
        QVERIFY(f.workspace->state());
        const QString active = *f.workspace->activeTabId();
        QString other;
        // Without a break the last match is kept. It must not be archived yet, since the test
        // archives it later.
        for (const PanelTabRef &tab : f.workspace->state()->tabs())
            if (tab->id() != active && !tab->document().archived())
                other = tab->id();
        f.clickItem(other);
        // The second click lands on the panel that is already active and must not add a second
        // panel_opened.
        f.clickItem(other);
        QCOMPARE(*f.workspace->activeTabId(), other);

        test::await(f.workspace->runOperations(
            compareTemplate({"ALPN", "KSTL"}), {.source = PanelClientSource::template_}));

        f.session.backend.injectFault(
            "/api/v1/panels/commands", {.kind = sample::Fault::Kind::Stall});
        // The template has already sent a command, so the archive's first send is recognised by
        // the count rising by one.
        const int sentBefore = f.count("commands");
        // The task is held, not awaited, because it can finish only after the test has moved the
        // clock through three timeouts.
        auto archiving = f.workspace->archiveTab(other);
        QVERIFY(f.until([&f, sentBefore] { return f.count("commands") == sentBefore + 1; }));
        QVERIFY(f.timeOutAndResend());
        QVERIFY(f.timeOutAndResend());
        f.clock.advance(Millis(90'000));
        const PanelCommandOutcome failed = test::await(std::move(archiving));
        QVERIFY(failed.retryable && failed.attemptedCommandId);
        f.session.backend.clearFaults();

        // Kinds are gathered from all the panels, so this is the full set a view event may name,
        // not the set that must appear.
        QSet<QString> shownKinds;
        for (const PanelTabRef &tab : f.workspace->state()->tabs())
            for (const PanelWidget &widget : tab->document().widgets())
                shownKinds.insert(viewedWidgetKind(widget.type()));

        // Deleting the page also takes it out of its parent window, so the window does not delete
        // it again.
        delete f.screen;
        // Three events are expected by name, so a fourth means at least one widget view has
        // arrived as well.
        QVERIFY(f.until([&f] { return f.sent.size() > 3; }));
        const QRegularExpression viewed(
            R"re(^\{"name":"widget_viewed","props":\{"kind":"(\w+)","visible_ms":(\d+)\}\}$)re");
        QStringList others;
        for (const QString &event : f.sent) {
            const QRegularExpressionMatch match = viewed.match(event);
            // View events depend on the layout, so they are checked by pattern, with at least 3000
            // ms each; the rest go to `others` for an exact comparison in order.
            if (!match.hasMatch()) {
                others.append(event);
                continue;
            }
            QVERIFY2(shownKinds.contains(match.captured(1)), qPrintable(event));
            QVERIFY(match.captured(2).toLongLong() >= 3000);
        }
        QVERIFY(others.size() < f.sent.size());
        // Three timed-out sends give a single failure event, carrying the id of the command that
        // was attempted.
        QCOMPARE(others,
            QStringList({R"({"name":"panel_opened","props":{"source":"tab_switch"}})",
                R"({"name":"template_used","props":{"template":"compare"}})",
                QStringLiteral(R"({"name":"command_transport_failed","props":{"command":"%1",)"
                               R"("failure":"timeout","via":"manual"}})")
                    .arg(*failed.attemptedCommandId)}));
    }
};

ORVEX_TEST_MAIN(PanelsUsageEventsTest)
#include "tst_panels_usage_events.moc"
