#pragma once

#include "app/app_export.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace orvex {

class AdminOpsController;
class AdminRefreshButton;
class StyledText;

// The frame of every operations page: title and subtitle with the page's actions beside them,
// and the body filling the height below.
class ORVEX_APP_EXPORT AdminOpsPage : public QWidget {
    Q_OBJECT
public:
    AdminOpsPage(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    void addAction(QWidget *action);
    // Replaces the body; the page deletes the one it held.
    void setBody(QWidget *body);
    QWidget *body() const { return _body; }

    // Makes `controller` the page's state: a refresh button after the actions so far, failed
    // loads reported to the console, `refresh` on every change, and the first loud load.
    AdminRefreshButton *attach(AdminOpsController *controller, std::function<void()> refresh);

private:
    StyledText *_title;
    StyledText *_subtitle;
    QHBoxLayout *_actions;
    QVBoxLayout *_column;
    QPointer<QWidget> _body;
};

// A titled region that fills the remaining height.
ORVEX_APP_EXPORT QWidget *adminPanel(const QString &title, QWidget *child);

// An inline outcome of an action: success or failure tone, selectable text, a dismiss button.
class ORVEX_APP_EXPORT AdminNotice : public QWidget {
    Q_OBJECT
public:
    AdminNotice(const QString &message, bool error, std::function<void()> onDismiss,
        QWidget *parent = nullptr);

    const QString &message() const { return _message; }
    bool isError() const { return _error; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _message;
    bool _error;
};

// A small warning badge in the negative colour.
class ORVEX_APP_EXPORT AdminStaleBadge : public QWidget {
    Q_OBJECT
public:
    explicit AdminStaleBadge(const QString &text, QWidget *parent = nullptr);

    const QString &text() const { return _text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
};

// "Refresh", disabled while busy.
class ORVEX_APP_EXPORT AdminRefreshButton : public KitButton {
    Q_OBJECT
public:
    explicit AdminRefreshButton(QWidget *parent = nullptr);
    void setBusyState(bool busy);
};

// One line of a table cell, cut with an ellipsis; `mono` in a fixed-pitch face.
class ORVEX_APP_EXPORT AdminCell : public QWidget {
    Q_OBJECT
public:
    AdminCell(const QString &text, ColorGetter color, bool mono, QWidget *parent = nullptr);

    const QString &text() const { return _text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    ColorGetter _color;
};

ORVEX_APP_EXPORT QWidget *adminCell(
    const QString &text, ColorGetter color = &ink, bool mono = false);
inline QWidget *adminMonoCell(const QString &text, ColorGetter color = &ink)
{
    return adminCell(text, color, true);
}

// A frameless vertical scroller with `key` whose content is a column 16 px apart; the column is
// handed back in `column`.
ORVEX_APP_EXPORT QWidget *adminScrollColumn(const QString &key, QVBoxLayout **column);

// What a loaded page shows: the failure panel with its retry, a centred spinner keyed `loadingKey`
// until the first answer, else what `content` builds.
ORVEX_APP_EXPORT QWidget *adminLoadedBody(const std::optional<QString> &error, bool hasData,
    std::function<void()> retry, const QString &loadingKey,
    const std::function<QWidget *()> &content);
// A centred 20 px spinner with `key`.
ORVEX_APP_EXPORT QWidget *adminSpinner(const QString &key);

} // namespace orvex
