#pragma once

#include "app/app_export.h"

#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

namespace orvex {

class Clock;
class ModalOverlay;
class UpdateController;

// "Restart to update?" listing what a restart would lose; answer 1 for "Restart". A click beside
// it does not close it.
ORVEX_APP_EXPORT ModalOverlay *openRestartConfirmation(QWidget *context, const QStringList &work);
// True only when the user chose "Restart".
ORVEX_APP_EXPORT QCoro::Task<bool> confirmRestartForUpdate(QWidget *context, QStringList work);

// Installs the staged build and relaunches, asking first while work is in flight; `beforeRestart`
// runs just before. True when the restart was started.
ORVEX_APP_EXPORT QCoro::Task<bool> restartToUpdate(QWidget *context, UpdateController &controller,
    std::function<void()> beforeRestart, QStringList work);

// "What's new in <version>" with the notes as Markdown (no raw HTML; stock links do nothing).
ORVEX_APP_EXPORT ModalOverlay *showReleaseNotesDialog(
    QWidget *context, const QString &version, const QString &notes, Clock &clock);

} // namespace orvex
