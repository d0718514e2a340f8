#pragma once

#include "app/app_export.h"

#include <QWidget>
#include <boost/json.hpp>

#include <functional>

namespace orvex {

using ThesisCriterionAction = std::function<void(const boost::json::object &criterion)>;

struct KillCriteriaActions {
    ThesisCriterionAction edit;
    ThesisCriterionAction remove;
    std::function<void(const boost::json::object &criterion, const boost::json::object &rule)>
        makeAlert;
};

// The evaluated kill criteria: each with its status, condition, evidence and actions.
class ORVEX_APP_EXPORT KillCriteriaBody : public QWidget {
    Q_OBJECT
public:
    KillCriteriaBody(const boost::json::object &evidence, bool busy, KillCriteriaActions actions,
        QWidget *parent = nullptr);
};

// Risks placed by severity and probability, with their early warnings.
class ORVEX_APP_EXPORT RiskMatrixBody : public QWidget {
    Q_OBJECT
public:
    explicit RiskMatrixBody(const boost::json::object &evidence, QWidget *parent = nullptr);
};

} // namespace orvex
