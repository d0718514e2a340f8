#pragma once

#include "app/app_export.h"
#include "base/clock.h"

#include <QWidget>

#include <functional>

namespace orvex {

// A short message along the bottom of `host` for `duration`; a newer one replaces it.
class ORVEX_APP_EXPORT SnackBar : public QWidget {
    Q_OBJECT
public:
    static constexpr Millis kDuration {4000};

    static SnackBar *show(
        QWidget *host, const QString &text, Clock &clock, Millis duration = kDuration);

    // A bar that stays until its action is used or its close button is pressed.
    static SnackBar *showWithAction(QWidget *host, const QString &text, const QString &actionLabel,
        std::function<void()> action);
    const QString &text() const { return _text; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    SnackBar(QWidget *host, QString text);
    void place();

    QString _text;
    std::unique_ptr<ClockTimer> _expiry;
    QWidget *_actions = nullptr;
};

} // namespace orvex
