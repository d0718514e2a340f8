#pragma once

#include "app/app_export.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <qcoro/qcorotask.h>

namespace orvex {

class ModalOverlay;

// The card frame of the kit's dialogs: `surface` with a 1 px `line` border.
class ORVEX_APP_EXPORT DialogCard : public QWidget {
    Q_OBJECT
public:
    explicit DialogCard(qreal radius = 6, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal _radius;
};

// A dialog of the kit: icon and title, a body, and the buttons at the end. The overlay's answer
// is 1 for the confirm button, 0 for the cancel button; Enter confirms, Escape dismisses.
struct DialogFrame {
    char32_t icon = 0;
    QString title;
    QWidget *body = nullptr;
    QString confirmLabel;
    // No cancel button without one.
    QString cancelLabel;
    bool isDestructive = false;
    int maxWidth = 340;
    QString titleKey;
    QString confirmKey;
    QString cancelKey;
    bool dismissOnOutsideClick = true;
    // When set, the confirm button finishes only once this passes, and Enter is left to the body.
    std::function<bool()> accept;
};

ORVEX_APP_EXPORT ModalOverlay *openDialogFrame(QWidget *context, DialogFrame frame);

struct ConfirmationOptions {
    char32_t icon = 0;
    bool isDestructive = false;
};

// Shows the modal confirmation over `context`'s window. The overlay is returned at once so
// callers (and tests) can reach it; its answer is 1 for the confirm button, 0 for "Cancel".
ORVEX_APP_EXPORT ModalOverlay *openConfirmationDialog(QWidget *context, const QString &title,
    const QString &message, const QString &confirmLabel, const ConfirmationOptions &options = {});

// True when confirmed; false on "Cancel" or when dismissed.
ORVEX_APP_EXPORT QCoro::Task<bool> showConfirmationDialog(QWidget *context, QString title,
    QString message, QString confirmLabel, ConfirmationOptions options = {});

} // namespace orvex
