#pragma once

#include "app/app_export.h"

#include <QAbstractButton>
#include <QList>
#include <QStringList>
#include <QWidget>

class QVBoxLayout;

#include <functional>
#include <optional>

// The small pieces the commodity cards share: the range bar, the segmented selector, the
// equal-height row and the card body with its note.
namespace orvex {

class SectionCard;

// An 11 px bar: a 3 px track filled in the accent up to the position, a round marker there and
// a 1 px tick at each average, whose tooltip names it.
class ORVEX_APP_EXPORT CommodityRangeBar : public QWidget {
    Q_OBJECT
public:
    struct Tick {
        double position = 0;
        QString tooltip;
    };
    explicit CommodityRangeBar(
        std::optional<double> position, QList<Tick> ticks = {}, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {60, 11}; }
    // Repaints in place; without a position only the track shows, or a dash when asked. Says
    // whether it repaints.
    bool setRange(std::optional<double> position, QList<Tick> ticks = {});
    void setDashWhenMissing(bool dash);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Where the marker and the ticks fall, in quarter pixels (-1: no marker).
    QList<int> drawnPlaces() const;

    std::optional<double> _position;
    QList<Tick> _ticks;
    bool _dashWhenMissing = false;
};

// The ticks of the 50- and 200-day averages within the quote's 52-week range, where usable.
ORVEX_APP_EXPORT QList<CommodityRangeBar::Tick> averageTicks(std::optional<double> average50,
    std::optional<double> average200, std::optional<double> low, std::optional<double> high);

// A 20 px box of segments, one per value; keys "<prefix>-<label>".
class ORVEX_APP_EXPORT CommoditySegmented : public QWidget {
    Q_OBJECT
public:
    CommoditySegmented(const QString &keyPrefix, const QString &semanticLabel,
        const QStringList &labels, int selected, std::function<void(int)> onChanged,
        QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A widget's height at `width`.
ORVEX_APP_EXPORT int heightAtWidth(const QWidget *widget, int width);
// Lays the children out left to right from `origin` at their widths with `gap` between them, all
// as tall as the tallest at its width; returns that height.
ORVEX_APP_EXPORT int placeEqualHeightRow(
    const QList<QWidget *> &children, const QList<int> &widths, QPoint origin, int gap = 8);

// The 6 px session dot: the positive colour while the session trades, muted otherwise.
class ORVEX_APP_EXPORT SessionDot : public QWidget {
    Q_OBJECT
public:
    explicit SessionDot(QWidget *parent = nullptr);
    void setLive(bool live);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _live = false;
};

// Cards placed by hand at the width they are given: a subclass says where; the stack is as tall
// as its cards and places them again when any of them asks for a new size.
class ORVEX_APP_EXPORT CommodityCardStack : public QWidget {
    Q_OBJECT
public:
    explicit CommodityCardStack(QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override { return {width(), heightForWidth(width())}; }

protected:
    // Places the cards at `width` when `place` is set; returns the height they take.
    virtual int arrange(int width, bool place) const = 0;
    void relayout();
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

// A section card whose subtitle and trailing control can change (the frame is rebuilt around
// the same body). The body is the content inside its padding, then, when there is a note, a
// divider and the note in muted 11 px text, pushed to the bottom when the card fills its row.
class ORVEX_APP_EXPORT CommodityCardFrame : public QWidget {
    Q_OBJECT
public:
    CommodityCardFrame(const QString &key, const QString &title, QWidget *parent = nullptr);
    void setContent(QWidget *content, int padding);
    void setSubtitle(const QString &subtitle);
    void setTrailing(QWidget *trailing);
    void setNote(const std::optional<QString> &note);
    // The body fills a bounded height (the wide layout's rows).
    void setFill(bool fill);

private:
    void rebuild();

    QString _title;
    QString _subtitle;
    QWidget *_body;
    QVBoxLayout *_contentBox;
    QWidget *_noteBox;
    class StyledText *_note;
    QWidget *_trailing = nullptr;
    bool _fill = false;
    SectionCard *_card = nullptr;
};

// "—" in the muted colour, for a missing value or chart.
ORVEX_APP_EXPORT QWidget *commodityDash();

} // namespace orvex
