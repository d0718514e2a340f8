#pragma once

#include "app/app_export.h"
#include "app/ui/compact_table_layout.h"
#include "app/ui/palette.h"

#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace orvex {

class StyledText;

struct CompactTableRow {
    QList<QWidget *> cells; // one per column, in column order
    QString key;
    std::function<void()> onTap;
    QWidget *detail = nullptr; // shown under the row across the full width
    bool selected = false;
};

struct CompactTextOptions {
    ColorGetter color = nullptr;
    int maxLines = 1;
    bool numeric = false;
    bool strong = false;
};

// The dense data table: a 22-high header on `paper`, 28-high rows with hairlines, optional
// detail lines under rows. With a minimum width it scrolls sideways where it does not fit.
class ORVEX_APP_EXPORT CompactTable : public QWidget {
    Q_OBJECT
public:
    CompactTable(const QList<CompactColumn> &columns, const QList<CompactTableRow> &rows,
        std::optional<int> minWidth = std::nullopt, QWidget *parent = nullptr);

    // A 12 px cell text, `ink` unless coloured, right-aligned when numeric.
    static StyledText *text(const QString &text, const CompactTextOptions &options = {});

    // The width the table itself is laid out at (the minimum width while it scrolls).
    int tableWidth() const;
    bool scrolls() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::optional<int> _minWidth;
    QWidget *_table;
    QScrollArea *_scroll = nullptr;
};

// A small uppercase tag, 10/700, framed in its text colour at 35 %.
class ORVEX_APP_EXPORT CompactTag : public QWidget {
    Q_OBJECT
public:
    CompactTag(const QString &text, ColorGetter color = nullptr, ColorGetter background = nullptr,
        QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    ColorGetter _color;
    ColorGetter _background;
};

// A 4-high bar of a 0 to 100 score and the score with one decimal ("—" without one).
class ORVEX_APP_EXPORT CompactScoreBar : public QWidget {
    Q_OBJECT
public:
    CompactScoreBar(std::optional<double> score, ColorGetter barColor, QWidget *parent = nullptr);

    // Filled share of the bar: the score over 100 clamped to 0 … 1, 0 without a score.
    static double fillFraction(std::optional<double> score);
    static QString scoreText(std::optional<double> score);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<double> _score;
    ColorGetter _barColor;
};

// The hover arrow at the end of a row: `accent` while hovered, else `muted`.
class ORVEX_APP_EXPORT NavArrow : public QWidget {
    Q_OBJECT
public:
    NavArrow(std::function<void()> onTap, const QString &tooltip, QWidget *parent = nullptr);
    bool hovered() const { return _hovered; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> _onTap;
    bool _hovered = false;
};

} // namespace orvex
