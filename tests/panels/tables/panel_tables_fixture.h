#pragma once

#include "app/panels/widgets/panels_scope.h"
#include "app/panels/widgets/panels_visibility.h"
#include "engine/engine.h"
#include "tests/panels/panels_workspace_fixture.h"

#include <QScopeGuard>

namespace orvex::test {

// The sample user's panels with a page that shows: the screen ("Quality compounders") with its
// definition and its table of matches, and the research panel with a metric grid.
struct PanelTablesFixture : PanelsWorkspaceFixture {
    PanelTablesFixture()
    {
        load();
        visibility.setPageVisible(true);
    }
    PanelTabRef tab(const QString &title) const
    {
        for (const PanelTabRef &each : workspace->state()->tabs())
            if (each->title() == title)
                return each;
        return nullptr;
    }
    PanelTabRef screenTab() const { return tab(QStringLiteral("Quality compounders")); }
    PanelTabRef researchTab() const { return tab(QStringLiteral("EMBR research")); }
    static PanelWidget widgetOf(const PanelTabRef &of, const QString &type)
    {
        for (const PanelWidget &widget : of->document().widgets())
            if (widget.type() == type)
                return widget;
        return PanelWidget::fromJson(panel_json::Object {});
    }
    QString dataPath(const PanelTabRef &of, const QString &type) const
    {
        return QStringLiteral("/api/v1/panels/tabs/%1/widgets/%2/data")
            .arg(of->id(), widgetOf(of, type).id());
    }
    // The "mode" of each request to `path`, "" when none was named.
    QStringList modes(const QString &path) const
    {
        QStringList sent;
        for (const auto &request : session.backend.requestsTo(path))
            sent.append(QUrlQuery(request.query).queryItemValue(QStringLiteral("mode")));
        return sent;
    }
    PanelsScope scope() { return {.api = *session.api, .clock = clock, .visibility = visibility}; }

    PanelsVisibility visibility;
};

// Lets periodic timers run for the scope of the guard, as outside the test binding.
inline auto periodicTimersOn()
{
    engine::Engine::setTestBinding(false);
    return qScopeGuard([] { engine::Engine::setTestBinding(true); });
}

} // namespace orvex::test
