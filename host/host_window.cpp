/*
 * Keeps one content widget edge to edge in a top-level window and turns Qt's move, resize, show
 * and close events into signals for the owner. Screen changes come from the native window, which
 * is there to watch only once the window is shown.
 */
#include "host/host_window.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace orvex::host {

HostWindow::HostWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void HostWindow::setContent(QWidget *content)
{
    if (_content == content)
        return;
    if (_content) {
        layout()->removeWidget(_content);
        // Leaving the layout does not change the parent; without this the old content would be
        // deleted with the window.
        _content->setParent(nullptr);
    }
    _content = content;
    if (content)
        layout()->addWidget(content);
}

void HostWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    Q_EMIT frameChanged();
}

void HostWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Q_EMIT frameChanged();
}

void HostWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The flag stops a second show from connecting again, which would report each screen change
    // twice.
    if (!_watchingScreen && windowHandle()) {
        _watchingScreen = true;
        connect(windowHandle(), &QWindow::screenChanged, this, &HostWindow::frameChanged);
    }
}

void HostWindow::closeEvent(QCloseEvent *event)
{
    Q_EMIT willClose();
    event->accept();
}

void bringForward(QWidget *window)
{
    if (!window)
        return;
    // Clears only the minimised bit, so a maximised window comes back maximised.
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace orvex::host

#include "moc_host_window.cpp"
