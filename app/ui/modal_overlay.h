#pragma once

#include "app/app_export.h"
#include "app/ui/window_layer.h"
#include "base/clock.h"

#include <QFuture>
#include <QImage>
#include <QPromise>

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace orvex {

// A modal layer over a whole window: the window blurred and dimmed behind a centred card. A
// click outside the card or Escape dismisses it. It ends once, with the answer given to
// finish() or with `dismissed`, also when the window goes away first.
class ORVEX_APP_EXPORT ModalOverlay : public WindowLayer {
    Q_OBJECT
public:
    static constexpr int dismissed = -1;
    // How long the layer takes to fade in and the card to grow to its size.
    static constexpr Millis kEntry {180};

    // Covers `context`'s window and shows `card` (at most `maxCardWidth` wide) in its middle.
    ModalOverlay(QWidget *context, QWidget *card, int maxCardWidth);
    ~ModalOverlay() override;

    void finish(int answer);
    // A click beside the card dismisses unless switched off.
    void setDismissOnOutsideClick(bool on) { _dismissOnOutsideClick = on; }
    // The card's scale when it starts to enter.
    void setEntryScale(qreal from) { _entryScale = from; }
    // Enter (and the keypad's Enter) finish with this answer once set.
    void setConfirmAnswer(int answer) { _confirmAnswer = answer; }
    // Where the card sits, given the overlay's size; centred at most `maxCardWidth` wide unless
    // set.
    void setPlacement(std::function<QRect(QSize)> placement);
    // A click beside the card and Escape call this instead of dismissing, so the card can ask
    // before it goes.
    void setDismissHandler(std::function<void()> handler) { _dismissHandler = std::move(handler); }
    // Waits for the answer; the overlay deletes itself once it has ended.
    QCoro::Task<int> answer();

signals:
    void finished(int answer);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void requestDismissal();
    void enterScaled();

    QWidget *_card;
    int _maxCardWidth;
    QImage _backdrop;
    bool _ended = false;
    bool _dismissOnOutsideClick = true;
    qreal _entryScale = 0.94;
    std::optional<int> _confirmAnswer;
    std::function<QRect(QSize)> _placement;
    std::function<void()> _dismissHandler;
    // The answer outlives the overlay, so a waiter resumes even when the window is deleted.
    QPromise<int> _answer;
};

} // namespace orvex
