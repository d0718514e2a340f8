#pragma once

#include "app/core/orvex_api.h"
#include "app/models/decimal_text.h"
#include "sample_backend/auth_routes.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/await.h"
#include "tests/support/scripted_answers.h"
#include "tests/support/signed_in_api.h"

#include <QDateTime>
#include <QList>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace orvex::test {

// One endpoint wrapper call whose result the test reads back as JSON.
using EndpointCall = std::function<QCoro::Task<boost::json::value>(OrvexApi &)>;

inline QCoro::Task<boost::json::value> readBack(QCoro::Task<boost::json::object> task)
{
    co_return co_await std::move(task);
}

// Numbers in their shortest form, texts as they are, anything else as JSON.
inline QString shown(const boost::json::value &value)
{
    if (value.is_string())
        return QString::fromStdString(std::string(value.get_string()));
    if (value.is_number())
        return shortestNumber(value.to_number<double>());
    return QString::fromStdString(boost::json::serialize(value));
}

// The value at a JSON pointer ("" is the whole value), shown; "<missing>" when there is none.
inline QString shownAt(const boost::json::value &value, const QString &pointer)
{
    boost::system::error_code error;
    const boost::json::value *found = value.find_pointer(pointer.toStdString(), error);
    return found ? shown(*found) : QStringLiteral("<missing>");
}

// How the fixture's client starts: with a fresh session of the ordinary sample user (as an extra
// window gets one), signed out, or signed in through its own development sign-in.
enum class SignIn { FreshSession, SignedOut, DevLogin };

// A client of an in-process backend that serves the sample data, or only sign-in and CSRF so
// that the test scripts the routes under test; signed in unless the test says otherwise.
struct EndpointFixture {
    sample::SampleBackend backend;
    ManualClock clock;
    std::unique_ptr<OrvexApi> api;

    static QDateTime defaultStart() { return QDateTime(QDate(2024, 1, 2), QTime(15, 0), Qt::UTC); }

    explicit EndpointFixture(bool sampleData = true, QDateTime start = defaultStart(),
        SignIn signIn = SignIn::FreshSession)
        : clock(start)
    {
        if (sampleData)
            sample::installRoutes(backend);
        else
            sample::installAuthRoutes(backend);
        backend.start();
        if (signIn == SignIn::FreshSession) {
            api = signedInApi(backend, clock);
            return;
        }
        api = std::make_unique<OrvexApi>(ApiOptions {backend.origin().toString(), nullptr, &clock});
        if (signIn == SignIn::DevLogin)
            await(api->signIn());
    }
    // The sample data from the usual start.
    explicit EndpointFixture(SignIn signIn) : EndpointFixture(true, defaultStart(), signIn) { }

    sample::SampleBackend::SeenRequest lastTo(const QString &pattern) const
    {
        const auto seen = backend.requestsTo(pattern);
        return seen.empty() ? sample::SampleBackend::SeenRequest {} : seen.back();
    }

    // Each answer is a JSON body, or a bare status number for an error answer.
    void script(sample::SampleBackend::Method method, const QString &pattern,
        const QList<QByteArray> &answers)
    {
        std::deque<sample::HttpResponse> responses;
        for (const QByteArray &answer : answers) {
            bool isStatus = false;
            const int status = answer.toInt(&isStatus);
            responses.push_back(isStatus
                    ? sample::HttpResponse::error(status, QStringLiteral("Status %1.").arg(status),
                        QStringLiteral("scripted"))
                    : sample::HttpResponse {200, answer});
        }
        scriptAnswers(backend, method, pattern, std::move(responses));
    }
};

} // namespace orvex::test

Q_DECLARE_METATYPE(orvex::test::EndpointCall)
