/*
 * Shows the evidence of one thesis widget and sends changes to its kill criteria. The feed and the
 * API signal changes, and each redraw rebuilds the whole content from the feed, the message and
 * the running flag. Adding and editing go through the catalog and the dialog first; these, removal
 * and alerts then all end in run, which lets one operation through at a time. The account seen at
 * construction and a generation counter decide whether work that resumes after a wait may still
 * touch the widget.
 */
#include "app/panels/thesis/thesis_widget.h"

#include "app/core/orvex_api.h"
#include "app/panels/panel_json.h"
#include "app/panels/panels_api.h"
#include "app/panels/thesis/kill_criterion_dialog.h"
#include "app/panels/thesis/thesis_bodies.h"
#include "app/panels/thesis/thesis_notes.h"
#include "app/panels/thesis/thesis_rules.h"
#include "app/panels/widgets/generic_evidence_view.h"
#include "app/panels/widgets/panel_evidence_feed.h"
#include "app/panels/widgets/panel_generic_widget.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kAddGlyph = 0xE145;

} // namespace

ThesisWidget::ThesisWidget(
    const PanelsScope &scope, PanelTabRef tab, PanelWidget widget, QWidget *parent)
    : QWidget(parent),
      _scope(scope),
      _tab(std::move(tab)),
      _widget(std::move(widget)),
      _user(scope.api.user()),
      _userId(thesisAccountId(_user)),
      _column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("thesis-widget-") + _widget.id());
    setAccessibleName(objectName());
    _column->setContentsMargins(12, 8, 12, 10);
    _column->setSpacing(0);
    // The loader captures the API and copies of the ids rather than the widget. The feed has to
    // exist before the first redraw, which reads its evidence, loading state and error.
    _feed = new PanelEvidenceFeed(
        _scope.visibility, _scope.clock,
        [&api = _scope.api, tabId = _tab->id(), widgetId = _widget.id()] {
            return loadPanelWidgetEvidence(api, tabId, widgetId);
        },
        kInterval, this);
    connect(_feed, &PanelEvidenceFeed::changed, this, [this] {
        if (current())
            redraw();
    });
    // An account change shows the stale notice and ends the work of the old account.
    connect(&_scope.api, &OrvexApi::changed, this, [this] {
        if (!current()) {
            // Raising the generation makes suspended work give up when it resumes, even if the old
            // account is back by then. That work then no longer clears the running flag itself, so
            // it is cleared here.
            ++_generation;
            _running = false;
            redraw();
        }
    });
    redraw();
    _feed->attach();
}

ThesisWidget::~ThesisWidget()
{
    // The feed was created with this widget as parent and would be deleted only in the base
    // destructor, so it is disposed of while the widget is still whole.
    _feed->dispose();
}

// A widget made without an account id is never current. The user is also compared by pointer, so a
// new user object with the same id makes the widget stale too.
bool ThesisWidget::current() const
{
    return _userId && _scope.api.user() == _user && thesisAccountId(_scope.api.user()) == _userId
        && _scope.api.canUsePanels();
}

void ThesisWidget::redraw()
{
    if (_content) {
        // A redraw can start from a click on a button inside the old content, so deleting it at
        // once would destroy the sender during its own signal. Hiding it keeps the old and new
        // content from showing together until the event loop deletes it.
        _content->hide();
        _content->deleteLater();
    }
    _content = new QWidget;
    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    _column->addWidget(_content);
    // Returning here keeps the evidence and the actions of the former account off the screen.
    if (!current()) {
        auto *stale = new StyledText(
            QStringLiteral("Thesis account changed. Reopen this panel."), {13}, &muted);
        stale->setObjectName(QStringLiteral("thesis-stale"));
        column->addWidget(stale);
        return;
    }
    const std::optional<boost::json::object> &evidence = _feed->evidence();
    // The bar is for the first load only; a later refresh leaves the existing evidence in place. A
    // range of 0 to 0 makes it an indeterminate bar.
    if (_feed->loading() && !evidence) {
        auto *bar = new QProgressBar;
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(3);
        bar->setObjectName(QStringLiteral("thesis-loading"));
        column->addWidget(bar);
    }
    // The error does not replace evidence: when the feed holds both, the older evidence is still
    // drawn below it.
    if (const std::optional<QString> &error = _feed->error()) {
        auto *row = new QWidget;
        auto *flow = new FlowLayout(row, 6, 4);
        auto *text
            = new StyledText(QStringLiteral("Evidence unavailable: ") + *error, {13}, &negative);
        text->setObjectName(QStringLiteral("thesis-evidence-error"));
        text->setMaxLines(3);
        flow->addWidget(text);
        auto *retry = new KitButton(KitButton::Kind::text, QStringLiteral("Retry evidence"));
        retry->setObjectName(QStringLiteral("thesis-evidence-retry"));
        connect(retry, &QAbstractButton::clicked, this,
            [this] { spawn(this, _feed->refresh(), ignoreFailure); });
        flow->addWidget(retry);
        column->addWidget(row);
    }
    if (_message) {
        auto *message = new StyledText(*_message, {12}, &muted);
        message->setObjectName(QStringLiteral("thesis-message"));
        message->setMaxLines(4);
        column->addWidget(message);
    }
    const bool killCriteria = _widget.isKillCriteria();
    if (evidence) {
        column->addWidget(new ProvenanceHeader(*evidence));
        if (killCriteria)
            column->addWidget(new KillCriteriaBody(*evidence, _running,
                {.edit = [this](const boost::json::object &criterion) { editCriterion(criterion); },
                    .remove
                    = [this](const boost::json::object &criterion) { removeCriterion(criterion); },
                    .makeAlert = [this](const boost::json::object &,
                                     const boost::json::object &rule) { makeAlert(rule); }}));
        else
            column->addWidget(new RiskMatrixBody(*evidence));
    }
    // This depends on the widget's own saved criteria and not on the evidence, so the button is
    // there even when loading failed. With 11 criteria it is enabled, with 12 it is not.
    if (killCriteria) {
        auto *add = new KitButton(KitButton::Kind::text, QStringLiteral("Add criterion"));
        add->setGlyph(kAddGlyph, 16);
        add->setObjectName(QStringLiteral("thesis-kill-add"));
        add->setAccessibleName(QStringLiteral("thesis-kill-add"));
        add->setEnabled(!_running
            && thesisRows(panel_json::at(_widget.json(), "criteria")).size()
                < size_t(kMaxKillCriteria));
        connect(add, &QAbstractButton::clicked, this, &ThesisWidget::addCriterion);
        column->addWidget(add, 0, Qt::AlignLeft);
    }
}

