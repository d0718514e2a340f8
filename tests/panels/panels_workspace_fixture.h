#pragma once

#include "app/core/api_connection.h"
#include "app/panels/panels_workspace_controller.h"
#include "sample_backend/panels_workspace.h"
#include "sample_backend/sample_accounts.h"
#include "tests/support/await.h"
#include "tests/support/sample_session.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace orvex::test {

// A workspace controller of the sample backend's ordinary user, whose account may use Panels,
// on a manual clock. The server seeds five panels: a screen, a compare (active), a thesis, a
// research panel and an archived one.
struct PanelsWorkspaceFixture {
    PanelsWorkspaceFixture()
    {
        const auto &accounts = sample::SampleAccounts::of(session.backend);
        session.api->connection().setUser(std::make_shared<boost::json::object>(
            *accounts.user(sample::SampleAccounts::kOrdinaryUserId)));
        await(session.api->refreshClientFlags());
        workspace = std::make_unique<PanelsWorkspaceController>(*session.api);
    }
    ~PanelsWorkspaceFixture() { workspace.reset(); }

    void load() { await(workspace->load()); }
    sample::SamplePanels &panels() { return sample::SamplePanels::of(session.backend); }
    sample::PanelsWorkspace &server() { return panels().workspace(userId()); }
    QString tabId(int index) const { return workspace->state()->tabs().at(index)->id(); }
    // The requests that reached a panels path, oldest first.
    std::vector<sample::SampleBackend::SeenRequest> seen(const QString &path) const
    {
        return session.backend.requestsTo(QStringLiteral("/api/v1/panels/") + path);
    }
    int count(const QString &path) const { return int(seen(path).size()); }
    // The JSON body of the `index`th request to `path`.
    boost::json::object body(const QString &path, int index) const
    {
        return boost::json::parse(seen(path).at(index).body.toStdString()).as_object();
    }
    // Lets the event loop run until `condition` holds (requests reach the loopback server).
    static bool until(const std::function<bool()> &condition)
    {
        return QTest::qWaitFor(condition, 5000);
    }

    // Moves the manual clock on in small steps until `condition` holds: a resend after its pause.
    bool advanceUntil(const std::function<bool()> &condition, Millis step = Millis(100))
    {
        return QTest::qWaitFor(
            [&] {
                if (condition())
                    return true;
                clock.advance(step);
                return false;
            },
            5000);
    }
    // Lets the pending transmission time out, then waits for the next one to reach the server.
    bool timeOutAndResend(const QString &path = QStringLiteral("commands"))
    {
        const int sent = count(path);
        clock.advance(Millis(90'000));
        return advanceUntil([this, path, sent] { return count(path) == sent + 1; });
    }
    QString userId() const { return QString::fromLatin1(sample::SampleAccounts::kOrdinaryUserId); }

    ManualClock clock;
    SampleSession session {clock};
    std::unique_ptr<PanelsWorkspaceController> workspace;
};

} // namespace orvex::test
