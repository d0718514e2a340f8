#pragma once

#include "app/app_export.h"
#include "base/clock.h"

#include <QWidget>

#include <memory>

class QLineEdit;

namespace orvex {

class KitButton;

// The search box above an admin table: typing is applied once it rests for `debounce` (Enter
// applies at once), and the page hears only searches that differ from the last one applied.
class ORVEX_APP_EXPORT AdminFilterBar : public QWidget {
    Q_OBJECT
public:
    AdminFilterBar(Clock &clock, const QString &searchHint, Millis debounce = Millis(350),
        QWidget *parent = nullptr);

    QLineEdit *field() const { return _field; }
    const QString &applied() const { return _applied; }
    void reset();

Q_SIGNALS:
    // The applied search, trimmed.
    void searchChanged(const QString &search);

private:
    void typed();
    void apply();
    void refreshReset();

    Clock &_clock;
    Millis _debounce;
    QLineEdit *_field;
    KitButton *_reset;
    std::unique_ptr<ClockTimer> _pending;
    QString _applied;
};

} // namespace orvex
