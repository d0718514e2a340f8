#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/stock/page/stock_header.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <tuple>

namespace orvex {

// The overview as both overview cards read it.
struct StockOverviewState {
    bool loading = true;
    json::Object data;
    QString status = QStringLiteral("available");
    std::optional<QString> sourceTimestamp;
    std::optional<QString> error;

    friend bool operator==(const StockOverviewState &, const StockOverviewState &) = default;
};

// Market cap, volume, range, beta and dividend tiles with the financial and growth panels.
class ORVEX_APP_EXPORT KeyMetricsCard : public QWidget {
    Q_OBJECT
public:
    KeyMetricsCard(std::function<void()> onRetry, QWidget *parent = nullptr);
    void setState(
        const StockOverviewState &state, std::optional<double> price, std::optional<double> volume);

private:
    std::function<void()> _onRetry;
    QWidget *_card = nullptr;
    // What the card shows now; an equal state keeps it as it is.
    std::optional<std::tuple<StockOverviewState, std::optional<double>, std::optional<double>>>
        _shown;
};

// The company's description beside its facts; "See more" opens a description taller than them.
class ORVEX_APP_EXPORT CompanyAbout : public QWidget {
    Q_OBJECT
public:
    CompanyAbout(QString description, QList<CompanyFact> facts, std::optional<QString> website,
        QString title, bool showTitle, std::function<void(const QString &)> openWebsite,
        QWidget *parent = nullptr);
    bool expanded() const { return _expanded; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {600, heightForWidth(600)}; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Geometry {
        bool narrow = false;
        int descriptionWidth = 0;
        int factsWidth = 0;
        int facts = 0;
        int titleHeight = 0;
        int lineHeight = 0;
        int full = 0;
        bool overflow = false;
        int description = 0;
    };
    Geometry measure(int width) const;
    void relayout(int width);

    QString _description;
    QList<CompanyFact> _facts;
    bool _showTitle;
    bool _expanded = false;
    QWidget *_descriptionBlock;
    QWidget *_factsBlock;
    class StyledText *_title;
    class StyledText *_text;
    class KitButton *_toggle;
};

// The website fact first when the facts lack one.
ORVEX_APP_EXPORT QList<CompanyFact> effectiveFacts(
    const QList<CompanyFact> &facts, const std::optional<QString> &website);
// "https://" in front of an address without a scheme; none for blank or "—".
ORVEX_APP_EXPORT std::optional<QString> websiteAddress(const QString &value);

// Sector chip, description and the profile facts.
class ORVEX_APP_EXPORT CompanyProfileCard : public QWidget {
    Q_OBJECT
public:
    CompanyProfileCard(std::function<void()> onRetry,
        std::function<void(const QString &)> openWebsite, QWidget *parent = nullptr);
    void setState(const StockOverviewState &state);

private:
    std::function<void()> _onRetry;
    std::function<void(const QString &)> _openWebsite;
    QWidget *_card = nullptr;
    std::optional<StockOverviewState> _shown;
};

} // namespace orvex
