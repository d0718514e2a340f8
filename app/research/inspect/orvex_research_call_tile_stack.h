#pragma once

#include "app/app_export.h"

#include <QList>
#include <QWidget>

namespace orvex {

class OrvexResearchCallTile;

// Call tiles one under another, each as tall as it asks to be, placed by hand rather than by a
// layout: a new page places only its own tiles, so appending costs the same however many tiles
// are shown. A tile that changes its height moves only the tiles below it.
class ORVEX_APP_EXPORT OrvexResearchCallTileStack : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 8;

    explicit OrvexResearchCallTileStack(QWidget *parent = nullptr);

    // Takes the tile and places it under the others.
    void append(OrvexResearchCallTile *tile);
    // Deletes every tile.
    void clear();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Places tiles from `first` on, below the one before it.
    void placeFrom(qsizetype first);
    int bottomOf(qsizetype index) const;

    QList<OrvexResearchCallTile *> _tiles;
    int _height = 0;
};

} // namespace orvex
