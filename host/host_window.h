#pragma once

#include <QPointer>
#include <QWidget>

namespace orvex::host {

// A plain top-level window that shows one engine's view and tells its owner when it moves,
// resizes, changes screen or is about to close. It is hidden, not deleted, when it closes.
class HostWindow : public QWidget {
    Q_OBJECT
public:
    explicit HostWindow(QWidget *parent = nullptr);

    // Makes `content` fill the window; none removes the current content without deleting it.
    void setContent(QWidget *content);
    QWidget *content() const { return _content; }

Q_SIGNALS:
    void frameChanged();
    void willClose();

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<QWidget> _content;
    bool _watchingScreen = false;
};

// Brings a window forward as the active one: out of the minimised state, raised and activated.
void bringForward(QWidget *window);

} // namespace orvex::host
