#pragma once

#include "app/app_export.h"
#include "app/ui/text_style.h"

#include <QAbstractButton>

namespace orvex {

class StyledText;

// A switch row: title and optional subtitle on the left, a small track-and-knob switch on the
// right. The whole row toggles; the accent colour marks it on.
class ORVEX_APP_EXPORT SwitchRow : public QAbstractButton {
    Q_OBJECT
public:
    SwitchRow(const QString &title, const QString &subtitle, TextStyle titleStyle = {13, 400},
        TextStyle subtitleStyle = {12, 400, 0, 1.35}, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void place();

    StyledText *_title;
    StyledText *_subtitle = nullptr;
};

// A bare switch, for a place that names what it turns on: the track and knob of a switch row.
class ORVEX_APP_EXPORT KitSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit KitSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A dense check box row: the box first, then the title (13, ink); the accent colour marks it
// ticked.
class ORVEX_APP_EXPORT CheckRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit CheckRow(const QString &title, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orvex
