#pragma once

#include "app/app_export.h"
#include "app/markets/funds/fund_model.h"

#include <QColor>
#include <QWidget>

#include <functional>

namespace orvex {

// One segment of the composition strip.
struct FundStripSegment {
    int flex = 1;
    // 0 for the accent colour, 1 for the far colour; none for the rest of the fund.
    std::optional<double> blend;
    bool gapAfter = false;
    QString tooltip;
};

// The strip of the loaded holdings with a positive weight, then the rest of the fund when any.
ORVEX_APP_EXPORT QList<FundStripSegment> fundStripSegments(const QList<FundHolding> &holdings);
// "Top n holdings" and "Everything else" or "Entire fund shown".
ORVEX_APP_EXPORT std::pair<QString, QString> fundStripLegend(const QList<FundHolding> &holdings);
// Tiles per row of the facts card at `width`.
ORVEX_APP_EXPORT int fundFactsColumns(int width);
// The holdings card's subtitle; empty without loaded holdings.
ORVEX_APP_EXPORT QString fundHoldingsSubtitle(qint64 count, const QList<FundHolding> &loaded);
ORVEX_APP_EXPORT QString fundShowMoreLabel(qint64 remaining);

inline constexpr int kFundWideTable = 640;

// How much of the fund the loaded holdings make up, as one strip with a legend.
class ORVEX_APP_EXPORT FundCompositionStrip : public QWidget {
    Q_OBJECT
public:
    explicit FundCompositionStrip(QWidget *parent = nullptr);
    void setHoldings(const QList<FundHolding> &holdings);
    const QList<FundStripSegment> &segments() const { return _segments; }
    // The segment under `x`, or -1.
    int segmentAt(int x) const;
    QSize sizeHint() const override { return {400, 40}; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QList<FundStripSegment> _segments;
    std::pair<QString, QString> _legend;
};

// The holdings table: a header and one numbered row per holding. Rows are appended as pages
// arrive; earlier rows stay as they are.
class ORVEX_APP_EXPORT FundHoldingsTable : public QWidget {
    Q_OBJECT
public:
    explicit FundHoldingsTable(
        std::function<void(const QString &)> onOpen, QWidget *parent = nullptr);
    // Appends what is new when `holdings` extends the shown list, else rebuilds.
    void setHoldings(const QList<FundHolding> &holdings, int epoch);
    int rowCount() const { return int(_rows.size()); }
    double maxWeight() const { return _max; }
    bool wide() const { return width() >= kFundWideTable; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Rows sit at fixed heights under the header, one block of rows a page, so that an append
    // places and paints past only its own block.
    void place(qsizetype fromBlock);

    std::function<void(const QString &)> _onOpen;
    QWidget *_header;
    QList<QWidget *> _rows;
    QList<QWidget *> _blocks;
    int _epoch = -1;
    double _max = 0;
};

// Sector or country shares, each with a bar against the largest.
class ORVEX_APP_EXPORT FundAllocationList : public QWidget {
    Q_OBJECT
public:
    explicit FundAllocationList(QList<FundAllocation> entries, QWidget *parent = nullptr);
    // The bar's share of the track for each entry.
    QList<double> shares() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override;
    QSize sizeHint() const override { return {300, heightForWidth(300)}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<FundAllocation> _entries;
};

// The strip's colour of a holding `blend` of the way from the accent to the far colour.
ORVEX_APP_EXPORT QColor fundStripColor(double blend);

} // namespace orvex
