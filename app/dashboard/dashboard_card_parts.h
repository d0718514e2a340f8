#pragma once

#include "app/app_export.h"
#include "app/dashboard/dashboard_card_scope.h"
#include "app/ui/palette.h"

#include <QAbstractButton>
#include <QMargins>
#include <QWidget>

#include <functional>

// Small pieces the event and reading cards of the dashboard share.
namespace orvex {

// A rounded label: the text (12/600) in its colour on that colour at 12 %, led by a 13-px icon
// when given one.
class ORVEX_APP_EXPORT DashboardPill : public QWidget {
    Q_OBJECT
public:
    DashboardPill(
        const QString &text, ColorGetter color, char32_t icon = 0, QWidget *parent = nullptr);

    const QString &text() const { return _text; }
    ColorGetter color() const { return _color; }
    char32_t icon() const { return _icon; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    ColorGetter _color;
    char32_t _icon;
};

// A 34 × 34 disc of the accent at 12 % holding a 16-px glyph in the accent.
class ORVEX_APP_EXPORT DashboardIconDisc : public QWidget {
    Q_OBJECT
public:
    explicit DashboardIconDisc(char32_t glyph, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {34, 34}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _glyph;
};

// A clickable area around one child, washed while hovered; without a tap it is inert.
class ORVEX_APP_EXPORT DashboardInkArea : public QAbstractButton {
    Q_OBJECT
public:
    DashboardInkArea(QWidget *child, qreal radius, const QMargins &padding,
        std::function<void()> onTap, QWidget *parent = nullptr);

    bool isTappable() const { return bool(_onTap); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> _onTap;
    qreal _radius;
};

// `widget` with its element key.
template<class W>
W *withKey(W *widget, const QString &key)
{
    widget->setObjectName(key);
    return widget;
}

// Runs the page's open action for a tap; what it answers and any failure are the page's to show.
ORVEX_APP_EXPORT void openFromTap(
    const DashboardOpen &open, const QString &link, const std::optional<QString> &webUrl);

// The accent at 12 %: the fill of the dashboard's discs and tonal buttons.
ORVEX_APP_EXPORT QColor accentTint();

} // namespace orvex
