#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/models/stock.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace orvex {

class ChangeLabel;
class KitButton;
class KitIconButton;
class StockMark;
class StyledText;
class VolumePill;

// One action of a page's action row.
struct StockAction {
    QString label;
    char32_t icon = 0;
    // Absent: the button is disabled.
    std::function<void()> onPressed;
    QString key;
    bool hasMenu = false;
};

// One labelled fact of the company profile.
struct ORVEX_APP_EXPORT CompanyFact {
    QString label;
    std::optional<QString> value;
    bool isLink() const;
};

// Website, industry, CEO, headquarters, employees and IPO date from the overview data.
ORVEX_APP_EXPORT QList<CompanyFact> companyProfileFacts(const json::Object &data);
// Exchange, sector, industry and currency joined by " · "; empty when none is given.
ORVEX_APP_EXPORT QString stockMetaLine(const json::Object &overview);
// The change with two decimals, "+" when zero or more.
ORVEX_APP_EXPORT QString headlineChangeText(double change);

inline constexpr int kHeaderOneRowWidth = 780;

// Who the company is, what its stock costs now, and the refresh and favourite controls.
class ORVEX_APP_EXPORT StockHeaderBar : public QWidget {
    Q_OBJECT
public:
    struct State {
        Stock stock;
        json::Object overview;
        std::optional<QString> quoteWarning;
        std::optional<QString> quoteNotice;
        bool favorite = false;
        bool favoriteSaving = false;
        // Replaces the line the overview gives (a fund's kind, issuer and asset class).
        std::optional<QString> metaLine;
        // A pill with the quote's volume, when it is known.
        bool showVolume = false;
    };

    StockHeaderBar(std::function<void()> onRefresh, std::function<void()> onToggleFavorite,
        QWidget *parent = nullptr);
    void setState(const State &state);
    // Names the name, price and meta texts for a page that keys them its own way.
    void setTextKeys(const QString &name, const QString &price, const QString &meta);
    bool oneRow() const { return _oneRow; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool oneRow);

    StockMark *_mark;
    StyledText *_symbol;
    StyledText *_title;
    StyledText *_meta;
    QWidget *_identity;
    QWidget *_textColumn;
    QWidget *_priceScroll;
    StyledText *_price;
    StyledText *_change;
    ChangeLabel *_changePercent = nullptr;
    QWidget *_priceRow;
    StyledText *_notice;
    VolumePill *_volume;
    QWidget *_actions = nullptr;
    KitIconButton *_refresh = nullptr;
    KitButton *_favorite = nullptr;
    bool _oneRow = true;
    bool _arranged = false;
};

// The page's actions as labelled buttons, or icon buttons when the labels do not fit.
class ORVEX_APP_EXPORT StockActionRow : public QWidget {
    Q_OBJECT
public:
    explicit StockActionRow(QList<StockAction> actions, QWidget *parent = nullptr);
    // Width the labelled buttons need with 6 px between them.
    int labelledWidth() const;
    bool labelled() const { return _labelled; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build(bool labelled);

    QList<StockAction> _actions;
    bool _labelled = true;
    bool _built = false;
};

} // namespace orvex
