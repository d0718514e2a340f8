#pragma once

#include "app/app_export.h"
#include "app/core/page_loader.h"
#include "app/models/valuation.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace orvex {

class OrvexApi;

// What a failed call left to show: the server's own message when it gave one.
struct OrvexValFailure {
    std::optional<QString> apiMessage;
};

// The valuation of one company with the user's driver overrides, and the on-demand AI check.
// Every load and check carries a generation; an answer for an earlier one is dropped.
class ORVEX_APP_EXPORT OrvexValController : public QObject {
    Q_OBJECT
public:
    OrvexValController(OrvexApi &api, QString symbol,
        std::function<void(const OrvexValData &)> onLoaded = {}, QObject *parent = nullptr);
    ~OrvexValController() override;

    const QString &symbol() const { return _symbol; }
    void setSymbol(const QString &symbol);

    // Without `reset` a held valuation stays on screen while the new one loads.
    void fetch(bool reset = false);
    // A slider being dragged: kept for the value it shows, not sent, no rebuild.
    void drag(const QString &key, double value);
    // A slider released: one request.
    void commit(const QString &key, double value);
    void resetDrivers();
    void runAiCheck();
    void applyAiSliders();

    // The value a control's slider shows: dragged, else committed, else its default, in range.
    double sliderValue(const OrvexValControl &control) const;

    bool loading() const { return _load.loading(); }
    const std::optional<OrvexValFailure> &error() const { return _load.error(); }
    const std::optional<OrvexValData> &data() const { return _load.data(); }
    const OverrideValues &overrides() const { return _overrides; }
    bool aiRunning() const { return _ai.loading(); }
    const std::optional<OrvexValFailure> &aiError() const { return _ai.error(); }
    const std::optional<OrvexValAiCheck> &aiCheck() const { return _ai.data(); }

Q_SIGNALS:
    void changed();

private:
    bool hasControl(const QString &key) const;

    QPointer<OrvexApi> _api;
    QString _symbol;
    PageLoader<OrvexValData, OrvexValFailure> _load;
    OverrideValues _overrides;
    QHash<QString, double> _dragValues;
    PageLoader<OrvexValAiCheck, OrvexValFailure> _ai;
};

} // namespace orvex
