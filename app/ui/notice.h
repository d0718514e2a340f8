#pragma once

#include "app/app_export.h"

#include <QWidget>

#include <functional>

namespace orvex {

enum class NoticeTone { caution, error };

struct NoticeAction {
    QString label;
    QString key;
    std::function<void()> onPressed;
    bool enabled = true;
};

// An inline message box in the caution or error colours, with an optional action button.
class ORVEX_APP_EXPORT Notice : public QWidget {
    Q_OBJECT
public:
    Notice(const QString &message, NoticeTone tone, char32_t icon = 0,
        std::optional<NoticeAction> action = std::nullopt, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    NoticeTone _tone;
};

// A centred icon, title and message, with an optional action under them; scrolls when too tall.
class ORVEX_APP_EXPORT EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(char32_t icon, const QString &title, const QString &message,
        QWidget *action = nullptr, QWidget *parent = nullptr);
};

// "Unable to load data" with the failure's text and a "Try again" button.
class ORVEX_APP_EXPORT FailurePanel : public EmptyState {
    Q_OBJECT
public:
    FailurePanel(const QString &errorText, std::function<void()> retry, QWidget *parent = nullptr);
};

} // namespace orvex
