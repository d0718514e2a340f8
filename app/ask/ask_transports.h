#pragma once

#include "app/app_export.h"
#include "app/ask/ask_call.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace orvex {

class OrvexApi;

// How an engine starts its Asks.
class ORVEX_APP_EXPORT AskTransport {
public:
    virtual ~AskTransport() = default;
    // Validates the request and returns the call; raises before any call exists.
    virtual AskCall start(const AskRequest &request) = 0;
};

// The panel-only operations beside start.
class ORVEX_APP_EXPORT PanelAskActions : public AskTransport {
public:
    // The widget's pending question, or none.
    virtual QCoro::Task<std::optional<PanelAskRequest>> pending(
        QString tabId, QString widgetId, bool useCurrentPanel = false)
        = 0;
    // Completes when the server confirmed the cancellation.
    virtual QCoro::Task<> cancel(PanelAskRequest request) = 0;
};

// Raises unless the ids are UUIDs, the question is not blank and a retry names attempt 1 or later.
ORVEX_APP_EXPORT void validatePanelAskRequest(const PanelAskRequest &request);
// Raises unless the ids are UUIDs and the question is neither blank nor over 32,000 characters.
ORVEX_APP_EXPORT void validateChecklistAskRequest(const ChecklistAskRequest &request);

// Panel Ask widgets' turns: new turns, retries, pending questions and cancels.
class ORVEX_APP_EXPORT PanelAskTransport : public PanelAskActions {
public:
    PanelAskTransport(OrvexApi &api, AskKeepAwake keepAwake = {});
    // A new turn without an expected attempt, a retry of the request's turn with one.
    AskCall start(const AskRequest &request) override;
    QCoro::Task<std::optional<PanelAskRequest>> pending(
        QString tabId, QString widgetId, bool useCurrentPanel = false) override;
    QCoro::Task<> cancel(PanelAskRequest request) override;

private:
    OrvexApi &_api;
    AskKeepAwake _keepAwake;
};

// The turns of a checklist run.
class ORVEX_APP_EXPORT ChecklistAskTransport : public AskTransport {
public:
    ChecklistAskTransport(OrvexApi &api, AskKeepAwake keepAwake = {});
    AskCall start(const AskRequest &request) override;

private:
    OrvexApi &_api;
    AskKeepAwake _keepAwake;
};

} // namespace orvex
