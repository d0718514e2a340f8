#pragma once

#include "app/app_export.h"
#include "app/research/compare/orvex_research_comparison_cells.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace orvex {

class OrvexResearchComparisonController;

// The comparison as the controller holds it: a hint, a progress ring, the failure, or the two
// runs section by section with the server's verdict above them. Side by side from
// `kWideWidth`, one above the other below it. It does not scroll by itself.
class ORVEX_APP_EXPORT OrvexResearchComparisonView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideWidth = 760;

    OrvexResearchComparisonView(OrvexResearchComparisonController &controller,
        OrvexResearchComparisonServices services, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *loadedLayout(bool wide);

    QPointer<OrvexResearchComparisonController> _controller;
    OrvexResearchComparisonServices _services;
    QVBoxLayout *_column;
    // The form the loaded layout was built in; none while something else is shown.
    std::optional<bool> _builtWide;
};

} // namespace orvex
