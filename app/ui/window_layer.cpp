/*
 * Keeps a child widget stretched over its whole window by filtering the window's resize events,
 * and tells whether such a layer is visible there.
 */
#include "app/ui/window_layer.h"

#include <QEvent>

#include <algorithm>

namespace orvex {

WindowLayer::WindowLayer(QWidget *context) : QWidget(context->window())
{
    setGeometry(parentWidget()->rect());
    setFocusPolicy(Qt::StrongFocus);
    parentWidget()->installEventFilter(this);
}

bool WindowLayer::openOver(const QWidget *window)
{
    const auto layers = window->findChildren<WindowLayer *>(Qt::FindDirectChildrenOnly);
    // A hidden layer is still a child of the window, so finding one is not enough.
    return std::any_of(
        layers.begin(), layers.end(), [](const WindowLayer *layer) { return layer->isVisible(); });
}

bool WindowLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

} // namespace orvex

#include "moc_window_layer.cpp"
