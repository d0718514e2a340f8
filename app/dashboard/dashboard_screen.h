#pragma once

#include "app/app_export.h"
#include "app/dashboard/dashboard_card_scope.h"
#include "app/dashboard/dashboard_screen_controller.h"
#include "app/dashboard/dashboard_screen_view.h"
#include "app/models/dashboard.h"
#include "app/shared/page_context.h"
#include "app/shared/page_host.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace orvex {

class AlertsController;
class DashboardCardFrame;

struct DashboardScreenOptions {
    DashboardPollIntervals intervals;
};

// What a shown answer needs besides the answer: the cards' scope and the page's actions.
struct DashboardContentActions {
    DashboardCardScope scope;
    std::function<void()> onSearch;
    std::function<void(const QString &cardId)> onDismiss;
    std::function<void()> onRetry;
    AlertsController *alerts = nullptr;
};

// An answer on screen: the pinned band over the feed and the rail, side by side from 900 pixels
// of width, the rail under the feed below that. Cards are rebuilt only for a changed answer; the
// feed cards below the first screen are built right after it has painted.
class ORVEX_APP_EXPORT DashboardContent : public QWidget {
    Q_OBJECT
public:
    explicit DashboardContent(DashboardContentActions actions, QWidget *parent = nullptr);

    // `refreshFailed`: a failure is recorded while this answer stays on screen.
    void showAnswer(const DashboardData &data, const QSet<QString> &dismissed, bool refreshFailed);
    DashboardLayout layoutShown() const { return _layout; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct ShownAnswer {
        DashboardData data;
        QSet<QString> dismissed;
        bool refreshFailed = false;
    };

    void rebuildCards(const DashboardData &data);
    // Builds the frames of the cards still waiting, in order, until they fill `height` pixels.
    void buildFrames(int height);
    void buildRemainingFrames();
    void placeFeed(const DashboardData &data, const QSet<QString> &dismissed, bool refreshFailed);
    void arrange(DashboardLayout layout);

    DashboardContentActions _actions;
    QString _builtSignature;
    bool _built = false;
    std::optional<ShownAnswer> _shown;
    QList<DashboardCard> _unbuilt;
    bool _remainingQueued = false;
    QWidget *_pinned;
    QVBoxLayout *_pinnedColumn;
    QWidget *_feedColumn;
    QVBoxLayout *_feed;
    QWidget *_notice = nullptr;
    QWidget *_onboarding = nullptr;
    QWidget *_empty;
    QHash<QString, DashboardCardFrame *> _frames;
    QWidget *_rail = nullptr;
    QScrollArea *_feedScroll;
    QWidget *_railPane;
    QScrollArea *_railScroll;
    DashboardLayout _layout = DashboardLayout::railBeside;
};

// The home page: loading, the failure panel, or the answer with its refreshes and dismissals.
class ORVEX_APP_EXPORT DashboardScreen : public QWidget, public PageHost {
    Q_OBJECT
public:
    explicit DashboardScreen(
        const PageContext &context, DashboardScreenOptions options = {}, QWidget *parent = nullptr);

    DashboardScreenController &controller() const { return *_controller; }
    QWidget *widget() override { return this; }
    // The dashboard is the page on screen and no stock page is open over it: it refreshes.
    void setActive(bool active) override;

private:
    void refresh();

    Clock &_clock;
    DashboardScreenController *_controller;
    QStackedLayout *_states;
    QWidget *_loadingView;
    QWidget *_failure = nullptr;
    DashboardContent *_content;
};

ORVEX_APP_EXPORT PageHost *makeDashboardPage(const PageContext &context);

} // namespace orvex
