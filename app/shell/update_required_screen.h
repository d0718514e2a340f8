#pragma once

#include "app/app_export.h"

#include <QWidget>

namespace orvex {

// The line under the explanation: the running version and, when the server named one, the
// version it requires.
ORVEX_APP_EXPORT QString updateRequiredVersionsText(
    const QString &clientVersion, const QString &minimumVersion);

// The blocking page shown instead of the shell once the server has refused this client version.
class ORVEX_APP_EXPORT UpdateRequiredScreen : public QWidget {
    Q_OBJECT
public:
    UpdateRequiredScreen(
        const QString &clientVersion, const QString &minimumVersion, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orvex
