/*
 * Runs the client's session calls as coroutines and reports them through flags, an error text and
 * signals. A public method sets its flag and emits changed before it spawns the coroutine, which
 * clears the flag once the call has returned or thrown.
 */
#include "app/shell/sign_in_session.h"

#include "app/core/orvex_api.h"
#include "base/task_runner.h"

#include <QPointer>

namespace orvex {

SignInSession::SignInSession(OrvexApi &api, QObject *parent) : QObject(parent), _api(api)
{
}

void SignInSession::restore()
{
    _restoring = true;
    Q_EMIT changed();
    spawn(this, runRestore(), [](std::exception_ptr) {});
}

QCoro::Task<> SignInSession::runRestore()
{
    // The session object can be destroyed while the call is suspended, so members are touched
    // again only after this pointer has been checked.
    QPointer<SignInSession> self(this);
    std::optional<QString> failure;
    try {
        co_await _api.restoreSession();
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!self)
        co_return;
    // Assigned on success too, which clears an older error. The flag drops before the signals, so
    // a settled handler sees restoring() as false.
    _error = failure;
    _restoring = false;
    Q_EMIT changed();
    Q_EMIT settled();
}

void SignInSession::login()
{
    // Either sign-in blocks the other, not just a second one of its kind.
    if (busy())
        return;
    _devBusy = true;
    _error.reset();
    Q_EMIT changed();
    spawn(this, runSignIn(false), [](std::exception_ptr) {});
}

void SignInSession::loginGoogle()
{
    if (busy())
        return;
    _googleBusy = true;
    _error.reset();
    Q_EMIT changed();
    spawn(this, runSignIn(true), [](std::exception_ptr) {});
}

QCoro::Task<> SignInSession::runSignIn(bool google)
{
    QPointer<SignInSession> self(this);
    std::optional<QString> failure;
    try {
        if (google)
            co_await _api.signInWithGoogle();
        else
            co_await _api.signIn();
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!self)
        co_return;
    // The error was reset at the start, so only a failure needs storing.
    if (failure)
        _error = failure;
    (google ? _googleBusy : _devBusy) = false;
    Q_EMIT changed();
}

void SignInSession::logout()
{
    if (_signingOut)
        return;
    _signingOut = true;
    Q_EMIT changed();
    spawn(this, runLogout(), [](std::exception_ptr) {});
}

QCoro::Task<> SignInSession::runLogout()
{
    QPointer<SignInSession> self(this);
    std::optional<QString> failure;
    try {
        co_await _api.signOut();
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!self)
        co_return;
    _signingOut = false;
    Q_EMIT changed();
    // A sign-out failure travels only in this signal; error() stays as it was.
    if (failure)
        Q_EMIT logoutFailed(*failure);
}

} // namespace orvex

#include "moc_sign_in_session.cpp"
