#pragma once

#include "app/app_export.h"
#include "app/stock/scores/economic_moat_controller.h"

#include <QWidget>

namespace orvex {

struct StockCardContext;

// "Economic Moat": the rating badge, trajectory and spread, the thesis, and on demand the
// pricing-power verdict, the five-pillar audit and the threats.
class ORVEX_APP_EXPORT EconomicMoatCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideHeader = 920;

    EconomicMoatCard(
        const StockCardContext &context, const QString &symbol, QWidget *parent = nullptr);
    EconomicMoatController &controller() const { return *_moat; }
    bool expanded() const { return _expanded; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    QWidget *header();
    QWidget *body();
    QWidget *statusRow();
    QWidget *usableBody(const EconomicMoatData &data);
    QWidget *toggle(const QString &key, bool expand);

    EconomicMoatController *_moat;
    bool _expanded = false;
    QWidget *_content = nullptr;
};

} // namespace orvex
