/*
 * Sends each host call as one invokeMethod() through ask(), which reduces a missing handler or a
 * platform error to an empty answer. open() and openStock() read that answer as a bool, while
 * close() and displayModeChanged() drop it.
 */
#include "app/windows/mini_favorites_host.h"

#include "app/windows/mini_favorites_view.h"
#include "engine/method_channel.h"
#include "engine/platform_exception.h"

namespace orvex {

const QString MiniFavoritesHost::kChannel = QStringLiteral("orvextolvin/mini_favorites");

namespace {

// The host's answer, or nothing when the host side is missing or failed.
QCoro::Task<std::optional<QVariant>> ask(
    engine::MethodChannel &channel, QString method, QVariant arguments = {})
{
    // Only these two exception types are absorbed; anything else passes on to the awaiting caller.
    try {
        co_return co_await channel.invokeMethod(method, arguments);
    } catch (const engine::MethodNotImplemented &) {
    } catch (const engine::PlatformException &) {
    }
    co_return std::nullopt;
}

bool isTrue(const std::optional<QVariant> &answer)
{
    // The type is checked first because toBool() also converts other types: an answer of 1 counts
    // as false here.
    return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

} // namespace

QCoro::Task<bool> MiniFavoritesHost::open(engine::MethodChannel &channel, QVariant session)
{
    co_return isTrue(co_await ask(channel, QStringLiteral("open"), session));
}

QCoro::Task<> MiniFavoritesHost::close(engine::MethodChannel &channel)
{
    co_await ask(channel, QStringLiteral("close"));
}

QCoro::Task<> MiniFavoritesHost::displayModeChanged(engine::MethodChannel &channel)
{
    co_await ask(channel, QStringLiteral("displayModeChanged"));
}

QCoro::Task<bool> MiniFavoritesHost::openStock(engine::MethodChannel &channel, Stock stock)
{
    co_return isTrue(co_await ask(channel, QStringLiteral("openStock"), miniStockPayload(stock)));
}

} // namespace orvex
