#pragma once

#include "sample_backend/sample_backend.h"

#include <QByteArray>
#include <QString>

namespace orvex::test {

// A GET route that sets `count` new cookies of `bytes` bytes each (name and value): named by the
// request's "prefix" query item followed by 0..count-1.
inline void routeCookieFlood(
    sample::SampleBackend &backend, const QString &path, int count, int bytes)
{
    backend.route(sample::SampleBackend::Method::Get, path,
        [count, bytes](const sample::HttpRequest &request) {
            sample::HttpResponse response = sample::HttpResponse::json({{"ok", true}});
            const QString prefix = request.query().queryItemValue("prefix");
            for (int i = 0; i < count; ++i) {
                const QByteArray name = (prefix + QString::number(i)).toUtf8();
                response.headers.append(qMakePair(QByteArray("Set-Cookie"),
                    name + '=' + QByteArray(qMax(1, bytes - int(name.size()) - 1), 'x')));
            }
            return response;
        });
}

} // namespace orvex::test
