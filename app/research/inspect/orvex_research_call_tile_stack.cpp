/*
 * Stacks call tiles in two levels: the stack positions sheets, and each sheet positions the tiles
 * of one append. Width travels down, from the stack's resizeEvent to each sheet and on to its
 * tiles. Height travels up, from a tile's layout request through its sheet to _height, which both
 * size hints report to the layout around the stack. Since no layout manages the tiles, a change
 * that alters a sheet's height has to be followed by placeSheets.
 */
#include "app/research/inspect/orvex_research_call_tile_stack.h"

#include "app/research/inspect/orvex_research_call_tile.h"

#include <QResizeEvent>

namespace orvex {

class OrvexResearchCallTileStack::Sheet : public QWidget {
public:
    // The tiles are children of the sheet, so deleting the sheet deletes them too.
    Sheet(const QList<OrvexResearchCallRecord> &calls, OrvexResearchCallTileStack *stack)
        : QWidget(stack), _stack(stack)
    {
        _tiles.reserve(calls.size());
        for (const OrvexResearchCallRecord &call : calls)
            _tiles.append(new OrvexResearchCallTile(call, this));
        placeTiles(stack->width());
    }

    const QList<OrvexResearchCallTile *> &tiles() const { return _tiles; }

    // Places the tiles for `width` and takes their height.
    void placeTiles(int width)
    {
        // Tiles 40 and 60 high start at 0 and 48; top ends at 116, and the sheet is 108 high
        // without the last gap.
        int top = 0;
        for (OrvexResearchCallTile *tile : std::as_const(_tiles)) {
            tile->setGeometry(0, top, width, tile->sizeHint().height());
            top += tile->height() + kSpacing;
        }
        resize(width, std::max(0, top - kSpacing));
    }

protected:
    bool event(QEvent *event) override
    {
        // A tile asked for another height.
        if (event->type() == QEvent::LayoutRequest) {
            placeTiles(width());
            _stack->placeSheets();
        }
        return QWidget::event(event);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // placeTiles resizes the sheet itself, and that height-only change comes back here; the
        // width test ends the recursion.
        if (event->size().width() != event->oldSize().width())
            placeTiles(width());
    }

private:
    OrvexResearchCallTileStack *_stack;
    QList<OrvexResearchCallTile *> _tiles;
};

OrvexResearchCallTileStack::OrvexResearchCallTileStack(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QList<OrvexResearchCallTile *> OrvexResearchCallTileStack::append(
    const QList<OrvexResearchCallRecord> &calls)
{
    // first() below needs at least one tile.
    if (calls.isEmpty())
        return {};
    auto *sheet = new Sheet(calls, this);
    _sheets.append(sheet);
    // The width hints come from the first tile of the latest append and outlast clear().
    _tileHint = sheet->tiles().first()->sizeHint();
    _tileMinimum = sheet->tiles().first()->minimumSizeHint();
    placeSheets();
    sheet->show();
    return sheet->tiles();
}

void OrvexResearchCallTileStack::clear()
{
    // Tile pointers handed out by append dangle from here on.
    qDeleteAll(_sheets);
    _sheets.clear();
    placeSheets();
}

QSize OrvexResearchCallTileStack::sizeHint() const
{
    return {_tileHint.width(), _height};
}

QSize OrvexResearchCallTileStack::minimumSizeHint() const
{
    return {_tileMinimum.width(), _height};
}

void OrvexResearchCallTileStack::placeSheets()
{
    int top = 0;
    for (Sheet *sheet : std::as_const(_sheets)) {
        sheet->move(0, top);
        top += sheet->height() + kSpacing;
    }
    const int height = std::max(0, top - kSpacing);
    // The surrounding layout is asked to measure again only when the total height really changed.
    if (height != _height) {
        _height = height;
        updateGeometry();
    }
}

void OrvexResearchCallTileStack::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (event->size().width() == event->oldSize().width())
        return;
    // The height is passed unchanged; the sheet's own resizeEvent places its tiles for the new
    // width and then corrects it.
    for (Sheet *sheet : std::as_const(_sheets))
        sheet->resize(width(), sheet->height());
}

} // namespace orvex

#include "moc_orvex_research_call_tile_stack.cpp"
