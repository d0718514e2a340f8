#pragma once

#include "app/app_export.h"
#include "app/ui/palette.h"
#include "app/ui/text_style.h"

#include <QMargins>
#include <QVBoxLayout>
#include <QWidget>

namespace orvex {

// The colours of a badge or tag: text, background and border.
struct CardTone {
    ColorGetter text;
    ColorGetter background;
    ColorGetter border;
};

// Light / dark pairs the grade cards share with no palette role of their own.
ORVEX_APP_EXPORT QColor toneBlueText();
ORVEX_APP_EXPORT QColor toneBlueBackground();
ORVEX_APP_EXPORT QColor toneBlueBorder();
ORVEX_APP_EXPORT QColor toneAmberText();
ORVEX_APP_EXPORT QColor toneOrangeText();
ORVEX_APP_EXPORT QColor toneOrangeBackground();
ORVEX_APP_EXPORT QColor toneOrangeBorder();
ORVEX_APP_EXPORT QColor toneNeutralText();
ORVEX_APP_EXPORT QColor toneNeutralBorder();
// The narrative boxes: `faintTeal` at 50 % framed in `accent` at 20 %.
ORVEX_APP_EXPORT QColor narrativeBackground();
ORVEX_APP_EXPORT QColor narrativeBorder();

class StyledText;

// `color` with its opacity set to `alpha` (0 … 1).
ORVEX_APP_EXPORT QColor withAlpha(QColor color, qreal alpha);
// A text that wraps onto at most `lines` lines.
ORVEX_APP_EXPORT StyledText *wrappedText(
    const QString &text, const TextStyle &style, ColorGetter color, int lines = 20);
// A one-line section heading inside a grade card: 13/700, spacing -0.2, `ink`.
ORVEX_APP_EXPORT StyledText *cardHeading(const QString &text);
// `items` in rows that wrap.
ORVEX_APP_EXPORT QWidget *flowOf(const QList<QWidget *> &items, int spacing, int runSpacing);

// A framed upper-case word in a tone: padding 8 × 3.5, radius 5, weight 700, spacing 0.4.
class ORVEX_APP_EXPORT ToneBadge : public QWidget {
    Q_OBJECT
public:
    ToneBadge(
        const QString &text, const CardTone &tone, qreal fontSize = 11, QWidget *parent = nullptr);

    const QString &text() const { return _text; }
    const CardTone &tone() const { return _tone; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    CardTone _tone;
    QFont _font;
};

// A padded rounded box around a column of children; colours read when it paints.
class ORVEX_APP_EXPORT ToneBox : public QWidget {
    Q_OBJECT
public:
    struct Style {
        ColorGetter fill = &surface;
        // Nothing: no border.
        ColorGetter border = &line;
        qreal radius = 4;
        QMargins padding {8, 8, 8, 8};
        int spacing = 0;
        qreal fillOpacity = 1;
    };
    explicit ToneBox(const Style &style, QWidget *parent = nullptr);

    QVBoxLayout *column() const { return _column; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Style _style;
    QVBoxLayout *_column;
};

} // namespace orvex
