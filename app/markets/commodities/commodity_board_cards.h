#pragma once

#include "app/app_export.h"
#include "app/markets/commodities/commodity_cards.h"

#include <QHash>
#include <QPointer>

class QScrollArea;

// The 52-week range lanes and the full futures board of the commodities page.
namespace orvex {

class LanePlot;
class BoardRow;

class ORVEX_APP_EXPORT RangeLanesCard : public CommodityCardFrame {
    Q_OBJECT
public:
    explicit RangeLanesCard(QWidget *parent = nullptr);
    void apply(const QList<QPair<QString, QList<LaneContract>>> &lanes,
        const std::optional<QString> &note);

private:
    QVBoxLayout *_lanes;
    QHash<QString, LanePlot *> _plots;
};

class ORVEX_APP_EXPORT FuturesBoardCard : public CommodityCardFrame {
    Q_OBJECT
public:
    FuturesBoardCard(OpenQuote open, std::function<void(const QString &group)> onSelect,
        QWidget *parent = nullptr);
    void apply(const QList<QuoteGroup> &groups, const QString &selected);
    // The table's own width: at least 900, scrolling sideways in a narrower card.
    int tableWidth() const;

private:
    void rebuildRows(const QList<QuoteGroup> &groups);

    OpenQuote _open;
    std::function<void(const QString &)> _onSelect;
    QScrollArea *_scroll;
    QWidget *_table;
    QVBoxLayout *_rows;
    QString _selected;
    QStringList _structure;
    QHash<QString, BoardRow *> _bySymbol;
};

// The lane label of a contract: its short name, a space and its position in whole percent.
ORVEX_APP_EXPORT QString laneLabelText(const LaneContract &contract);

} // namespace orvex
