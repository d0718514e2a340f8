/*
 * Shows a panel's Ask thread in two places: a small card with status and preview, and an inspector
 * with the full thread and a follow-up field. Both read from entries owned by neither of them,
 * which they get from the shared PanelAskCoordinator. Opening a card selects its entry there; the
 * coordinator's change signal makes the inspector swap threads, and the entry's own signal makes
 * card and inspector redraw. User actions travel the other way, as start, stop, select and reload
 * calls on the coordinator.
 */
#include "app/panels/ask/panel_ask_card.h"

#include "app/ask/ask_thread.h"
#include "app/panels/ask/panel_ask_coordinator.h"
#include "app/panels/ask/panel_ask_view.h"
#include "app/panels/widgets/generic_evidence_view.h"
#include "app/panels/widgets/panels_scope.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_text_field.h"
#include "app/ui/kit_toggles.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QKeyEvent>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QtMath>

namespace orvex {

ResearchMarkdownServices panelAskMarkdownServices(const PanelsScope &scope)
{
    // The page's opener asks the user itself.
    return webLinksThrough(scope.openExternal);
}

EvidenceChipServices panelAskEvidenceServices(const PanelsScope &scope)
{
    // The view factory keeps a pointer to the clock, not to the scope, so the clock must outlive
    // each copy of these services.
    return {
        .openSource = scope.openExternal,
        .evidenceView = [clock = &scope.clock](const QString &kind, const boost::json::object &data)
            -> QWidget * { return new GenericEvidenceView(kind, data, *clock); },
    };
}

PanelAskCard::PanelAskCard(
    const PanelAskScope &scope, QString tabId, QString widgetId, QString question, QWidget *parent)
    : QWidget(parent),
      _scope(scope),
      _tabId(std::move(tabId)),
      _widgetId(std::move(widgetId)),
      _question(std::move(question))
{
    setObjectName(QStringLiteral("panel-ask-card-") + _widgetId);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(_question);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    _title = new StyledText(QString(), {13, 600}, &ink, this);
    _title->setMaxLines(2);
    _status = new StyledText(QString(), {12, 400}, &muted, this);
    _status->setObjectName(QStringLiteral("panel-ask-card-status"));
    _preview = new StyledText(QString(), {12, 400}, &ink, this);
    _preview->setMaxLines(3);
    _preview->setObjectName(QStringLiteral("panel-ask-card-preview"));
    auto *openThread = new StyledText(QStringLiteral("Open thread →"), {12, 500}, &accent, this);
    column->addWidget(_title);
    column->addSpacing(6);
    column->addWidget(_status);
    column->addSpacing(8);
    column->addWidget(_preview);
    column->addSpacing(8);
    column->addWidget(openThread);
    column->addStretch();
    // The signal is connected before the first refresh(), so later changes to the entry reach the
    // card without polling.
    if (_scope.coordinator) {
        _entry = _scope.coordinator->entry(_tabId, _widgetId, _question);
        connect(_entry, &PanelAskEntry::changed, this, &PanelAskCard::refresh);
    }
    refresh();
}

void PanelAskCard::refresh()
{
    if (!_entry)
        return;
    _title->setText(_entry->question());
    _status->setText(panelAskCardStatus(*_entry));
    QString preview = panelAskPreview(panelAskCardText(*_entry));
    // The blocks run on as one paragraph: three lines hold more of the answer that way.
    _preview->setText(preview.replace(u'\n', u' '));
    // replace() works in place, so this tests the same text that was just shown. An empty preview
    // is hidden and takes no line.
    _preview->setVisible(!preview.isEmpty());
}

void PanelAskCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The saved thread is read when the card first becomes visible, not when it is built, so cards
    // that are never shown cost no reload. The flag is set before the call, so hiding and showing
    // the card again does not repeat it.
    if (!_reloaded && _scope.coordinator && _entry) {
        _reloaded = true;
        _scope.coordinator->reload(_entry);
    }
}

