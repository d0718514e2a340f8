#pragma once

#include "app/app_export.h"

#include <QSet>
#include <QString>
#include <boost/json/array.hpp>

#include <memory>
#include <optional>

namespace orvex {

class ClientEventsReporter;
struct PanelCommandOutcome;

// What a template's operations make: "screen", "thesis", "compare" or "blank".
ORVEX_APP_EXPORT QString panelTemplateKind(const boost::json::array &operations);

// The Panels page's usage events, recorded through a reporter that lives as long as the page
// and sends what it holds (for at most 2 s) once the page is gone.
class ORVEX_APP_EXPORT PanelsUsageEvents {
public:
    // The most failed commands remembered, so that none is reported twice.
    static constexpr qsizetype kReportedFailures = 200;

    explicit PanelsUsageEvents(std::unique_ptr<ClientEventsReporter> reporter);
    ~PanelsUsageEvents();

    ClientEventsReporter &reporter() const { return *_reporter; }

    // The user switched to another panel.
    void panelOpened();
    // A widget of `type` stayed in view for `visibleMs`.
    void widgetViewed(const QString &type, qint64 visibleMs);
    // A change ended, while `signedIn` is the account signed in now.
    void commandEnded(const PanelCommandOutcome &outcome, const std::optional<QString> &signedIn);

private:
    std::unique_ptr<ClientEventsReporter> _reporter;
    QSet<QString> _reportedFailures;
};

} // namespace orvex
