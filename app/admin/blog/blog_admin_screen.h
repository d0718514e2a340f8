#pragma once

#include "app/admin/blog/blog_admin_controller.h"
#include "app/app_export.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace orvex {

class BlogJobCard;
class CheckRow;
class Clock;
class KitButton;
class KitChip;
class KitTextField;
class StyledText;

struct BlogAdminScreenOptions {
    QString initialSlug;
    // A back button shows when set.
    std::function<void()> onClose;
    // Finished jobs offer "View article" when set.
    std::function<void(const QString &slug)> onOpenArticle;
};

// The blog administration: the daily article, a custom article, actions on one article by its
// slug, and a live card per started job. The job list belongs to the caller.
class ORVEX_APP_EXPORT OrvexBlogAdminScreen : public QWidget {
    Q_OBJECT
public:
    OrvexBlogAdminScreen(OrvexApi &api, Clock &clock, BlogAdminJobList &jobs,
        BlogAdminScreenOptions options = {}, QWidget *parent = nullptr);

    BlogAdminController &controller() const { return *_controller; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildDaily();
    QWidget *buildCustom();
    QWidget *buildArticle();
    void refresh();
    void refreshJobs();
    BlogCustomRequest customRequest() const;
    QString slugText() const;

    OrvexApi &_api;
    Clock &_clock;
    BlogAdminScreenOptions _options;
    BlogAdminController *_controller;
    bool _accessChecked = false;
    StyledText *_notice;
    QWidget *_noticeBox;
    QWidget *_jobsCard;
    QVBoxLayout *_jobsColumn;
    QHash<qint64, QPointer<BlogJobCard>> _cards;
    CheckRow *_skipDigest;
    KitButton *_generate;
    KitTextField *_question;
    KitTextField *_tickers;
    KitTextField *_titleHint;
    QList<KitChip *> _lengths;
    QString _length = QStringLiteral("standard");
    CheckRow *_image;
    CheckRow *_audio;
    CheckRow *_sendDigest;
    CheckRow *_previewOnly;
    KitButton *_custom;
    KitTextField *_slug;
    QList<KitButton *> _slugButtons;
};

} // namespace orvex
