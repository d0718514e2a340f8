/*
 * Lays tiles out in a grid of equal cells, each as high as the tallest tile's hint, and derives
 * its own height from its width.
 */
#include "app/markets/tile_rows.h"

#include <QResizeEvent>

#include <cmath>

namespace orvex {

TileRows::TileRows(
    QList<QWidget *> tiles, std::function<int(int width)> columns, int gap, QWidget *parent)
    : QWidget(parent), _tiles(std::move(tiles)), _columns(std::move(columns)), _gap(gap)
{
    for (QWidget *tile : _tiles)
        tile->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int TileRows::tileHeight() const
{
    int height = 0;
    for (QWidget *tile : _tiles)
        height = std::max(height, tile->sizeHint().height());
    return height;
}

int TileRows::heightForWidth(int width) const
{
    const int columns = std::max(1, _columns(width));
    // Rounds up: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows, and no tiles give 0.
    const int rows = int((_tiles.size() + columns - 1) / columns);
    return rows * tileHeight() + std::max(0, rows - 1) * _gap;
}

void TileRows::resizeEvent(QResizeEvent *event)
{
    const int width = event->size().width();
    _columnsNow = std::max(1, _columns(width));
    // Kept fractional so that rounding does not add up: width 605, 4 columns and gap 10 give
    // 143.75, so tiles start at 0, 154, 308 and 461, each 143 wide.
    const double tileWidth = (width - (_columnsNow - 1) * double(_gap)) / _columnsNow;
    for (qsizetype i = 0; i < _tiles.size(); ++i) {
        const int column = int(i % _columnsNow);
        const int row = int(i / _columnsNow);
        _tiles[i]->setGeometry(int(std::round(column * (tileWidth + _gap))),
            row * (tileHeight() + _gap), int(std::floor(tileWidth)), tileHeight());
    }
    setMinimumHeight(heightForWidth(width));
}

} // namespace orvex

#include "moc_tile_rows.cpp"
