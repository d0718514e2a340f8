/*
 * Declares the state and actions of one flag's detail as a QObject that a view reads through
 * getters and redraws on changed(). The signal carries no data, so a listener reads everything
 * again. Changes share one busy flag and one notice/error pair, while overrides and user search
 * keep their own errors and can load independently.
 */
#pragma once

#include "app/admin/admin_client_flags.h"
#include "app/admin/admin_users.h"
#include "app/admin/flags/admin_flags_view.h"
#include "app/app_export.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvex {

class AdminFlagsController;

// One flag's detail: its changes (each under re-confirmation, then the list reloads and hands
// over the fresh record), its current overrides and the user search for new ones.
class ORVEX_APP_EXPORT AdminFlagDetailController : public QObject {
    Q_OBJECT
public:
    AdminFlagDetailController(
        AdminFlagsController &list, AdminClientFlag flag, QObject *parent = nullptr);

    const AdminClientFlag &flag() const { return _flag; }
    bool busy() const { return _busy; }
    const std::optional<QString> &notice() const { return _notice; }
    const std::optional<QString> &error() const { return _error; }
    const std::optional<QList<AdminClientFlagOverride>> &existing() const { return _existing; }
    const std::optional<QString> &existingError() const { return _existingError; }
    const QString &query() const { return _query; }
    const QList<AdminUserRow> &results() const { return _results; }
    bool searching() const { return _searching; }
    const std::optional<QString> &searchError() const { return _searchError; }
    // The signed-in administrator's id, for "by you".
    QString administratorId() const;

    void loadOverrides();
    void search(const QString &query);
    // A bad date or an unchanged form is reported through error() or notice() without a request.
    void save(QPointer<QWidget> context, QString description, QString owner, QString retireOn);
    // These three ask for confirmation first; the task ends quietly when the answer is no.
    QCoro::Task<> setDefault(QPointer<QWidget> context, bool on);
    QCoro::Task<> setStatus(QPointer<QWidget> context, QString status);
    QCoro::Task<> retire(QPointer<QWidget> context);
    // `value` none clears the user's override.
    void setOverride(
        QPointer<QWidget> context, QString userId, QString label, std::optional<bool> value);

Q_SIGNALS:
    void changed();

private:
    using Change = std::function<QCoro::Task<boost::json::object>(OrvexApi &api)>;
    using Success = std::function<QString(const boost::json::object &answer)>;
    // `change` starts the request and `success` words the notice from its answer; both must own
    // what they capture, because they run after the caller has returned.
    QCoro::Task<> run(QPointer<QWidget> context, Change change, Success success);
    // Asks with `words`, then runs the update of this flag.
    QCoro::Task<> confirmedUpdate(
        QPointer<QWidget> context, AdminFlagDialog words, endpoints::ClientFlagUpdate update);
    QCoro::Task<> fetchOverrides(int generation);
    QCoro::Task<> fetchUsers(int generation, QString query);

    // Guarded because the list is not owned here and may be destroyed first.
    QPointer<AdminFlagsController> _list;
    // A copy, replaced by the list's fresh record after a successful change.
    AdminClientFlag _flag;
    bool _busy = false;
    std::optional<QString> _notice;
    std::optional<QString> _error;
    // None means not loaded yet, whereas an empty list means loaded with no overrides.
    std::optional<QList<AdminClientFlagOverride>> _existing;
    std::optional<QString> _existingError;
    // Number of the latest override fetch; answers to lower numbers are discarded.
    int _existingGeneration = 0;
    QString _query;
    QList<AdminUserRow> _results;
    bool _searching = false;
    std::optional<QString> _searchError;
    // Does the same for user searches, counted separately so that neither lookup cancels the
    // other.
    int _searchGeneration = 0;
};

} // namespace orvex
