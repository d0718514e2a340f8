#pragma once

#include "app/app_export.h"

#include <QHash>
#include <QWidget>

#include <functional>

class QBoxLayout;

namespace orvex {

class FundCompositionStrip;
class FundHoldingsTable;
class FundScreenController;
class KitButton;
class StyledText;
struct StockCardContext;

// The scrolling column of the fund page: price chart, facts, about, holdings with paging,
// sectors and countries. Cards are rebuilt when the overview changes; holdings rows are appended.
class ORVEX_APP_EXPORT FundCardColumn : public QWidget {
    Q_OBJECT
public:
    FundCardColumn(FundScreenController &controller, const StockCardContext &cards,
        std::function<void(const QString &)> onOpenSymbol, QWidget *parent = nullptr);

    void refresh();
    // The box of a section's card; null for an unknown id.
    QWidget *section(const QString &id) const { return _sections.value(id); }
    FundHoldingsTable *holdingsTable() const { return _table; }
    // Sectors and countries side by side.
    bool sideBySide() const { return _sideBySide; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *holder(const QString &id);
    void place(const QString &id, QWidget *card);
    QWidget *placeholder(const QString &title, char32_t icon) const;
    QWidget *factsCard() const;
    QWidget *aboutCard() const;
    QWidget *allocationCard(bool sectors) const;
    void refreshHoldings();

    FundScreenController &_controller;
    std::function<void(const QString &)> _onOpenSymbol;
    std::function<void(const QString &)> _openWebsite;
    class StockChart *_chart;
    QHash<QString, QWidget *> _sections;
    QBoxLayout *_allocationRow;
    bool _sideBySide = false;
    QWidget *_failure = nullptr;
    // What the static cards were last built from.
    int _builtEpoch = -2;
    qint64 _builtCount = -1;
    // The holdings card's body, kept across pages; its frame follows the subtitle.
    QWidget *_holdingsBody = nullptr;
    FundCompositionStrip *_strip = nullptr;
    FundHoldingsTable *_table = nullptr;
    StyledText *_holdingsError = nullptr;
    KitButton *_showMore = nullptr;
    QString _holdingsFrameKey;
};

} // namespace orvex
