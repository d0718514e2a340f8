#pragma once

#include "app/app_export.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>

#include <optional>

namespace orvex {

struct ORVEX_APP_EXPORT StrategyLabPlan {
    QString title;
    QString summary;
    // Always the seven sections in their fixed order; items as given.
    QList<QPair<QString, QStringList>> sections;

    static std::optional<StrategyLabPlan> fromJson(const boost::json::value *value);
    bool operator==(const StrategyLabPlan &) const = default;
};

struct ORVEX_APP_EXPORT StrategyLabPlanState {
    QString status = QStringLiteral("not_requested");
    std::optional<StrategyLabPlan> plan;
    std::optional<QString> errorMessage;
    bool retryable = false;

    // Nothing without a string "status"; an unknown status reads as "not_requested".
    static std::optional<StrategyLabPlanState> tryParse(const boost::json::value *value);
    bool generating() const { return status == u"generating"; }
    bool operator==(const StrategyLabPlanState &) const = default;
};

// A run's trades as the server sent them, with the name to save them under.
struct StrategyLabTradesFile {
    QString fileName;
    QString csv;
};

} // namespace orvex
