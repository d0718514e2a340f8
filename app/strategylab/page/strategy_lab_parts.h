#pragma once

#include "app/strategylab/strategy_lab_report.h"
#include "app/ui/palette.h"
#include "app/ui/text_style.h"

#include <QLabel>
#include <QPointer>

#include <functional>

class QBoxLayout;
class QVBoxLayout;

namespace orvex {

class KitButton;

// Wrapping text the user can select and copy; its colour is read when it paints.
class StrategyLabText : public QLabel {
    Q_OBJECT
public:
    StrategyLabText(const QString &text, ColorGetter color = &ink, const TextStyle &style = {12},
        QWidget *parent = nullptr);

    // At least as tall as its lines at the width it has, so a scrolling column never squeezes it.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ColorGetter _color;
};

// A bar filled to `fraction` in the accent colour on the line colour.
class StrategyLabProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit StrategyLabProgressBar(double fraction, QWidget *parent = nullptr);
    double fraction() const { return _fraction; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double _fraction;
};

// A column without margins or spacing; gaps are added where the layout asks for them.
QVBoxLayout *strategyLabColumn(QWidget *widget);
QWidget *strategyLabKeyed(QWidget *widget, const QString &key);
// Puts `next` (none for nothing) in `current`'s place at the end of `slot`; the old one goes.
void strategyLabReplace(QBoxLayout *slot, QPointer<QWidget> &current, QWidget *next);

// "Download trades", or "Downloading" and disabled while a download runs.
KitButton *strategyLabDownloadButton(bool downloading, std::function<void()> onPressed);
void showStrategyLabDownloading(KitButton *button, bool downloading);
// "Back to Strategy Lab".
KitButton *strategyLabBackButton(std::function<void()> onBack);
// (label, value) pairs as plain tiles, four to a row, keyed "<prefix>-<label>".
QWidget *strategyLabPairTiles(const QList<StrategyLabPair> &pairs, const QString &prefix);

} // namespace orvex
