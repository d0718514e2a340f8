#include "app/research/inspect/orvex_research_call_tile_stack.h"

#include "app/research/inspect/orvex_research_call_tile.h"

#include <QResizeEvent>

namespace orvex {

OrvexResearchCallTileStack::OrvexResearchCallTileStack(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void OrvexResearchCallTileStack::append(OrvexResearchCallTile *tile)
{
    tile->setParent(this);
    _tiles.append(tile);
    placeFrom(_tiles.size() - 1);
    tile->show();
}

void OrvexResearchCallTileStack::clear()
{
    qDeleteAll(_tiles);
    _tiles.clear();
    _height = 0;
    updateGeometry();
}

QSize OrvexResearchCallTileStack::sizeHint() const
{
    return {_tiles.isEmpty() ? 0 : _tiles.first()->sizeHint().width(), _height};
}

QSize OrvexResearchCallTileStack::minimumSizeHint() const
{
    return {_tiles.isEmpty() ? 0 : _tiles.first()->minimumSizeHint().width(), _height};
}

int OrvexResearchCallTileStack::bottomOf(qsizetype index) const
{
    return index < 0 ? -kSpacing : _tiles[index]->y() + _tiles[index]->height();
}

void OrvexResearchCallTileStack::placeFrom(qsizetype first)
{
    int top = bottomOf(first - 1) + kSpacing;
    for (qsizetype i = first; i < _tiles.size(); ++i) {
        OrvexResearchCallTile *tile = _tiles[i];
        tile->setGeometry(0, top, width(), tile->sizeHint().height());
        top += tile->height() + kSpacing;
    }
    const int height = _tiles.isEmpty() ? 0 : top - kSpacing;
    if (height != _height) {
        _height = height;
        updateGeometry();
    }
}

bool OrvexResearchCallTileStack::event(QEvent *event)
{
    // A tile asked for another height: the tiles from it down move.
    if (event->type() == QEvent::LayoutRequest) {
        for (qsizetype i = 0; i < _tiles.size(); ++i) {
            if (_tiles[i]->height() != _tiles[i]->sizeHint().height()) {
                placeFrom(i);
                break;
            }
        }
    }
    return QWidget::event(event);
}

void OrvexResearchCallTileStack::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (event->size().width() == event->oldSize().width())
        return;
    for (OrvexResearchCallTile *tile : std::as_const(_tiles))
        tile->resize(width(), tile->height());
}

} // namespace orvex

#include "moc_orvex_research_call_tile_stack.cpp"
