#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace orvex {

// One row of the scores summary, as read from the stock overview.
struct StockScoreRow {
    QString id;
    QString title;
    QString subtitle;
    // What a screen reader says after the title.
    QString summary;
    QString value;
    // The quality row shows its letter before the value.
    std::optional<QString> letter;
    std::optional<QString> tag;
    // Fair value against the price, in percent.
    std::optional<double> upsidePercent;
};

// Quality, moat, valuation and dividends from the overview's keys; missing or malformed keys
// show as "—" or the row's fallback subtitle.
ORVEX_APP_EXPORT QList<StockScoreRow> stockScoreRows(
    const json::Object &data, std::optional<double> fallbackPrice);

// "OrvexTolvin Scores": the four server scores, each row scrolling the page to its card.
class ORVEX_APP_EXPORT StockScoresCard : public QWidget {
    Q_OBJECT
public:
    explicit StockScoresCard(
        std::function<void(const QString &)> onSelect = {}, QWidget *parent = nullptr);
    void setState(const json::Object &data, const std::optional<QString> &updatedAt,
        std::optional<double> fallbackPrice);

private:
    std::function<void(const QString &)> _onSelect;
    json::Object _data;
    std::optional<QString> _updatedAt;
    std::optional<double> _fallbackPrice;
    QWidget *_card = nullptr;
};

} // namespace orvex
