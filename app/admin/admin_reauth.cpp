/*
 * Supplies the untemplated parts around the confirm-and-retry run in AdminReauth::runOutcome:
 * recognising the server's demand, asking the administrator, confirming with the server and
 * wording failures. An action that returns no value is adapted to the templated run, so both kinds
 * share one retry path.
 */
#include "app/admin/admin_reauth.h"

#include "app/core/api_failure.h"
#include "app/core/endpoints/admin_endpoints.h"
#include "app/ui/confirmation_dialog.h"

#include "base/task_runner.h"

namespace orvex {

const QString AdminReauth::kDefaultMessage
    = QStringLiteral("This change needs a fresh confirmation. Confirm to continue.");

QString adminFailureMessage(std::exception_ptr failure)
{
    // Rethrowing is how the type behind an exception_ptr is found, so `failure` must not be null
    // here or in the two checks below.
    try {
        std::rethrow_exception(failure);
    } catch (const AdminReauthRequired &) {
        // It reaches a caller only after the one retry asked again.
        return QStringLiteral("Your confirmation did not take effect. Try again.");
    } catch (const ApiFailure &apiFailure) {
        if (apiFailure.status() == 404)
            return QStringLiteral("This account is not an admin.");
        return apiFailure.message();
    } catch (...) {
        return failureText(failure);
    }
}

bool isAdminNotFound(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiFailure &apiFailure) {
        return apiFailure.status() == 404;
    } catch (...) {
        return false;
    }
}

QCoro::Task<bool> showAdminConfirm(
    QWidget *context, QString title, QString message, QString confirmLabel, bool destructive)
{
    return showConfirmationDialog(context, std::move(title), std::move(message),
        std::move(confirmLabel), {destructive ? char32_t(0xE002) : char32_t(0xE8E8), destructive});
}

namespace {

QCoro::Task<> confirmWithServer(QPointer<OrvexApi> client)
{
    // The pointer is null once the api object is destroyed. Inside runOutcome this throw becomes
    // the outcome's error.
    if (!client)
        throw ApiFailure(QStringLiteral("You are signed out."));
    QCoro::Task<qint64> confirming = endpoints::adminReauth(*client);
    co_await std::move(confirming);
}

// std::optional cannot hold void, so a finished call is given a value; a failure passes through
// the co_await.
QCoro::Task<bool> ranToTrue(QCoro::Task<> call)
{
    co_await std::move(call);
    co_return true;
}

} // namespace

QCoro::Task<bool> AdminReauth::runConfirmed(
    AdminReauth reauth, QPointer<QWidget> context, std::function<QCoro::Task<>()> action)
{
    // The run may call this twice, so each call invokes `action` anew for a fresh task.
    std::function<QCoro::Task<bool>()> giving
        = [action = std::move(action)] { return ranToTrue(action()); };
    QCoro::Task<std::optional<bool>> running
        = runConfirmed<bool>(std::move(reauth), std::move(context), std::move(giving));
    const std::optional<bool> ran = co_await std::move(running);
    // Only the presence of a value counts: a declined confirmation gives nothing, and a failure
    // has already been thrown.
    co_return ran.has_value();
}

AdminReauth AdminReauth::forApi(OrvexApi &api)
{
    // The function can run long after this call, so it holds a guarded pointer, not the reference.
    QPointer<OrvexApi> client(&api);
    return {[client] { return confirmWithServer(client); }};
}

bool AdminReauth::needsConfirmation(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AdminReauthRequired &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace orvex
