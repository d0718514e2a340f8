#pragma once

#include "app/app_export.h"
#include "app/core/shared_result.h"
#include "app/panels/panel_command_outcome.h"
#include "app/panels/panel_command_wire.h"
#include "app/panels/panel_state.h"

#include <QString>
#include <boost/json.hpp>

#include <exception>
#include <optional>

namespace orvex {

enum class PanelJobKind { operations, prompt, undo, retry };

// One queued call to change the panels; every caller merged into it waits for the same outcome.
struct PanelCommandJob {
    PanelJobKind kind = PanelJobKind::operations;
    std::optional<QString> account;
    std::optional<QString> tabId;
    boost::json::array operations;
    QString prompt;
    PanelClientSource source = PanelClientSource::manual;
    std::optional<QString> coalesceKey;
    std::optional<PanelWorkflow> workflow;
    std::optional<PanelOrigin> origin;
    std::optional<PanelCorrelation> correlation;
    // Set when an undo runs: the command it reverts.
    QString undoCommandId;
    SharedResult<PanelCommandOutcome> outcome;
};

// The id and base revision of one send; every transmission and retry of it repeats both.
struct PanelCommandAttempt {
    QString commandId;
    qint64 expectedRevision = 0;
};

// The key under which waiting edits of the same table widget, or renames of the same tab, merge;
// none for any other call.
ORVEX_APP_EXPORT std::optional<QString> panelCoalesceKey(
    const boost::json::array &operations, const std::optional<QString> &jobTab);

// `waiting` with every key of `newer` written over it.
ORVEX_APP_EXPORT boost::json::object mergedPanelOperation(
    const boost::json::object &waiting, const boost::json::object &newer);

// Whether every tab and widget the operations name is still in `state`.
ORVEX_APP_EXPORT bool panelTargetsExist(const PanelState *state,
    const std::optional<QString> &jobTab, const boost::json::array &operations);

// Whether an operation carries a whole value (a table's settings, the kill criteria, a row's
// layout) that was built on the view the user had when sending it.
ORVEX_APP_EXPORT bool carriesWholePanelValue(const boost::json::array &operations);

// A failure worth another transmission: the request never got an HTTP answer.
ORVEX_APP_EXPORT bool isPanelTransportError(std::exception_ptr error);

// The backend's non-blank sentence, else `fallback`.
ORVEX_APP_EXPORT QString panelFailureMessage(std::exception_ptr error, const QString &fallback);

// The HTTP status of a backend failure, if it has one.
ORVEX_APP_EXPORT std::optional<int> panelFailureStatus(std::exception_ptr error);

ORVEX_APP_EXPORT PanelOutcomeStatus panelOutcomeStatusOf(const QString &answerStatus);

} // namespace orvex
