#pragma once

#include "app/app_export.h"
#include "app/ui/research_markdown_document.h"
#include "app/ui/research_markdown_model.h"

#include <QHash>
#include <QImage>
#include <QSizeF>
#include <QUrl>
#include <QtNumeric>

#include <functional>
#include <optional>

class QPainter;
class QTextLayout;

namespace orvex {

// Content widths of a table's columns in `available` (padding and borders left out): every column
// its natural width when all fit; otherwise columns narrower than an equal share keep their width
// and the others share the rest equally, none narrower than a small floor.
ORVEX_APP_EXPORT QList<qreal> researchTableColumnWidths(
    const QList<qreal> &natural, qreal available);

// A table of a research text. Each row is one inline object of the document; a row is laid out
// when the document asks for its size and drawn only when it is on screen, so a long table costs
// little more than its visible rows. Cells wrap within their columns.
class ORVEX_APP_EXPORT ResearchTable {
public:
    struct Options {
        bool stockChipsEnabled = true;
        std::function<ResearchImageState(const QUrl &)> imageState;
    };

    ResearchTable(const MarkdownBlock &table, const Options &options);
    ~ResearchTable();

    int rowCount() const { return int(_rows.size()); }
    // The row as copied: its cells' text, tab-separated.
    QString copyText(int row) const;
    // The size of a row when the table is laid out in `width`.
    QSizeF rowSize(int row, qreal width);
    // Draws a row laid out at the width of its last size into `rect`.
    void paintRow(QPainter &painter, const QRectF &rect, int row);
    // The run under `point`, relative to the row's top left.
    std::optional<MarkdownInline> runAt(int row, QPointF point) const;

private:
    struct Segment;
    class CellLayout;

    QString imageText(const MarkdownInline &image) const;
    QList<Segment> segments(int row, int column) const;
    qreal lineHeight(int row) const;
    bool wraps(int row, int column) const;
    CellLayout cellLayout(const QList<Segment> &parts, int row, int column) const;
    qreal cellHeight(int row, int column) const;
    qreal columnLeft(int column) const;
    void layOut(qreal width);
    void paintChips(
        QPainter &painter, const Segment &segment, const QTextLayout &layout, QPointF origin) const;

    QList<QList<MarkdownInlines>> _rows;
    QList<MarkdownBlock::Alignment> _alignments;
    bool _stockChipsEnabled;
    QHash<QUrl, ResearchImageState> _images;
    // Estimated natural width of every cell, row by row; cells with pictures or hard breaks are
    // always laid out.
    QList<qreal> _cellNatural;
    QList<qreal> _natural;
    // Not laid out yet: no width equals it.
    qreal _width = qQNaN();
    QList<qreal> _columns;
    QList<qreal> _rowHeights;
};

} // namespace orvex