// A call made while another operation runs is dropped, not queued. The flag is set before the
// wait, and the redraw passes it on to the body and the add button.
QCoro::Task<> ThesisWidget::run(boost::json::object operation)
{
    if (!current() || _running || !_scope.runOperations)
        co_return;
    QPointer<ThesisWidget> self(this);
    const quint64 generation = _generation;
    _running = true;
    redraw();
    boost::json::array operations;
    operations.push_back(std::move(operation));
    QString tabId = _tab->id();
    QCoro::Task<PanelCommandOutcome> sending
        = _scope.runOperations(std::move(tabId), std::move(operations));
    const PanelCommandOutcome outcome = co_await std::move(sending);
    // The self check must come first, since the other two read members of a widget that may be
    // gone.
    if (!self || !current() || generation != _generation)
        co_return;
    _running = false;
    // The outcome's message replaces the previous one, so an outcome without a message clears it.
    _message = outcome.message;
    if (outcome.status == PanelOutcomeStatus::applied)
        spawn(this, _feed->refresh(), ignoreFailure);
    redraw();
}

void ThesisWidget::addCriterion()
{
    spawn(this, editAndSend(std::nullopt), ignoreFailure);
}

void ThesisWidget::editCriterion(const boost::json::object &criterion)
{
    spawn(this, editAndSend(criterion), ignoreFailure);
}

// The criterion is taken by value because the caller's reference may point into content that a
// redraw deletes while the catalog or the dialog is awaited.
QCoro::Task<> ThesisWidget::editAndSend(std::optional<boost::json::object> criterion)
{
    QPointer<ThesisWidget> self(this);
    const quint64 generation = _generation;
    const auto stale = [&] { return !self || !current() || generation != _generation; };
    try {
        PanelsApi panelsApi(_scope.api);
        const boost::json::object catalog = co_await panelsApi.panelsAlertCatalog();
        if (stale())
            co_return;
        QList<AlertMetric> metrics = thesisMetrics(catalog);
        // The widget may have been hidden while the catalog was loading, and then no dialog is
        // opened.
        if (!isVisible())
            co_return;
        QCoro::Task<std::optional<boost::json::object>> asking
            = showKillCriterionDialog(this, std::move(metrics), criterion);
        const std::optional<boost::json::object> result = co_await std::move(asking);
        if (stale() || !result)
            co_return;
        std::vector<boost::json::object> list
            = thesisRows(panel_json::at(_widget.json(), "criteria"));
        if (criterion) {
            const boost::json::value *id = panel_json::at(*criterion, "id");
            const auto edited
                = std::find_if(list.begin(), list.end(), [id](const boost::json::object &row) {
                      const boost::json::value *rowId = panel_json::at(row, "id");
                      // Rows are matched by id alone. If either side has no id nothing matches,
                      // and the edit ends without sending.
                      return id && rowId && panel_json::jsonEquals(*id, *rowId);
                  });
            // Removed meanwhile: nothing is sent.
            if (edited == list.end())
                co_return;
            *edited = *result;
        } else {
            list.push_back(*result);
        }
        QCoro::Task<> sending = run(killCriteriaOperation(_widget.id(), list));
        co_await std::move(sending);
    } catch (...) {
        // Failures from the catalog, an empty metric list or the operation all arrive here. They
        // are shown only if the widget still exists for the same account and generation.
        if (!stale()) {
            _message = failureText(std::current_exception());
            redraw();
        }
    }
}

// Sends the rows that remain, so removing the last criterion sends an empty list. Rows without an
// id are kept.
void ThesisWidget::removeCriterion(const boost::json::object &criterion)
{
    const boost::json::value *id = panel_json::at(criterion, "id");
    std::vector<boost::json::object> kept;
    for (const boost::json::object &row : thesisRows(panel_json::at(_widget.json(), "criteria"))) {
        const boost::json::value *rowId = panel_json::at(row, "id");
        if (!(id && rowId && panel_json::jsonEquals(*id, *rowId)))
            kept.push_back(row);
    }
    spawn(this, run(killCriteriaOperation(_widget.id(), kept)), ignoreFailure);
}

void ThesisWidget::makeAlert(const boost::json::object &rule)
{
    spawn(this, run(thesisAlertOperation(rule)), ignoreFailure);
}

} // namespace orvex

#include "moc_thesis_widget.cpp"
