#pragma once

#include "app/admin/admin_operations.h"
#include "app/admin/ops/admin_ops_load.h"
#include "app/app_export.h"

namespace orvex {

class OrvexApi;

// The top tickers section: the most viewed within a window of days and the most favourited.
class ORVEX_APP_EXPORT AdminTopTickersController : public AdminOpsLoad<AdminTopTickers> {
    Q_OBJECT
public:
    static constexpr qint64 kMaxWindowDays = 365;
    static constexpr qint64 kMaxRows = 200;

    explicit AdminTopTickersController(OrvexApi &api, QObject *parent = nullptr);

    qint64 windowDays() const { return _windowDays; }
    qint64 limit() const { return _limit; }
    // The window the viewed list covers: the server's once it has answered.
    qint64 shownWindowDays() const { return data() ? data()->windowDays : _windowDays; }

    // Applies the typed inputs, clamped (the last applied value for one that is no number), and
    // reloads.
    void apply(const QString &windowText, const QString &limitText);

private:
    OrvexApi &_api;
    qint64 _windowDays = 30;
    qint64 _limit = 50;
};

} // namespace orvex
