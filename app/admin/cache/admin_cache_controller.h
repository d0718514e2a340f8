#pragma once

#include "app/admin/admin_operations.h"
#include "app/admin/ops/admin_ops_load.h"
#include "app/app_export.h"

#include <QPointer>
#include <QWidget>

namespace orvex {

class OrvexApi;

// The shared cache section: the rows by type and the five confirmed clean-ups with their notices.
class ORVEX_APP_EXPORT AdminCacheController : public AdminOpsLoad<AdminCacheSummary> {
    Q_OBJECT
public:
    explicit AdminCacheController(OrvexApi &api, QObject *parent = nullptr);

    bool acting() const { return _acting; }
    const std::optional<QString> &notice() const { return _notice; }
    bool noticeIsError() const { return _noticeError; }
    bool memClearAvailable() const { return _memClearAvailable; }

    // Each asks over `context` first and then runs under the console's re-confirmation.
    void expireType(const AdminCacheStat &stat, QPointer<QWidget> context);
    void expirePrefix(const QString &prefix, QPointer<QWidget> context);
    void deleteExpired(QPointer<QWidget> context);
    void deleteAll(QPointer<QWidget> context);
    void clearMemory(const QString &prefix, QPointer<QWidget> context);
    void dismissNotice();

private:
    struct Expiry {
        QString title;
        QString message;
        QString button;
        QString mode;
        QString value;
        std::function<QString(qint64 deleted)> success;
    };
    void say(const QString &text, bool error);
    // Runs `expiry` unless an action is running.
    void start(Expiry expiry, QPointer<QWidget> context);
    QCoro::Task<> runExpiry(Expiry expiry, QPointer<QWidget> context);
    QCoro::Task<> runMemClear(QString prefix, QPointer<QWidget> context);
    // Asks the administrator; when they confirmed and no other action started meanwhile, the
    // action starts (everything that acts is disabled, the notice goes) and this is true.
    QCoro::Task<bool> confirmed(
        QPointer<QWidget> context, QString title, QString message, QString button);

    OrvexApi &_api;
    bool _acting = false;
    std::optional<QString> _notice;
    bool _noticeError = false;
    bool _memClearAvailable = true;
};

} // namespace orvex
