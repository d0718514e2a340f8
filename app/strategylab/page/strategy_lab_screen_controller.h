#pragma once

#include "app/app_export.h"
#include "app/strategylab/page/strategy_lab_confirmation.h"
#include "app/strategylab/strategy_lab_run.h"

#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <optional>

namespace orvex {

class OrvexApi;

// The Strategy Lab page's state: the page answer with the recent runs, the prompt and its
// compile result (a confirmation to review or a refusal with its closest strategy), and the run
// that is open. Loads once the page is first on screen; refreshes quietly after each change.
class ORVEX_APP_EXPORT StrategyLabScreenController : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxPromptLength = 4000;

    StrategyLabScreenController(OrvexApi &api, bool active, QObject *parent = nullptr);

    OrvexApi &api() const { return _api; }
    const std::optional<StrategyLabPageState> &page() const { return _page; }
    const std::optional<QString> &loadError() const { return _loadError; }
    bool loading() const { return _loading; }
    bool active() const { return _active; }
    const QString &prompt() const { return _prompt; }
    bool canCompile() const { return !_compiling && !_prompt.trimmed().isEmpty(); }
    bool compiling() const { return _compiling; }
    const std::optional<StrategyLabCompileOutcome> &outcome() const { return _outcome; }
    // The review of the compiled outcome, while one is shown.
    StrategyLabConfirmation *confirmation() const { return _confirmation; }
    const std::optional<QString> &compileError() const { return _compileError; }
    const std::optional<QString> &openRunId() const { return _openRunId; }
    const std::optional<QString> &cancelNotice() const { return _cancelNotice; }
    bool preparingClosest() const { return _preparingClosest; }
    const std::optional<QString> &closestError() const { return _closestError; }
    bool closestFinal() const { return _closestFinal; }

    void setActive(bool active);
    void load();
    // Every edit of the prompt field.
    void setPrompt(const QString &prompt);
    void compile();
    void revise();
    // "Use this prompt": the closest supported prompt replaces the field's text.
    void adoptPrompt(const QString &prompt);
    void runClosest(const QString &refusedRunId);
    void openRun(const QString &runId);
    void closeRun();

Q_SIGNALS:
    void changed();
    // The prompt was set by the page, not typed.
    void promptSet(const QString &prompt);

private:
    void refresh();
    void setOutcome(std::optional<StrategyLabCompileOutcome> outcome);
    void clearClosestState();
    void confirmed(const StrategyLabRun &run);
    void cancelled(const StrategyLabRun &run);
    QCoro::Task<> loadPage();
    QCoro::Task<> refreshPage(int generation);
    QCoro::Task<> compilePrompt(QString prompt);
    QCoro::Task<> prepareClosest(QString refusedRunId);

    OrvexApi &_api;
    bool _active;
    std::optional<StrategyLabPageState> _page;
    std::optional<QString> _loadError;
    bool _loading = false;
    bool _loadStarted = false;
    int _generation = 0;
    QString _prompt;
    bool _compiling = false;
    std::optional<StrategyLabCompileOutcome> _outcome;
    QPointer<StrategyLabConfirmation> _confirmation;
    std::optional<QString> _compileError;
    std::optional<QString> _openRunId;
    std::optional<QString> _cancelNotice;
    bool _preparingClosest = false;
    std::optional<QString> _closestError;
    bool _closestFinal = false;
};

} // namespace orvex
