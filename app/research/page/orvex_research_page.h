#pragma once

#include "app/app_export.h"
#include "app/shared/page_host.h"
#include "app/ui/filled_box.h"

class QStackedLayout;

namespace orvex {

class OrvexResearchComparePage;
class OrvexResearchPageController;
class OrvexResearchPageState;
class OrvexResearchScreen;
struct PageContext;

// The research page: the research screen, or the two runs picked for comparison. Links reach it
// through its page controller and are taken once the page has been drawn; the run controller
// reads live only while the page is current and the application in the foreground.
class ORVEX_APP_EXPORT OrvexResearchPage : public FilledBox, public PageHost {
    Q_OBJECT
public:
    explicit OrvexResearchPage(const PageContext &context, QWidget *parent = nullptr);
    ~OrvexResearchPage() override;

    OrvexResearchPageController &pageController() const { return *_pageController; }
    OrvexResearchPageState &state() const { return *_state; }
    OrvexResearchScreen &screen() const { return *_screen; }

    QWidget *widget() override { return this; }
    void setActive(bool active) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void takeIntent();
    void refresh();

    OrvexResearchPageController *_pageController;
    OrvexResearchPageState *_state;
    QStackedLayout *_faces;
    OrvexResearchScreen *_screen;
    OrvexResearchComparePage *_comparePage;
    bool _drawn = false;
    bool _firstFrameQueued = false;
};

ORVEX_APP_EXPORT PageHost *makeOrvexResearchPage(const PageContext &context);

} // namespace orvex
