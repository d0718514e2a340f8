#pragma once

#include "app/research/history/orvex_research_history_controller.h"
#include "app/research/orvex_research_controller.h"
#include "app/research/page/orvex_research_page.h"
#include "app/research/page/orvex_research_page_state.h"
#include "app/shared/ui_preferences.h"
#include "app/ui/filled_box.h"
#include "sample_backend/research_runs.h"
#include "sample_backend/sample_accounts.h"
#include "tests/support/await.h"
#include "tests/support/page_context_fixture.h"
#include "tests/support/sample_session.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace orvex::test {

// The research page over the sample backend with the ordinary account's saved history, in a
// window of its own that is not shown until a test shows it. Time moves only with `clock`.
struct ResearchPageFixture {
    // Beside a stand-in for the shell's sidebar, 184 wide, when asked.
    explicit ResearchPageFixture(
        QSize size = {1240, 860}, bool withAi = true, bool besideSidebar = false)
        : session(std::make_unique<SampleSession>(clock)),
          runs(&sample::SampleResearchRuns::of(session->backend)),
          preferences(folder.filePath(QStringLiteral("prefs.json"))),
          services(std::make_unique<PageContextFixture>(*session->api, preferences))
    {
        runs->seedSavedHistory();
        // The account's whole record, as a sign-in holds it.
        auto &accounts = sample::SampleAccounts::of(session->backend);
        if (!withAi)
            accounts.setLlmFeaturesEnabled(user(), false);
        session->api->replaceUser(*accounts.user(user()));
        window.resize(size);
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        if (besideSidebar) {
            auto *sidebar = new FilledBox(&macSurface);
            sidebar->setFixedWidth(184);
            row->addWidget(sidebar);
        }
        page = new OrvexResearchPage(services->context);
        row->addWidget(page);
    }
    ~ResearchPageFixture()
    {
        delete page;
        services.reset();
        session.reset();
    }

    static QString user() { return QString::fromLatin1(sample::SampleAccounts::kOrdinaryUserId); }
    QString newRun() { return runs->startRun(user(), QStringLiteral("MRDN")); }
    void show()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        settle();
    }
    // Lets queued calls and loopback answers run.
    static void settle()
    {
        for (int turn = 0; turn < 20; ++turn) {
            QCoreApplication::processEvents();
            QTest::qWait(5);
        }
    }
    OrvexResearchPageState &state() const { return page->state(); }
    OrvexResearchHistoryController &history() const { return state().history(); }
    OrvexResearchController &run() const { return state().run(); }
    template<typename T = QWidget>
    T *part(const char *key) const
    {
        return window.findChild<T *>(QString::fromLatin1(key));
    }

    ManualClock clock;
    std::unique_ptr<SampleSession> session;
    sample::SampleResearchRuns *runs;
    QTemporaryDir folder;
    UiPreferences preferences;
    std::unique_ptr<PageContextFixture> services;
    QWidget window;
    OrvexResearchPage *page = nullptr;
};

} // namespace orvex::test
