#pragma once

#include "app/app_export.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace orvex {

class StrategyLabPlanController;

// The "Trading plan" card: generate on request, generating, the seven sections of a finished
// plan, or why it is unavailable with a retry when the server allows one.
class ORVEX_APP_EXPORT StrategyLabTradingPlanPanel : public QWidget {
    Q_OBJECT
public:
    explicit StrategyLabTradingPlanPanel(
        StrategyLabPlanController &controller, QWidget *parent = nullptr);

private:
    void refresh();
    QWidget *buildContent();

    StrategyLabPlanController &_controller;
    QVBoxLayout *_slot;
    QPointer<QWidget> _content;
};

} // namespace orvex
