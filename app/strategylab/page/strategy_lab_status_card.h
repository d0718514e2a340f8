#pragma once

#include "app/app_export.h"
#include "app/strategylab/strategy_lab_run.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvex {

enum class StrategyLabTone { normal, muted, negative };

struct StrategyLabParagraph {
    QString text;
    StrategyLabTone tone = StrategyLabTone::normal;
    QString key;

    bool operator==(const StrategyLabParagraph &) const = default;
};

enum class StrategyLabRunAction { none, cancel, download, tryAnother };

// What the run view's status card shows for a run that has no report on screen.
struct StrategyLabStatusCard {
    QString title;
    char32_t icon = 0;
    QString subtitle;
    QList<StrategyLabParagraph> body;
    // The progress bar's fill, 0 to 1, when the run reports a total above 0.
    std::optional<double> progress;
    bool polled = false;
    StrategyLabRunAction action = StrategyLabRunAction::none;
};

ORVEX_APP_EXPORT StrategyLabStatusCard strategyLabStatusCard(
    const StrategyLabRun &run, bool hasReport);

} // namespace orvex
