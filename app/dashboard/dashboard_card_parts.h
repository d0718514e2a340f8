#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/dashboard/dashboard_card_scope.h"
#include "app/ui/palette.h"

#include <QAbstractButton>
#include <QList>
#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>

// Small pieces the dashboard's card builders share.
namespace orvex {

class StyledText;

// The object elements of a payload value, copied, in order; none when it is not an array.
ORVEX_APP_EXPORT QList<json::Object> payloadRows(const json::Value *value);
// A value shown as a label: a string as it is, a number in its shortest text form.
ORVEX_APP_EXPORT std::optional<QString> payloadLabel(const json::Value *value);
// Muted ink without a change, the positive colour from 0 up, the negative colour below.
ORVEX_APP_EXPORT ColorGetter changeColor(std::optional<double> change);
// A magnitude with no decimals when it is whole, else with one: 12 → "12", 3.46 → "3.5".
ORVEX_APP_EXPORT QString wholeOrOneDecimal(double magnitude);

// The upper-case band label: muted 10.5/700 with letter spacing 1, 4 px of room on its right
// unless `padded` is false.
ORVEX_APP_EXPORT StyledText *stripLabel(const QString &text, bool padded = true);
// The title of a card: 14/600 in ink, on up to two lines.
ORVEX_APP_EXPORT StyledText *cardTitle(const QString &text);

// The padding and text size of a pill; the default is the badge look of the event cards.
struct DashboardPillLook {
    qreal padX = 9;
    qreal padY = 4;
    qreal fontSize = 12;
};

// A rounded label: the text (weight 600) in its colour on that colour at 12 %, led by a 13-px
// icon when given one.
class ORVEX_APP_EXPORT DashboardPill : public QWidget {
    Q_OBJECT
public:
    DashboardPill(const QString &text, ColorGetter color, char32_t icon = 0,
        QWidget *parent = nullptr, const DashboardPillLook &look = {});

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
    DashboardPillLook _look;
};

// A 34 × 34 disc of its colour (the accent unless given) at 12 % holding a 16-px glyph in that
// colour.
class ORVEX_APP_EXPORT DashboardIconDisc : public QWidget {
    Q_OBJECT
public:
    explicit DashboardIconDisc(
        char32_t glyph, QWidget *parent = nullptr, ColorGetter color = &accent);

    ColorGetter color() const { return _color; }
    QSize sizeHint() const override { return {34, 34}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _glyph;
    ColorGetter _color;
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
