#pragma once

#include "app/app_export.h"

#include <QWidget>

namespace orvex {

// A layer over a whole window that holds the keyboard while it is open: dialogs and drop-down
// panels. It follows the window's size and takes the focus; the window's shortcuts leave keys
// to it.
class ORVEX_APP_EXPORT WindowLayer : public QWidget {
    Q_OBJECT
public:
    // Covers `context`'s window.
    explicit WindowLayer(QWidget *context);

    // A layer is showing over `window`.
    static bool openOver(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace orvex
