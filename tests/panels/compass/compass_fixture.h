#pragma once

#include "app/panels/compass/compass_sessions.h"
#include "app/shared/ui_preferences.h"
#include "base/task_runner.h"
#include "sample_backend/ask_streams.h"
#include "sample_backend/compass_routes.h"
#include "tests/panels/panels_workspace_fixture.h"

#include <QTemporaryDir>

namespace orvex::test {

// The ordinary sample user's Compass conversations and panels, answers at test pace.
struct CompassFixture : PanelsWorkspaceFixture {
    CompassFixture()
    {
        sample::SampleAsk::of(session.backend).setTokenPaceMs(1);
        sessions = std::make_unique<CompassSessions>(*session.api, preferences);
    }
    ~CompassFixture() { sessions.reset(); }

    sample::SampleCompass &server() { return sample::SampleCompass::of(session.backend); }
    // The bodies of the questions sent so far, oldest first.
    QList<boost::json::object> questions() const
    {
        QList<boost::json::object> bodies;
        for (const auto &request :
            session.backend.requestsTo(QStringLiteral("/api/v1/chat/sessions/{id}/messages")))
            bodies.append(boost::json::parse(request.body.toStdString()).as_object());
        return bodies;
    }
    // Sends and waits until the question is answered or refused.
    void ask(const QString &text) { runAndWait(sessions->send(text)); }
    // Runs `task` to its end; the failure's text, if it failed.
    QString runAndWait(QCoro::Task<> task)
    {
        bool done = false;
        QString failure;
        spawn(
            [](QCoro::Task<> task, bool &done) -> QCoro::Task<> {
                co_await std::move(task);
                done = true;
            }(std::move(task), done),
            [&done, &failure](std::exception_ptr thrown) {
                failure = failureText(thrown);
                done = true;
            });
        if (!until([&done] { return done; }))
            return QStringLiteral("timed out");
        return failure;
    }
    // The stored conversations of the user, as the list reads them.
    QList<CompassSession> stored()
    {
        runAndWait(sessions->listSessions());
        return sessions->sessions();
    }
    std::optional<CompassSession> storedTitled(const QString &title)
    {
        for (const CompassSession &each : stored()) {
            if (each.title() == title)
                return each;
        }
        return std::nullopt;
    }
    void signInAs(const char *userId)
    {
        const auto &accounts = sample::SampleAccounts::of(session.backend);
        session.api->connection().setUser(
            std::make_shared<boost::json::object>(*accounts.user(QString::fromLatin1(userId))));
    }

    QTemporaryDir folder;
    UiPreferences preferences {folder.filePath(QStringLiteral("preferences.json"))};
    std::unique_ptr<CompassSessions> sessions;
};

} // namespace orvex::test
