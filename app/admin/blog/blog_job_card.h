#pragma once

#include "app/admin/blog/blog_job_tracker.h"
#include "app/app_export.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace orvex {

// One job's card: title, kind, status, attempts, its last error and, once it failed, Retry.
class ORVEX_APP_EXPORT BlogJobCard : public QWidget {
    Q_OBJECT
public:
    BlogJobCard(OrvexApi &api, Clock &clock, const QString &title, qint64 jobId,
        std::function<void(const QString &slug)> onOpenArticle, QWidget *parent = nullptr);

    BlogJobTracker &tracker() const { return *_tracker; }

private:
    void refresh();

    QString _title;
    BlogJobTracker *_tracker;
    std::function<void(const QString &)> _onOpenArticle;
    QVBoxLayout *_column;
};

} // namespace orvex
