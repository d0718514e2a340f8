/*
 * Declares the state a view of one account reads and the calls that alter it. The view calls
 * load() once, listens to changed() and reads the accessors again each time, as the signal carries
 * no data.
 */
#pragma once

#include "app/admin/admin_user_detail.h"
#include "app/admin/users/admin_user_detail_view.h"
#include "app/app_export.h"
#include "app/core/orvex_api.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace orvex {

// One account's detail: its load, the sensitive actions and the AI switch, each run under the
// console's re-confirmation.
class ORVEX_APP_EXPORT AdminUserDetailController : public QObject {
    Q_OBJECT
public:
    AdminUserDetailController(OrvexApi &api, QString userId, QObject *parent = nullptr);

    const QString &userId() const { return _userId; }
    const std::optional<AdminUserDetail> &detail() const { return _detail; }
    bool notFound() const { return _notFound; }
    std::exception_ptr error() const { return _error; }
    bool busy() const { return _busy; }
    const std::optional<QString> &actionError() const { return _actionError; }
    const std::optional<QString> &notice() const { return _notice; }
    const std::optional<QString> &llmError() const { return _llmError; }
    bool isSelf() const;

    void load();
    // Asks first over `context`; a cancelled dialog sends nothing.
    QCoro::Task<> perform(QPointer<QWidget> context, AdminUserAction action);
    // Does nothing before the detail has loaded or while another change is running.
    QCoro::Task<> setLlm(QPointer<QWidget> context, bool enabled);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> loadDetail(int generation);

    QPointer<OrvexApi> _api;
    QString _userId;
    // Empty until the first successful load; a later failed load leaves it in place.
    std::optional<AdminUserDetail> _detail;
    bool _notFound = false;
    // Null when _notFound is set, so the two are never reported together.
    std::exception_ptr _error;
    bool _busy = false;
    std::optional<QString> _actionError;
    std::optional<QString> _notice;
    std::optional<QString> _llmError;
    // Number of the latest load; answers to earlier ones are ignored.
    int _generation = 0;
};

} // namespace orvex
