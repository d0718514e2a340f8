#pragma once

#include "app/app_export.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace orvex {

class OrvexResearchController;

// The row above the run's detail with "Share…", shown only while the run controller follows a
// run.
class ORVEX_APP_EXPORT OrvexResearchShareAction : public QWidget {
    Q_OBJECT
public:
    OrvexResearchShareAction(
        OrvexResearchController &run, std::function<void()> onShare, QWidget *parent = nullptr);

private:
    void refresh();

    QPointer<OrvexResearchController> _run;
};

} // namespace orvex
