#pragma once

#include "app/admin/admin_users.h"
#include "app/app_export.h"
#include "app/core/orvex_api.h"

#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <optional>

namespace orvex {

// The Users section: one page of the searchable user list, and which user's detail is open.
class ORVEX_APP_EXPORT AdminUsersController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kFirstPageSize = 25;

    AdminUsersController(OrvexApi &api, QObject *parent = nullptr);

    const QList<AdminUserRow> &rows() const { return _rows; }
    qint64 total() const { return _total; }
    qint64 page() const { return _page; }
    qint64 pageSize() const { return _pageSize; }
    const QString &query() const { return _query; }
    bool loading() const { return _loading; }
    std::exception_ptr error() const { return _error; }
    const std::optional<QString> &selectedId() const { return _selectedId; }

    // Told of every failed load (the console turns its denial into the denied state).
    std::function<void(std::exception_ptr)> onLoadFailure;

    void load();
    // A search other than the one in force goes back to page 1.
    void search(const QString &query);
    void goToPage(qint64 page);
    void choosePageSize(qint64 size);
    void open(const QString &userId);
    // Back to the list, reloaded on the same page with the same search.
    void closeDetail();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> loadPage(int generation);

    QPointer<OrvexApi> _api;
    QList<AdminUserRow> _rows;
    qint64 _total = 0;
    qint64 _page = 1;
    qint64 _pageSize = kFirstPageSize;
    QString _query;
    bool _loading = true;
    std::exception_ptr _error;
    std::optional<QString> _selectedId;
    int _generation = 0;
};

} // namespace orvex
