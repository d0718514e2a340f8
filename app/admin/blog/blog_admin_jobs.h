#pragma once

#include "app/app_export.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

namespace orvex {

// A job the blog administration started: what it does and the server's id for it.
struct BlogAdminJob {
    QString title;
    qint64 jobId = 0;

    bool operator==(const BlogAdminJob &) const = default;
};

// The jobs started so far, newest first. Its owner (the console or the blog page) keeps it, so
// the list outlives the page that shows it.
class ORVEX_APP_EXPORT BlogAdminJobList : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QList<BlogAdminJob> &jobs() const { return _jobs; }
    void prepend(const BlogAdminJob &job)
    {
        _jobs.prepend(job);
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    QList<BlogAdminJob> _jobs;
};

// The idempotency keys of job starts still waiting for an answer. A start that ended without
// one (a time-out, a dropped connection) keeps its key, so the administrator's retry of the
// same request is recognised by the server and never starts a second paid job.
class ORVEX_APP_EXPORT BlogStartKeys {
public:
    // The key for `request` (what is asked, with every value that goes with it).
    QString keyFor(const QString &request);
    // The server answered `request`: a later start is a new one.
    void answered(const QString &request) { _pending.remove(request); }

private:
    QHash<QString, QString> _pending;
};

} // namespace orvex
