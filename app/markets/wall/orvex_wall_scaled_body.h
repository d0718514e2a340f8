#pragma once

#include "app/app_export.h"

#include <QPointer>
#include <QWidget>

namespace orvex {

// Holds the wall's columns. Up to 1700 wide they fill it as they are; wider, they are laid out
// in a box of its size divided by the text scale (up to 1.5) and painted scaled up from the top
// left, so very wide screens keep the column count and proportions with larger text. Clicks and
// the wheel reach the scaled columns where they appear.
class ORVEX_APP_EXPORT OrvexWallScaledBody : public QWidget {
    Q_OBJECT
public:
    explicit OrvexWallScaledBody(QWidget *content, QWidget *parent = nullptr);
    ~OrvexWallScaledBody() override;

    qreal scale() const { return _scale; }
    QWidget *content() const { return _content; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void forward(QMouseEvent *event, QWidget *target);
    QWidget *targetAt(const QPointF &position) const;

    QWidget *_content;
    qreal _scale = 1;
    QPointer<QWidget> _pressed;
};

} // namespace orvex
