/*
 * Lets a test get through modal confirmation dialogs without a user: a timer polls the window for
 * an overlay, records its texts and clicks a button. It works only while the event loop runs, and
 * the window must outlive it.
 */
#pragma once

#include "app/ui/modal_overlay.h"
#include "app/ui/styled_text.h"

#include <QAbstractButton>
#include <QList>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <exception>

// Failures as test table cells.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace orvex::test {

// Answers the confirmation dialogs that open over `window`, in order: true confirms, false
// cancels. Keeps each dialog's title and message.
class DialogAnswers : public QObject {
public:
    DialogAnswers(QWidget *window, QList<bool> answers)
        : _window(window), _answers(std::move(answers))
    {
        _timer.setInterval(1);
        connect(&_timer, &QTimer::timeout, this, [this] { answer(); });
        _timer.start();
    }

    QStringList titles;
    QStringList messages;

private:
    void answer()
    {
        auto *overlay = _window->findChild<ModalOverlay *>();
        if (!overlay || overlay->property("answered").toBool())
            return;
        // Marked before the click, so an overlay that is still there on a later tick does not use
        // up a second answer.
        overlay->setProperty("answered", true);
        if (auto *title = overlay->findChild<StyledText *>(QStringLiteral("confirmation-title")))
            titles.append(title->text());
        if (auto *message
            = overlay->findChild<StyledText *>(QStringLiteral("confirmation-message")))
            messages.append(message->text());
        // Once the answers run out, any further dialog is cancelled rather than left open to block
        // the test.
        const bool confirm = _answers.isEmpty() ? false : _answers.takeFirst();
        overlay
            ->findChild<QAbstractButton *>(confirm ? QStringLiteral("confirmation-confirm-btn")
                                                   : QStringLiteral("confirmation-cancel-btn"))
            ->click();
    }

    QWidget *_window;
    QList<bool> _answers;
    QTimer _timer;
};

} // namespace orvex::test
