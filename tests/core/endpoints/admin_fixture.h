#pragma once

#include "app/core/endpoints/admin_endpoints.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_universe.h"
#include "tests/core/endpoints/endpoint_calls.h"
#include "tests/support/signed_in_api.h"

// What the admin endpoint tests share: the sample backend with an administrator's client, and
// short texts of what the wrappers return.
namespace orvex::test {

inline const QString kAdminExportPath = QStringLiteral("/api/v1/admin/prompt-gaps/export");

// The sample backend with an administrator's client. `canned` paths answer `answer` in place
// of the sample routes.
struct AdminFixture {
    sample::SampleBackend backend;
    ManualClock clock;
    sample::HttpResponse answer;
    std::unique_ptr<OrvexApi> api;

    explicit AdminFixture(QList<QPair<sample::SampleBackend::Method, QString>> canned = {},
        const char *userId = sample::SampleAccounts::kAdministratorId)
    {
        for (const auto &[method, path] : canned)
            backend.route(method, path, [this](const sample::HttpRequest &) { return answer; });
        sample::installRoutes(backend);
        backend.start();
        api = signedInApi(backend, clock, userId);
    }

    void confirm() { await(endpoints::adminReauth(*api)); }

    void answerWith(
        int status, const QByteArray &body, const QByteArray &contentType = "application/json")
    {
        answer = sample::HttpResponse {status, body, contentType, {}};
    }
};

inline QString adminJson(const boost::json::value &value)
{
    return QString::fromStdString(boost::json::serialize(value));
}

// A wrapper whose answer is told by `tell`.
template<typename Result>
WrapperCall toldBy(std::function<QCoro::Task<Result>(OrvexApi &)> call,
    std::function<QString(const Result &)> tell)
{
    return [call, tell](OrvexApi &api) -> QCoro::Task<QString> {
        QCoro::Task<Result> asking = call(api);
        const Result result = co_await std::move(asking);
        co_return tell(result);
    };
}

} // namespace orvex::test
