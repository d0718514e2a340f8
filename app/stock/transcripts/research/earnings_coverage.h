#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/ui/palette.h"

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <optional>

namespace orvex {

class OrvexApi;

// Which sources the backend holds for one earnings event: labels and looks of its sources.
namespace earnings_coverage {

struct StateStyle {
    ColorGetter color;
    char32_t icon;
    QString label;
    bool mirrored = false;
};
ORVEX_APP_EXPORT StateStyle stateStyle(const QString &state);
ORVEX_APP_EXPORT QString kindLabel(const QString &kind);
// "Sources for <year> Q<quarter>", with the period end when there is one.
ORVEX_APP_EXPORT QString title(const json::Object &coverage, int year, int quarter);
// False only for the JSON literal false.
ORVEX_APP_EXPORT bool aligned(const json::Object &coverage);
// "<kind label>: <reason>" for each source with a reason.
ORVEX_APP_EXPORT QStringList reasonLines(const json::Object &coverage);

} // namespace earnings_coverage

// Loads the coverage of one event; only the newest request's outcome counts.
class ORVEX_APP_EXPORT EarningsCoverageLoader : public QObject {
    Q_OBJECT
public:
    EarningsCoverageLoader(OrvexApi &api, QObject *parent = nullptr);
    ~EarningsCoverageLoader() override;

    // A different event forgets the coverage and loads again.
    void setEvent(const QString &symbol, int year, int quarter);
    void load();

    const std::optional<json::Object> &coverage() const { return _coverage; }
    bool loading() const { return _loading; }
    bool failed() const { return _failed; }
    int year() const { return _year; }
    int quarter() const { return _quarter; }

signals:
    void changed();

private:
    QCoro::Task<> loadTask(int generation);

    QPointer<OrvexApi> _api;
    QString _symbol;
    int _year = 0;
    int _quarter = 0;
    std::optional<json::Object> _coverage;
    bool _loading = true;
    bool _failed = false;
    int _generation = 0;
};

} // namespace orvex
