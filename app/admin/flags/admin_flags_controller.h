#pragma once

#include "app/admin/admin_client_flags.h"
#include "app/app_export.h"
#include "app/core/orvex_api.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace orvex {

// What the new-flag form sends.
struct AdminFlagDraft {
    QString key;
    QString description;
    QString owner;
    bool defaultEnabled = false;
    QString retireOn;
};

// The Client flags section: the list of flags, which one's detail is open, and the new-flag
// form's submission.
class ORVEX_APP_EXPORT AdminFlagsController : public QObject {
    Q_OBJECT
public:
    AdminFlagsController(OrvexApi &api, QObject *parent = nullptr);

    OrvexApi *api() const { return _api; }
    const QList<AdminClientFlag> &flags() const { return _flags; }
    bool loading() const { return _loading; }
    std::exception_ptr error() const { return _error; }
    const std::optional<QString> &selectedKey() const { return _selectedKey; }
    // The open flag while it is still in the list.
    std::optional<AdminClientFlag> selectedFlag() const;
    bool creating() const { return _creating; }
    bool createBusy() const { return _createBusy; }
    const std::optional<QString> &createError() const { return _createError; }

    // Told of every failed list load.
    std::function<void(std::exception_ptr)> onLoadFailure;

    void load();
    // Loads the list and completes once this load has applied (or was overtaken).
    QCoro::Task<> reload();
    void select(const QString &key);
    void startCreating();
    // Back to the list, which reloads.
    void back();
    // Checks the draft, then registers it under re-confirmation; back to the list on success.
    QCoro::Task<> create(QPointer<QWidget> context, AdminFlagDraft draft);

Q_SIGNALS:
    void changed();

private:
    QPointer<OrvexApi> _api;
    QList<AdminClientFlag> _flags;
    bool _loading = true;
    std::exception_ptr _error;
    std::optional<QString> _selectedKey;
    bool _creating = false;
    bool _createBusy = false;
    std::optional<QString> _createError;
    int _generation = 0;
};

} // namespace orvex
