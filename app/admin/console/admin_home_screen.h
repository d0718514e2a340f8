#pragma once

#include "app/admin/prompt_gaps/prompt_gaps_controller.h"
#include "app/app_export.h"
#include "app/shared/page_host.h"

#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>

class QHBoxLayout;
class QStackedLayout;

namespace orvex {

class AdminRailTab;
class AdminScope;
class BlogAdminJobList;
class Clock;
class OrvexApi;
struct PageContext;

// The administrators' console: a rail of ten sections and the selected section's page. When
// the server refuses the account, the whole console gives way to "Admin tools are not
// available" for good and the shell is told once.
class ORVEX_APP_EXPORT AdminHomeScreen : public QWidget, public PageHost {
    Q_OBJECT
public:
    static constexpr int kRailWidth = 210;

    // `saveDownload` saves the console's exports (the save panel unless a test gives another).
    AdminHomeScreen(OrvexApi &api, Clock &clock, std::function<void()> onDenied,
        QWidget *parent = nullptr, SaveDownload saveDownload = {});

    QWidget *widget() override { return this; }

    const QString &section() const { return _section; }
    bool denied() const { return _denied; }
    BlogAdminJobList &blogJobs() const { return *_blogJobs; }
    QWidget *page() const { return _page; }
    void select(const QString &id);

private:
    void report(std::exception_ptr failure);
    QWidget *buildRail();
    QWidget *buildPage(const QString &id);

    OrvexApi &_api;
    Clock &_clock;
    std::function<void()> _onDenied;
    SaveDownload _saveDownload;
    AdminScope *_scope;
    BlogAdminJobList *_blogJobs;
    QString _section;
    bool _denied = false;
    QStackedLayout *_stack;
    QHBoxLayout *_home;
    QList<AdminRailTab *> _tabs;
    QPointer<QWidget> _page;
};

ORVEX_APP_EXPORT PageHost *makeAdminPage(const PageContext &context);

} // namespace orvex
