#pragma once

#include "app/app_export.h"

#include <QWidget>

namespace orvex {

// A divider of height 1 in `line` across the full width.
class ORVEX_APP_EXPORT Hairline : public QWidget {
    Q_OBJECT
public:
    explicit Hairline(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orvex
