#pragma once

#include "app/admin/admin_operations.h"
#include "app/admin/ops/admin_ops_load.h"
#include "app/app_export.h"

namespace orvex {

class OrvexApi;

// The model spend section: users by tokens, 50 a page, and one user's breakdown by model and
// call type. Counts only.
class ORVEX_APP_EXPORT AdminSpendController : public AdminOpsLoad<QList<AdminTokenUser>> {
    Q_OBJECT
public:
    static constexpr qint64 kPageSize = 50;

    explicit AdminSpendController(OrvexApi &api, QObject *parent = nullptr);

    qint64 page() const { return _page; }
    int rowCount() const { return data() ? int(data()->size()) : 0; }
    bool hasPrevious() const { return _page > 1 && !loading(); }
    bool hasNext() const { return rowCount() >= kPageSize && !loading(); }
    void goToPage(qint64 page);

    const std::optional<AdminTokenUser> &selected() const { return _selected; }
    const std::optional<QList<AdminTokenBreakdown>> &breakdown() const { return _breakdown; }
    // "No usage found for this user." for a 404, else the failure's text.
    const std::optional<QString> &detailError() const { return _detailError; }
    bool detailLoading() const { return _detailLoading; }
    void open(const AdminTokenUser &user);
    // Back to the list as it was; a breakdown on its way is dropped.
    void back();

private:
    QCoro::Task<> loadBreakdown(QString userId, int generation);

    OrvexApi &_api;
    qint64 _page = 1;
    std::optional<AdminTokenUser> _selected;
    std::optional<QList<AdminTokenBreakdown>> _breakdown;
    std::optional<QString> _detailError;
    bool _detailLoading = false;
    int _detailGeneration = 0;
};

} // namespace orvex
