#pragma once

#include "app/admin/cache/admin_cache_controller.h"
#include "app/admin/ops/admin_ops_frame.h"
#include "app/app_export.h"

class QLineEdit;

namespace orvex {

// The shared cache: the rows by type, the bulk clean-ups and the in-memory clear.
class ORVEX_APP_EXPORT AdminCacheScreen : public AdminOpsPage {
    Q_OBJECT
public:
    explicit AdminCacheScreen(OrvexApi &api, QWidget *parent = nullptr);

    AdminCacheController &controller() const { return *_controller; }

private:
    void refresh();
    QWidget *buildContent(const AdminCacheSummary &summary);
    QLineEdit *prefixField(const QString &key, const QString &hint, const QString &text);

    AdminCacheController *_controller;
    AdminRefreshButton *_refresh;
    // What was typed survives the rebuilds of the content.
    QString _prefix;
    QString _memPrefix;
};

} // namespace orvex
