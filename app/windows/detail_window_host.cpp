/*
 * Wraps the detail window messages in typed calls: each packs its arguments, if it has some, into
 * a map, sends them through invoke and reads the answer strictly. Specs cross the channel as
 * variants converted from their JSON. Since invoke turns a missing handler or a host error into
 * null, open and selectStock then give false and setLocked gives null.
 */
#include "app/windows/detail_window_host.h"

#include "app/core/host_values.h"
#include "engine/method_channel.h"
#include "engine/platform_exception.h"

#include <boost/json.hpp>

namespace orvex {

const QString DetailWindowHost::kChannel = QStringLiteral("orvextolvin/detail_windows");

namespace {

// Method names and keys as values: literals inside co_await expressions trip the compiler.
const QString kOpen = QStringLiteral("open");
const QString kUpdate = QStringLiteral("update");
const QString kCloseAll = QStringLiteral("closeAll");
const QString kSetLocked = QStringLiteral("setLocked");
const QString kSelectStock = QStringLiteral("selectStock");
const QString kStartDrag = QStringLiteral("startDrag");
const QString kWindow = QStringLiteral("window");
const QString kLocked = QStringLiteral("locked");
const QString kSymbol = QStringLiteral("symbol");

// The type is checked because toBool would also take a non-zero number or most text as true; null
// reads as false.
bool isTrue(const QVariant &answer)
{
    return answer.typeId() == QMetaType::Bool && answer.toBool();
}

} // namespace

// Method and arguments are taken by value, so the coroutine owns them while it is suspended. The
// channel is a reference and must outlive the call.
QCoro::Task<QVariant> DetailWindowHost::invoke(
    engine::MethodChannel &channel, QString method, QVariant arguments)
{
    try {
        // Awaited inside the try, since the channel's failure is thrown when the coroutine
        // resumes, not when the call is made.
        co_return co_await channel.invokeMethod(method, arguments);
    } catch (const engine::MethodNotImplemented &) {
    } catch (const engine::PlatformException &) {
    }
    co_return QVariant();
}

QVariant DetailWindowHost::specValue(const DetailWindowSpec &spec)
{
    return variantFromJson(spec.toJson());
}

std::optional<DetailWindowSpec> DetailWindowHost::specFrom(const QVariant &value)
{
    return DetailWindowSpec::fromJson(jsonFromVariant(value));
}

QCoro::Task<bool> DetailWindowHost::open(
    engine::MethodChannel &channel, DetailWindowSpec spec, boost::json::object session, bool focus)
{
    const QVariantMap arguments {{kWindow, specValue(spec)},
        {QStringLiteral("session"), variantFromJson(session)}, {QStringLiteral("focus"), focus}};
    // A null answer counts as not opened, so the caller cannot tell a refusal from a host without
    // a handler.
    co_return isTrue(co_await invoke(channel, kOpen, arguments));
}

QCoro::Task<> DetailWindowHost::update(engine::MethodChannel &channel, DetailWindowSpec spec)
{
    const QVariantMap arguments {{kWindow, specValue(spec)}};
    co_await invoke(channel, kUpdate, arguments);
}

QCoro::Task<> DetailWindowHost::closeAll(engine::MethodChannel &channel)
{
    co_await invoke(channel, kCloseAll);
}

QCoro::Task<QVariant> DetailWindowHost::setLocked(engine::MethodChannel &channel, bool locked)
{
    const QVariantMap arguments {{kLocked, locked}};
    const QVariant answer = co_await invoke(channel, kSetLocked, arguments);
    // An answer that is not a map cannot be a spec and becomes null, which leaves the caller one
    // case to test for.
    co_return answer.typeId() == QMetaType::QVariantMap ? answer : QVariant();
}

QCoro::Task<bool> DetailWindowHost::selectStock(engine::MethodChannel &channel, QString symbol)
{
    const QVariantMap arguments {{kSymbol, symbol}};
    co_return isTrue(co_await invoke(channel, kSelectStock, arguments));
}

QCoro::Task<> DetailWindowHost::startDrag(engine::MethodChannel &channel)
{
    co_await invoke(channel, kStartDrag);
}

} // namespace orvex
