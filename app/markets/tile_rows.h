#pragma once

#include "app/app_export.h"

#include <QWidget>

#include <functional>

namespace orvex {

// Tiles in rows of equal width, `gap` apart both ways; how many a row holds follows the width.
class ORVEX_APP_EXPORT TileRows : public QWidget {
    Q_OBJECT
public:
    TileRows(QList<QWidget *> tiles, std::function<int(int width)> columns, int gap,
        QWidget *parent = nullptr);
    int columns() const { return _columnsNow; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {600, heightForWidth(600)}; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int tileHeight() const;

    QList<QWidget *> _tiles;
    std::function<int(int)> _columns;
    int _gap;
    int _columnsNow = 1;
};

} // namespace orvex
