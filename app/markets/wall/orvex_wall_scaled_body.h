#pragma once

#include "app/app_export.h"

#include <QWidget>

class QGraphicsProxyWidget;
class QGraphicsScene;
class QGraphicsView;

namespace orvex {

// Holds the wall's top bar and columns. Up to 1700 wide they fill it as they are; wider, they
// are laid out in a box of its size divided by the text scale (up to 1.5) and shown scaled up
// from the top left through a graphics view, so very wide screens keep the column count and
// proportions with larger text, and clicks, keys, the wheel and hover reach them as usual.
class ORVEX_APP_EXPORT OrvexWallScaledBody : public QWidget {
    Q_OBJECT
public:
    explicit OrvexWallScaledBody(QWidget *content, QWidget *parent = nullptr);
    ~OrvexWallScaledBody() override;

    qreal scale() const { return _scale; }
    QWidget *content() const { return _content; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void place();

    QWidget *_content;
    QGraphicsView *_view;
    QGraphicsScene *_scene;
    QGraphicsProxyWidget *_proxy = nullptr;
    qreal _scale = 1;
};

} // namespace orvex
