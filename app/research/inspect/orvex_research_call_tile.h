#pragma once

#include "app/app_export.h"
#include "app/research/inspect/orvex_research_call_record.h"
#include "app/research/inspect/orvex_research_call_tile_layout.h"
#include "app/ui/laid_line.h"

#include <QWidget>

#include <vector>

namespace orvex {

class KitButton;

// One model call of the ledger in a bordered, rounded box: kind and model, status and spend,
// the models, tokens, costs and duration, and its identifiers behind a closed button. The tile
// lays out and paints its own texts: a ledger shows a thousand of them, and one widget each keeps
// a new page from costing more as the ledger grows. Values are selectable with the mouse and
// copied with the copy key or the context menu; the tile itself takes focus and tells assistive
// technology every text it shows.
class ORVEX_APP_EXPORT OrvexResearchCallTile : public QWidget {
    Q_OBJECT
public:
    explicit OrvexResearchCallTile(const OrvexResearchCallRecord &call, QWidget *parent = nullptr);

    const QString &callId() const { return _call.id; }
    bool identifiersShown() const { return _identifiersShown; }
    void setIdentifiersShown(bool shown);
    const QList<OrvexResearchCallTileRow> &rows() const { return _layout.rows; }
    // The part of one value selected with the mouse; empty without a selection.
    QString selectedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Laid {
        LaidLine label;
        LaidLine text;
    };
    struct Selection {
        int row = -1;
        int anchor = 0;
        int cursor = 0;
    };

    void layOut();
    // Selects characters [start, end) of the value of row `row`.
    void selectValue(int row, int start, int end);
    const std::vector<Laid> &laid() const;
    QRectF textBox(const OrvexResearchCallTileRow &row) const;
    static QRectF labelBox(const OrvexResearchCallTileRow &row);
    // The whole of a text cut short at `point`, for its tooltip.
    QString cutTextAt(const QPointF &point) const;
    int rowAt(const QPointF &point) const;
    // The value character nearest `x` in row `row`, within what is shown of it.
    int characterAt(int row, qreal x) const;
    qreal valueAdvance(int row, int characters) const;
    void copySelection() const;
    void clearSelection();
    void paintSelection(QPainter &painter, int row, const LaidLine &line) const;

    OrvexResearchCallRecord _call;
    bool _identifiersShown = false;
    OrvexResearchCallTileLayout _layout;
    KitButton *_toggle;
    // Texts laid out for one width, made again when the width changes.
    mutable std::vector<Laid> _laid;
    mutable qreal _laidWidth = -1;
    Selection _selection;
    bool _keyboardFocus = false;
};

} // namespace orvex
