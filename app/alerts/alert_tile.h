#pragma once

#include "app/alerts/alert_open.h"
#include "app/alerts/inbox_models.h"
#include "app/app_export.h"

#include <QDateTime>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace orvex {

class AlertsController;
class StyledText;

// The icon of an alert kind, as a Material Icons code point.
ORVEX_APP_EXPORT char32_t alertKindIcon(const QString &kind);

// Marks the alert read without waiting and follows its link when it has one; a failed mark is
// silent and the link is followed all the same.
ORVEX_APP_EXPORT void openAlert(
    AlertsController &controller, const InboxAlert &alert, const AlertOpen &open);

// One alert as a row of the inbox: unread dot, kind icon, title, body, symbol and age. The
// compact form (popover, dashboard rail) is tighter and always shows the age on a second line.
class ORVEX_APP_EXPORT AlertTile : public QWidget {
    Q_OBJECT
public:
    AlertTile(const InboxAlert &alert, bool compact, const QDateTime &now,
        std::function<void()> onTap, QWidget *parent = nullptr);

    // Brings the row in line with its alert now: only the age is redrawn while the alert is
    // unchanged, so a refresh of a long list keeps its rows.
    void setAlert(const InboxAlert &alert, const QDateTime &now);
    const InboxAlert &alert() const { return _alert; }
    // A 1-px line above the row, between it and the row before.
    void setDivided(bool divided);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void build(const QDateTime &now);
    QString age(const QDateTime &now) const;

    InboxAlert _alert;
    bool _compact;
    bool _divided = false;
    std::function<void()> _onTap;
    QWidget *_content = nullptr;
    StyledText *_time = nullptr;
};

} // namespace orvex
