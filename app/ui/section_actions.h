#pragma once

#include "app/app_export.h"

#include <QObject>
#include <QWidget>

#include <functional>

namespace orvex {

// Offered by a page to every section card below `host`: open the section in its own window.
class ORVEX_APP_EXPORT SectionWindowAction : public QObject {
    Q_OBJECT
public:
    SectionWindowAction(QString id, QString title, std::function<void()> open, QWidget *host);

    const QString &id() const { return _id; }
    const QString &title() const { return _title; }
    void open() const;
    void update(QString id, QString title, std::function<void()> open);

    // The nearest action above `widget`, or none.
    static SectionWindowAction *of(const QWidget *widget);
    // An OpenInWindowButton for the nearest action, or none.
    static QWidget *button(const QWidget *widget);

signals:
    void changed();

private:
    QString _id;
    QString _title;
    std::function<void()> _open;
};

// Offered by a page to every section card below `host`: add the section to a panel.
class ORVEX_APP_EXPORT SectionPanelAction : public QObject {
    Q_OBJECT
public:
    SectionPanelAction(std::function<void()> add, QWidget *host);

    void add() const;
    void setCallback(std::function<void()> add);

    static SectionPanelAction *ofAction(const QWidget *widget);

signals:
    void changed();

private:
    std::function<void()> _add;
};

// Icon button "detail-window-open-<id>" with the tooltip "Open <title> in a new window".
ORVEX_APP_EXPORT QWidget *makeOpenInWindowButton(
    const QString &id, const QString &title, std::function<void()> open);

} // namespace orvex
