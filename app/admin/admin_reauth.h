#pragma once

#include "app/app_export.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace orvex {

class OrvexApi;

// How a sensitive admin action ended: with a value, with a failure, or cancelled by the
// administrator (nothing else is set then).
template<typename T>
struct AdminActionResult {
    bool cancelled = false;
    std::optional<T> value;
    std::exception_ptr error;

    bool succeeded() const { return !cancelled && !error; }
};

// The text shown for a failed admin action.
ORVEX_APP_EXPORT QString adminFailureMessage(std::exception_ptr failure);
// Whether the server answered 404 (the gate's denial or a thing that is not there).
ORVEX_APP_EXPORT bool isAdminNotFound(std::exception_ptr failure);

// Asks the administrator before a change; true only when they confirmed.
ORVEX_APP_EXPORT QCoro::Task<bool> showAdminConfirm(QWidget *context, QString title,
    QString message, QString confirmLabel, bool destructive = false);

// Runs sensitive calls, asking "Confirm it is you" once when the server wants a fresh
// confirmation. The client checks no credential: the server decides whether it takes the
// confirmation.
struct ORVEX_APP_EXPORT AdminReauth {
    static const QString kDefaultMessage;

    std::function<QCoro::Task<>()> reauthenticate;

    static AdminReauth forApi(OrvexApi &api);

    // Runs `action`; on a demand for confirmation asks once, confirms and runs it once more.
    // Never throws for a failed action. `reauth` is held for the whole run.
    template<typename T>
    static QCoro::Task<AdminActionResult<T>> runOutcome(AdminReauth reauth,
        QPointer<QWidget> context, std::function<QCoro::Task<T>()> action,
        QString message = kDefaultMessage);

    // The same run as a task that gives the value or throws the failure; nothing when the
    // administrator declined to confirm.
    template<typename T>
    static QCoro::Task<std::optional<T>> runConfirmed(
        AdminReauth reauth, QPointer<QWidget> context, std::function<QCoro::Task<T>()> action);
    // For a call that gives nothing: true when it ran, false when the administrator declined.
    static QCoro::Task<bool> runConfirmed(
        AdminReauth reauth, QPointer<QWidget> context, std::function<QCoro::Task<>()> action);

private:
    // Whether the failure is the server asking for a fresh confirmation.
    static bool needsConfirmation(std::exception_ptr failure);
};

template<typename T>
QCoro::Task<AdminActionResult<T>> AdminReauth::runOutcome(AdminReauth reauth,
    QPointer<QWidget> context, std::function<QCoro::Task<T>()> action, QString message)
{
    std::exception_ptr first;
    try {
        QCoro::Task<T> running = action();
        T value = co_await std::move(running);
        co_return AdminActionResult<T> {false, std::move(value), nullptr};
    } catch (...) {
        first = std::current_exception();
    }
    if (!needsConfirmation(first))
        co_return AdminActionResult<T> {false, std::nullopt, first};
    if (!context)
        co_return AdminActionResult<T> {true, std::nullopt, nullptr};
    const QString title = QStringLiteral("Confirm it is you");
    const QString confirm = QStringLiteral("Confirm");
    QCoro::Task<bool> asking = showAdminConfirm(context, title, message, confirm, true);
    if (!co_await std::move(asking))
        co_return AdminActionResult<T> {true, std::nullopt, nullptr};
    // One confirmation and one more run; a second demand is a failure, not a third attempt.
    try {
        QCoro::Task<> confirming = reauth.reauthenticate();
        co_await std::move(confirming);
        QCoro::Task<T> again = action();
        T value = co_await std::move(again);
        co_return AdminActionResult<T> {false, std::move(value), nullptr};
    } catch (...) {
        co_return AdminActionResult<T> {false, std::nullopt, std::current_exception()};
    }
}

template<typename T>
QCoro::Task<std::optional<T>> AdminReauth::runConfirmed(
    AdminReauth reauth, QPointer<QWidget> context, std::function<QCoro::Task<T>()> action)
{
    QCoro::Task<AdminActionResult<T>> running
        = runOutcome<T>(std::move(reauth), std::move(context), std::move(action));
    AdminActionResult<T> outcome = co_await std::move(running);
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(outcome.value);
}

} // namespace orvex
