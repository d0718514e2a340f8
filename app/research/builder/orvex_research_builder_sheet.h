#pragma once

#include "app/app_export.h"
#include "app/research/builder/orvex_research_builder_controller.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QScrollArea;
class QVBoxLayout;

namespace orvex {

class KitButton;
class Notice;
class OrvexResearchAnalystStep;
class OrvexResearchBudgetStep;
class OrvexResearchCloneCard;
class OrvexResearchConfirmationStep;
class OrvexResearchModelAssignments;
class OrvexResearchPreflightSummary;
class OrvexResearchPreparationView;
class OrvexResearchPresetStep;
class OrvexResearchSymbolStep;
class StyledText;

// The modal dialog in which the user configures and starts a paid research run, new or cloned.
// It is the face of its builder controller: every control writes through the controller and
// every text shown is the controller's. A submission whose outcome is not confirmed is never
// dropped without asking: closing the sheet or editing the configuration then asks first.
class ORVEX_APP_EXPORT OrvexResearchBuilderSheet : public QWidget {
    Q_OBJECT
public:
    OrvexResearchBuilderSheet(std::shared_ptr<OrvexResearchApi> research, Clock &clock,
        OrvexResearchBuilderSetup setup, QWidget *parent = nullptr);
    ~OrvexResearchBuilderSheet() override;

    OrvexResearchBuilderController &controller() { return *_builder; }
    // Loads the catalog and verifies the initial symbol; the dialog calls it once shown.
    void start();
    // Escape, the close button, "Cancel" and a click beside the sheet.
    void handleDismiss();

    QSize sizeHint() const override;

signals:
    void created(const OrvexResearchCreateResponse &response);
    void closed();
    // The content's height changed, so the dialog places the sheet again.
    void contentResized();

private:
    QWidget *buildHeader();
    QWidget *buildFooter();
    void refresh();
    void refreshBanner();
    void refreshAssignments();
    // Runs `change`, asking first when it would forget an unconfirmed submission.
    void edit(std::function<void()> change);
    // A question before a step that cannot be undone.
    struct Question {
        QString title;
        QString message;
        QString confirm;
        bool destructive = false;
    };
    // Asks one question at a time; `agreed` runs once the user confirms, while the sheet exists.
    QCoro::Task<> ask(Question question, std::function<void()> agreed);
    QCoro::Task<> checkReadiness();
    QCoro::Task<> submit();

    std::unique_ptr<OrvexResearchBuilderController> _builder;
    StyledText *_title;
    QScrollArea *_scroll;
    QVBoxLayout *_column;
    QWidget *_bannerSlot;
    QVBoxLayout *_bannerLayout;
    QWidget *_banner = nullptr;
    QString _shownBanner;
    OrvexResearchCloneCard *_cloneCard = nullptr;
    OrvexResearchSymbolStep *_symbolStep;
    OrvexResearchPresetStep *_presetStep;
    OrvexResearchAnalystStep *_analystStep;
    QVBoxLayout *_assignmentsSlot;
    OrvexResearchModelAssignments *_assignments = nullptr;
    OrvexResearchBudgetStep *_budgetStep;
    OrvexResearchPreflightSummary *_summary;
    OrvexResearchPreparationView *_preparation;
    OrvexResearchConfirmationStep *_confirmationStep;
    KitButton *_checkReadiness;
    KitButton *_start;
    bool _asking = false;
};

// Shows the builder over `context`'s window; the started run's answer, or none when the user
// closed the dialog.
ORVEX_APP_EXPORT QCoro::Task<std::optional<OrvexResearchCreateResponse>>
showOrvexResearchBuilderSheet(QWidget *context, std::shared_ptr<OrvexResearchApi> research,
    Clock &clock, OrvexResearchBuilderSetup setup);

} // namespace orvex
