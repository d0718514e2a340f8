#pragma once

#include "app/models/spark_series.h"
#include "app/models/stock.h"

#include <QWidget>

#include <functional>

namespace orvex {

class KitIconButton;

// What one favourite shows besides its stock: its series, its star and the row's actions.
struct FavoriteTileInputs {
    Stock stock;
    SparkSeries spark;
    bool starred = true;
    std::function<void()> onOpen;
    std::function<void()> onToggleStar;
    // The page rebuilds its tiles on every quote: only a line shown for the first time draws in.
    bool drawIn = true;
};

// The 24 by 24 star: filled in the accent while followed, outlined once un-starred.
KitIconButton *favoriteStarButton(
    const QString &symbol, bool starred, std::function<void()> onToggle);

// The list view's row of one favourite, keyed "stock-<SYMBOL>"; a click opens the stock.
class FavoriteRow : public QWidget {
    Q_OBJECT
public:
    explicit FavoriteRow(FavoriteTileInputs inputs, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> _onOpen;
};

// The card view's quote tile of one favourite, `width` wide, keyed "stock-<SYMBOL>".
QWidget *favoriteCard(const FavoriteTileInputs &inputs, double width);

} // namespace orvex
