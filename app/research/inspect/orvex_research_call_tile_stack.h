#pragma once

#include "app/app_export.h"
#include "app/research/inspect/orvex_research_call_record.h"

#include <QList>
#include <QWidget>

namespace orvex {

class OrvexResearchCallTile;

// Call tiles one under another, each as tall as it asks to be, placed by hand rather than by a
// layout. Each arrival of tiles is made hidden in a sheet of its own and shown at once: a new
// page places and shows only its own tiles, and a tile's siblings are only those that came with
// it, so appending costs the same however many tiles are shown. A tile that changes its height
// moves only what lies below it.
class ORVEX_APP_EXPORT OrvexResearchCallTileStack : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 8;

    explicit OrvexResearchCallTileStack(QWidget *parent = nullptr);

    // Tiles for `calls` under the others, in order.
    QList<OrvexResearchCallTile *> append(const QList<OrvexResearchCallRecord> &calls);
    // Deletes every tile.
    void clear();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Sheet;

    // Places the sheets under one another and takes their height.
    void placeSheets();

    QList<Sheet *> _sheets;
    int _height = 0;
    QSize _tileHint;
    QSize _tileMinimum;
};

} // namespace orvex
