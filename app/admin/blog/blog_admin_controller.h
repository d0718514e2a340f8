#pragma once

#include "app/admin/blog/blog_admin_jobs.h"
#include "app/admin/blog/blog_admin_view.h"
#include "app/app_export.h"
#include "app/core/orvex_api.h"
#include "app/ui/confirmation_dialog.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace orvex {

// What a custom article asks for, taken when its button is pressed.
struct BlogCustomRequest {
    QString prompt;
    QString tickers;
    QString titleHint;
    QString length = QStringLiteral("standard");
    bool generateImage = true;
    bool generateAudio = false;
    bool sendDigest = false;
    bool previewOnly = true;
};

// The blog administration page: one action at a time, each asked first; a started job joins
// the owner's list; the outcome is one notice.
class ORVEX_APP_EXPORT BlogAdminController : public QObject {
    Q_OBJECT
public:
    BlogAdminController(OrvexApi &api, BlogAdminJobList &jobs, QObject *parent = nullptr);

    bool busy() const { return _busy; }
    const std::optional<QString> &notice() const { return _notice; }
    bool noticeIsError() const { return _noticeError; }
    BlogAdminJobList &jobs() const { return *_jobs; }

    // Told of a failure that may be the admin gate's denial.
    std::function<void(std::exception_ptr)> onFailure;

    // Once, when shown inside the console: a denial of the probe route denies the console.
    QCoro::Task<> checkAccess();
    QCoro::Task<> generateDaily(QPointer<QWidget> context, bool skipDigest);
    QCoro::Task<> generateCustom(QPointer<QWidget> context, BlogCustomRequest request);
    QCoro::Task<> regenerateImage(QPointer<QWidget> context, QString slug);
    QCoro::Task<> regenerateAudio(QPointer<QWidget> context, QString slug);
    QCoro::Task<> unpublish(QPointer<QWidget> context, QString slug);

Q_SIGNALS:
    void changed();

private:
    using Start = std::function<QCoro::Task<qint64>(OrvexApi &api, QString idempotencyKey)>;
    // Asks, then starts the job under a key kept until the server answers `request`.
    QCoro::Task<> enqueue(QPointer<QWidget> context, BlogStartWords words, QString request,
        Start start, char32_t icon = 0);
    // Asks over `context`; true once confirmed with nothing else running, and the page busy.
    QCoro::Task<bool> confirmAndStart(QPointer<QWidget> context, QString title, QString message,
        QString confirmLabel, ConfirmationOptions options);
    void failed(std::exception_ptr failure);

    QPointer<OrvexApi> _api;
    QPointer<BlogAdminJobList> _jobs;
    BlogStartKeys _keys;
    bool _busy = false;
    std::optional<QString> _notice;
    bool _noticeError = false;
};

} // namespace orvex
