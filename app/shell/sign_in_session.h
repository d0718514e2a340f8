#pragma once

#include "app/app_export.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace orvex {

class OrvexApi;

// The shell's sign-in state: the start-up restore, the two sign-in calls and sign-out, with the
// busy flags and the last failure the sign-in view shows. Success is the client's own
// notification; this object only tracks the calls.
class ORVEX_APP_EXPORT SignInSession : public QObject {
    Q_OBJECT
public:
    explicit SignInSession(OrvexApi &api, QObject *parent = nullptr);

    bool restoring() const { return _restoring; }
    bool devSignInBusy() const { return _devBusy; }
    bool googleSignInBusy() const { return _googleBusy; }
    bool busy() const { return _devBusy || _googleBusy; }
    bool signingOut() const { return _signingOut; }
    const std::optional<QString> &error() const { return _error; }

    // Restores the stored session; emits settled once it has ended either way.
    void restore();
    void login();
    void loginGoogle();
    void logout();

Q_SIGNALS:
    void changed();
    void settled();
    // Sign-out reached no server; the session is gone locally all the same.
    void logoutFailed(const QString &message);

private:
    QCoro::Task<> runRestore();
    QCoro::Task<> runSignIn(bool google);
    QCoro::Task<> runLogout();

    OrvexApi &_api;
    bool _restoring = false;
    bool _devBusy = false;
    bool _googleBusy = false;
    bool _signingOut = false;
    std::optional<QString> _error;
};

} // namespace orvex
