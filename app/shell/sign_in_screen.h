#pragma once

#include "app/app_export.h"

#include <QWidget>

namespace orvex {

class KitButton;
class OrvexApi;
class SignInSession;
class StyledText;

// "Restoring your session…" while the start-up restore runs.
class ORVEX_APP_EXPORT RestoringScreen : public QWidget {
    Q_OBJECT
public:
    explicit RestoringScreen(QWidget *parent = nullptr);
};

// "Connect to OrvexTolvin": Google sign-in, and against a local backend the instant developer
// sign-in; busy states, the browser hint and the last failure follow the session.
class ORVEX_APP_EXPORT SignInScreen : public QWidget {
    Q_OBJECT
public:
    SignInScreen(OrvexApi &api, SignInSession &session, QWidget *parent = nullptr);

private:
    void refresh();

    SignInSession &_session;
    KitButton *_google;
    KitButton *_dev = nullptr;
    QWidget *_googleIcon;
    QWidget *_devIcon = nullptr;
    StyledText *_browserHint;
    StyledText *_error;
};

} // namespace orvex
