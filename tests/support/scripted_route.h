#pragma once

#include "sample_backend/sample_backend.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace orvex::test {

// A GET and POST route of the sample backend whose answer each test sets; it keeps the headers
// (names lower-cased) of the last request that reached it.
struct ScriptedRoute {
    sample::HttpResponse next;
    QHash<QByteArray, QByteArray> lastHeaders;

    void install(sample::SampleBackend &backend, const QString &path)
    {
        for (auto method :
            {sample::SampleBackend::Method::Get, sample::SampleBackend::Method::Post}) {
            backend.route(method, path, [this](const sample::HttpRequest &request) {
                lastHeaders.clear();
                for (const auto &[name, value] : request.headers)
                    lastHeaders.insert(name.toLower(), value);
                return next;
            });
        }
    }

    void answer(
        int status, const QByteArray &body, const QByteArray &contentType = "application/json")
    {
        next = sample::HttpResponse {status, body, contentType, {}};
    }
};

} // namespace orvex::test
