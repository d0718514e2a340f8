#pragma once

#include "app/ask/ask_transports.h"
#include "sample_backend/ask_streams.h"
#include "tests/panels/panels_workspace_fixture.h"

namespace orvex::test {

// The sample backend's panels with Ask answers at test pace, the panel transport over the
// signed-in client, and the seeded Ask widget of the "EMBR research" panel.
struct AskBackendFixture : PanelsWorkspaceFixture {
    AskBackendFixture()
    {
        sample::SampleAsk::of(session.backend).setTokenPaceMs(1);
        load();
        for (const PanelTabRef &tab : workspace->state()->tabs()) {
            if (tab->title() != u"EMBR research")
                continue;
            researchTab = tab->id();
            for (const PanelWidget &widget : tab->document().widgets()) {
                if (widget.type() == u"ask")
                    askWidget = widget.id();
            }
        }
    }

    // The requests that reached this widget's Ask paths.
    std::vector<sample::SampleBackend::SeenRequest> askRequests(const QString &rest) const
    {
        return session.backend.requestsTo(
            QStringLiteral("/api/v1/panels/tabs/{t}/widgets/{w}/ask") + rest);
    }

    PanelAskTransport transport {*session.api};
    QString researchTab;
    QString askWidget;
};

} // namespace orvex::test