void PanelAskCard::open()
{
    if (!_scope.coordinator)
        return;
    // Selecting comes first so that the inspector already has this card's entry when it is opened.
    _scope.coordinator->select(_tabId, _widgetId, _question);
    if (_scope.open)
        _scope.open();
}

void PanelAskCard::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Releasing the button outside the card cancels the click, as with an ordinary button.
    if (rect().contains(event->position().toPoint()))
        open();
}

void PanelAskCard::keyPressEvent(QKeyEvent *event)
{
    // These keys make the focused card act like a button. They are not passed on to the base
    // class, while other keys are.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
        || event->key() == Qt::Key_Space)
        return open();
    QWidget::keyPressEvent(event);
}

PanelAskInspector::PanelAskInspector(PanelAskCoordinator &coordinator,
    std::function<void(QString)> openStock, EvidenceChipServices evidence,
    ResearchMarkdownServices markdown, Clock &clock, QWidget *parent)
    : QWidget(parent),
      _coordinator(&coordinator),
      _openStock(std::move(openStock)),
      _evidence(std::move(evidence)),
      _markdown(std::move(markdown)),
      _clock(clock)
{
    setObjectName(QStringLiteral("panel-ask-inspector"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _error = new StyledText(QString(), {12, 400}, &negative, this);
    _error->setMaxLines(4);
    _error->setContentsMargins(12, 12, 12, 12);
    _error->setObjectName(QStringLiteral("panel-ask-inspector-error"));
    _empty = new StyledText(QString(), {12, 400}, &muted, this);
    _empty->setMaxLines(4);
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setContentsMargins(12, 12, 12, 12);
    column->addWidget(_error);
    column->addWidget(_empty, 1);
    _threadSlot = new QVBoxLayout;
    column->addLayout(_threadSlot, 1);
    _loading = new QProgressBar(this);
    // A range of 0 to 0 makes Qt show a busy indicator without a percentage.
    _loading->setRange(0, 0);
    _loading->setTextVisible(false);
    _loading->setFixedHeight(3);
    column->addWidget(_loading);

    _followUp = new QWidget(this);
    auto *box = new QVBoxLayout(_followUp);
    box->setContentsMargins(12, 12, 12, 12);
    box->setSpacing(6);
    _useCurrentPanel = new CheckRow(QStringLiteral("Use current panel"), _followUp);
    _useCurrentPanel->setCheckable(true);
    _useCurrentPanel->setObjectName(QStringLiteral("panel-ask-use-current"));
    _field = new KitTextField({.hint = QStringLiteral("Ask a follow-up…")}, _followUp);
    _field->setObjectName(QStringLiteral("panel-ask-follow-up"));
    _send = new KitButton(KitButton::Kind::text, QStringLiteral("Send"), _followUp);
    _send->setObjectName(QStringLiteral("panel-ask-send"));
    box->addWidget(_useCurrentPanel, 0, Qt::AlignLeft);
    box->addWidget(_field);
    box->addWidget(_send, 0, Qt::AlignRight);
    column->addWidget(_followUp);
    connect(_field, &KitTextField::submitted, this, &PanelAskInspector::send);
    connect(_send, &QAbstractButton::clicked, this, &PanelAskInspector::send);
    // The slot is also called directly below, because an entry may have been selected before this
    // inspector existed.
    connect(&coordinator, &PanelAskCoordinator::changed, this, &PanelAskInspector::followEntry);
    followEntry();
}

// Brings the inspector in line with the coordinator's selection. The thread widget is bound to one
// entry's controller, so another entry needs a new widget; if the selection is unchanged, the
// existing one is kept and only refreshed.
void PanelAskInspector::followEntry()
{
    if (!_coordinator)
        return;
    PanelAskEntry *selected = _coordinator->selected();
    if (selected != _entry) {
        // Without this the previous entry would go on triggering refresh() for a thread no longer
        // shown. Only its connections to this inspector are cut.
        if (_entry)
            disconnect(_entry, nullptr, this, nullptr);
        _entry = selected;
        delete _thread;
        _thread = nullptr;
        if (_entry) {
            connect(_entry, &PanelAskEntry::changed, this, &PanelAskInspector::refresh);
            _thread = new AskThread(_entry->controller(), {}, _markdown, _clock, this);
            _threadSlot->addWidget(_thread);
        }
    }
    refresh();
}

void PanelAskInspector::refresh()
{
    if (!_coordinator)
        return;
    // A coordinator failure appears in one of two places: above the thread when an entry is
    // selected, or in place of the "Select an Ask card" hint when none is.
    const std::exception_ptr coordinatorError = _coordinator->error();
    const QString errorText = coordinatorError
        ? apiFailureMessage(coordinatorError).value_or(failureText(coordinatorError))
        : QString();
    _error->setText(errorText);
    _error->setVisible(_entry && coordinatorError);
    _empty->setText(errorText.isEmpty()
            ? QStringLiteral("Select an Ask card to research this panel.")
            : errorText);
    _empty->setVisible(!_entry);
    _followUp->setVisible(_entry);
    _loading->setVisible(_entry && _entry->loading());
    if (!_entry || !_thread)
        return;
    PanelAskEntry *entry = _entry;
    std::exception_ptr failure = entry->error();
    // The entry's own failure wins. Otherwise a non-empty "error" text stored in the last turn is
    // wrapped as an ApiFailure, so the thread gets both through one input. While streaming, the
    // stored error is ignored, since it may belong to the turn before.
    if (!failure && !entry->streaming() && entry->turn()) {
        const boost::json::value *error = entry->turn()->if_contains("error");
        if (error && error->is_string() && !error->get_string().empty())
            failure = std::make_exception_ptr(ApiFailure(QString::fromUtf8(
                error->get_string().data(), qsizetype(error->get_string().size()))));
    }
    // The callbacks below are handed to the thread and may run later, so they hold guarded
    // pointers and do nothing once the coordinator or the entry is gone.
    QPointer<PanelAskCoordinator> coordinator = _coordinator;
    QPointer<PanelAskEntry> held = entry;
    _thread->setInputs({
        .heading = entry->question(),
        .messages = entry->messages(),
        .failure = failure,
        .lastTurn = entry->turn(),
        .scopeLabel = QStringLiteral("This panel"),
        .appendLabel = QStringLiteral("Append to note"),
        .stop =
            [coordinator, held] {
                if (coordinator && held)
                    coordinator->stop(held);
            },
        .retry =
            [coordinator, held, flag = QPointer<CheckRow>(_useCurrentPanel)] {
                // The checkbox is read at the moment of the retry, not when the inputs were set.
                // If it no longer exists, the option counts as off.
                if (coordinator && held)
                    coordinator->start(
                        held, {.retry = true, .useCurrentPanel = flag && flag->isChecked()});
            },
        .openStock = _openStock,
        .evidence = _evidence,
    });
    const bool ready = !entry->streaming() && !entry->loading();
    _field->setEnabled(ready);
    _send->setEnabled(ready);
    // A turn with the status "pending" has a question but has not been started, so the button
    // offers to start it. A missing turn or status leaves the label at "Send".
    const bool pending = entry->turn() && entry->turn()->if_contains("status")
        && *entry->turn()->if_contains("status") == "pending";
    _send->setText(pending ? QStringLiteral("Start answer") : QStringLiteral("Send"));
}

void PanelAskInspector::send()
{
    // Enter in the field and the button share this slot, so the state is checked again here,
    // besides the disabling done in refresh().
    if (!_coordinator || !_entry || _entry->streaming() || _entry->loading())
        return;
    const QString text = _field->text().trimmed();
    _field->setText(QString());
    // A field that is empty or holds only blanks is passed as no message at all, not as an empty
    // one. This lets "Start answer" work without typing anything.
    _coordinator->start(_entry,
        {.message = text.isEmpty() ? std::nullopt : std::optional(text),
            .useCurrentPanel = _useCurrentPanel->isChecked()});
}

} // namespace orvex

#include "moc_panel_ask_card.cpp"
