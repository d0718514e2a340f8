#pragma once

#include "app/app_export.h"
#include "app/stock/scores/orvexval_controller.h"

#include <QWidget>

class QBoxLayout;

namespace orvex {

class OrvexApi;
class StyledText;
struct StockCardContext;

// "OrvexVal": bear, base and bull fair values against the price, what the price implies, the
// schedule behind the value, driver sliders sent back as overrides, and the AI check.
class ORVEX_APP_EXPORT OrvexValCard : public QWidget {
    Q_OBJECT
public:
    // Each loaded valuation goes to the context's onValuation.
    OrvexValCard(const StockCardContext &context, const QString &symbol, QWidget *parent = nullptr);
    OrvexValController &controller() const { return *_valuation; }

private:
    void refresh();
    QWidget *body();
    QWidget *errorBody(const OrvexValFailure &failure);
    QWidget *unavailableBody();
    QWidget *availableBody(const OrvexValData &data);
    QWidget *scenarios(const OrvexValData &data);
    QWidget *rangeLegend(const OrvexValData &data);
    QWidget *lookThrough(const OrvexValData &data, const OrvexValLookThrough &look);
    QWidget *expectations(const OrvexValExpectations &expectations);
    QWidget *breakdown(const OrvexValData &data);
    QWidget *drivers(const OrvexValData &data);
    QWidget *aiCheckPanel();
    QWidget *aiResult(const OrvexValAiCheck &check);

    OrvexApi &_api;
    OrvexValController *_valuation;
    QWidget *_card = nullptr;
};

} // namespace orvex
