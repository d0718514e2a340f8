/*
 * Turns a process-wide count of keep-awake holders into "begin" and "end" messages, and asks the
 * host for full screen over a second channel. acquire() raises the count and hands back the action
 * that lowers it; only the steps from 0 to 1 and from 1 to 0 reach the replaceable sender, which
 * attach() points at the host. The count also runs without a sender, so a hold taken before
 * attach() is not announced afterwards.
 */
#include "app/shell/system_activity.h"

#include "base/task_runner.h"
#include "engine/method_channel.h"
#include "engine/platform_exception.h"

#include <QPointer>

#include <memory>

namespace orvex {

namespace {

int gHolders = 0;

SystemActivity::Sender &sender()
{
    static SystemActivity::Sender send;
    return send;
}

QCoro::Task<> sendToHost(QPointer<engine::BinaryMessenger> messenger, QString method)
{
    // A messenger destroyed since attach() has turned this pointer null, and the message is
    // dropped.
    if (!messenger)
        co_return;
    engine::MethodChannel channel(*messenger, engine::BinaryMessenger::Side::App,
        QStringLiteral("orvextolvin/system_activity"));
    try {
        co_await channel.invokeMethod(method);
    } catch (const engine::MethodNotImplemented &) {
    } catch (const engine::PlatformException &) {
    }
}

void send(const QString &method)
{
    if (sender())
        sender()(method);
}

} // namespace

void SystemActivity::attach(engine::BinaryMessenger &messenger)
{
    QPointer<engine::BinaryMessenger> target(&messenger);
    setSender([target](const QString &method) {
        spawn(sendToHost(target, method), [](std::exception_ptr failure) {
            qWarning("Keep-awake request failed: %s", qPrintable(failureText(failure)));
        });
    });
}

void SystemActivity::setSender(Sender newSender)
{
    sender() = std::move(newSender);
}

SystemActivity::Release SystemActivity::acquire()
{
    if (++gHolders == 1)
        send(QStringLiteral("begin"));
    // Copies of the returned action share this flag, so with two holders, calling one release
    // twice leaves the count at 1 and sends no "end".
    auto released = std::make_shared<bool>(false);
    return [released] {
        if (*released)
            return;
        *released = true;
        if (--gHolders == 0)
            send(QStringLiteral("end"));
    };
}

int SystemActivity::holders()
{
    return gHolders;
}

QCoro::Task<bool> NativeWindow::setFullScreen(engine::BinaryMessenger &messenger, bool on)
{
    engine::MethodChannel channel(
        messenger, engine::BinaryMessenger::Side::App, QStringLiteral("orvextolvin/window"));
    try {
        co_await channel.invokeMethod(QStringLiteral("setFullScreen"), on);
        co_return true;
    } catch (const engine::MethodNotImplemented &) {
        co_return false;
    } catch (const engine::PlatformException &) {
        co_return false;
    }
}

} // namespace orvex
