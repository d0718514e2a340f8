#pragma once

#include "app/app_export.h"
#include "app/ui/palette.h"

#include <QWidget>

namespace orvex {

// A short label on a tint of its own colour ("admin", "disabled", a flag's status).
class ORVEX_APP_EXPORT AdminPill : public QWidget {
    Q_OBJECT
public:
    AdminPill(const QString &text, ColorGetter color, qreal tint = 0.10, QWidget *parent = nullptr);

    const QString &text() const { return _text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    ColorGetter _color;
    qreal _tint;
};

} // namespace orvex
