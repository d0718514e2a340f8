#pragma once

#include "app/app_export.h"

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

namespace orvex {

class ModalOverlay;
class UiPreferences;

struct ExternalUrlConfirmation {
    bool confirmed = false;
    bool dontAskAgain = false;
};

// The "Open External Website" dialog for `url` over `context`'s window. It opens nothing itself.
// The overlay's answer is 1 for "Open", 0 for "Cancel"; read the box with dontAskAgainChecked.
ORVEX_APP_EXPORT ModalOverlay *openExternalUrlDialog(QWidget *context, const QString &url);

// The buttons' answer with the state of "Don't ask again"; nothing when closed without a button.
ORVEX_APP_EXPORT QCoro::Task<std::optional<ExternalUrlConfirmation>>
showExternalUrlConfirmationDialog(QWidget *context, QString url);

// The dialog as a research text's confirmer: true only for "Open".
ORVEX_APP_EXPORT QCoro::Task<bool> confirmExternalUrlWithDialog(QWidget *parent, QString address);

// Opens an outside web address (http or https with a host; https when it names no scheme) once
// the user confirmed it in the dialog over `context`'s window, or at once after a stored
// "Don't ask again". True when opened.
ORVEX_APP_EXPORT QCoro::Task<bool> openExternalConfirmed(
    QWidget *context, UiPreferences &preferences, QString address);

} // namespace orvex
