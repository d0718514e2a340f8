#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/research/orvex_research_preparation_job.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace orvex {

// What the evidence preparation card shows; the builder hands in a new one on every change.
struct OrvexResearchPreparationViewInput {
    json::Object plan; // the current preview's preparation plan
    std::optional<OrvexResearchPreparationJob> job;
    std::optional<QString> error;
    bool busy = false; // a request is in flight
    bool pendingRequest = false; // an unconfirmed start waits for its retry
    bool canPrepare = false;

    bool operator==(const OrvexResearchPreparationViewInput &) const = default;
};

// The unpaid step that gathers a preflight's source plan: the plan, the running or finished job
// and its buttons. Without a plan or a job it is hidden and takes no space. An unchanged input
// costs one comparison.
class ORVEX_APP_EXPORT OrvexResearchPreparationView : public QWidget {
    Q_OBJECT
public:
    explicit OrvexResearchPreparationView(QWidget *parent = nullptr);

    void setInput(const OrvexResearchPreparationViewInput &input);

    // Plan items listed at most.
    static constexpr int maxPlanItems = 8;

signals:
    void prepareRequested();
    void refreshRequested();
    void cancelRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    QWidget *jobSection(const OrvexResearchPreparationJob &job);
    QWidget *buttons();

    OrvexResearchPreparationViewInput _input;
    QVBoxLayout *_column;
    QWidget *_content = nullptr;
    QWidget *_buttons = nullptr;
    bool _hiddenWhileEmpty = false;
};

} // namespace orvex
