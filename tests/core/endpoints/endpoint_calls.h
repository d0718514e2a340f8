#pragma once

#include "app/core/api_failure.h"
#include "app/core/orvex_api.h"
#include "sample_backend/sample_backend.h"
#include "tests/support/await.h"

#include <QString>
#include <QTest>
#include <qcoro/qcorotask.h>

#include <functional>

namespace orvex::test {

namespace sample_wire {
inline const QString kPagePath = QStringLiteral("/api/v1/orvexwire/page");
// Forty-five briefings, 101 the oldest, 145 the newest; the ordinary user has not read the
// newest three.
constexpr qint64 kNewestBriefing = 145;
constexpr qint64 kReadBriefing = 101;
} // namespace sample_wire

// One wrapper call of a table row, its result told as text.
using WrapperCall = std::function<QCoro::Task<QString>(OrvexApi &api)>;

// The call's text, or "failed: <message> (<status>)".
inline QString outcomeOf(const WrapperCall &call, OrvexApi &api)
{
    try {
        return await(call(api));
    } catch (const ApiFailure &failure) {
        return QStringLiteral("failed: %1 (%2)")
            .arg(failure.message())
            .arg(failure.status() ? QString::number(*failure.status()) : QStringLiteral("-"));
    }
}

// Checks the last request to `path` (exact, percent-encoded): method, query and body as sent.
inline void verifyLastRequest(const sample::SampleBackend &backend, const QString &method,
    const QString &path, const QString &query, const QByteArray &body)
{
    const auto seen = backend.requestsTo(path);
    QVERIFY2(!seen.empty(), qPrintable(QStringLiteral("nothing reached ") + path));
    QCOMPARE(seen.back().path, path);
    QCOMPARE(seen.back().method, method);
    QCOMPARE(seen.back().query, query);
    QCOMPARE(seen.back().body, body);
}

} // namespace orvex::test

Q_DECLARE_METATYPE(orvex::test::WrapperCall)

namespace orvex::test {

// The columns of a wrapper table: the call, what should reach the backend (method, exact
// encoded path, query, body) and the call's result as text.
inline void addWrapperColumns()
{
    QTest::addColumn<WrapperCall>("call");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("result");
}

// Runs the current row of a wrapper table on `api`.
inline void runWrapperRow(const sample::SampleBackend &backend, OrvexApi &api)
{
    QFETCH(WrapperCall, call);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QByteArray, body);
    QFETCH(QString, result);
    QCOMPARE(outcomeOf(call, api), result);
    verifyLastRequest(backend, method, path, query, body);
}

} // namespace orvex::test
