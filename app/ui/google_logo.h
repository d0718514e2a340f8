#pragma once

#include "app/app_export.h"

#include <QWidget>

namespace orvex {

// The four-colour "G" mark of the Google sign-in button, 16 by 16.
class ORVEX_APP_EXPORT GoogleLogo : public QWidget {
    Q_OBJECT
public:
    explicit GoogleLogo(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orvex
