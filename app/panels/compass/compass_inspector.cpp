/*
 * Shows the Compass side panel: a scope dropdown above one of three bodies, which are the Compass
 * conversation, the selected panel Ask, or a notice that the account has no access. Conversation
 * state lives in the shared CompassSessions; its signals and those of its API lead to refresh,
 * which rebuilds the header and body just when their shape changes and then writes the current
 * state into the widgets. Scope choices, page changes and sent questions go to the sessions object
 * and come back through the same refresh.
 */
#include "app/panels/compass/compass_inspector.h"

#include "app/ask/ask_thread.h"
#include "app/core/orvex_api.h"
#include "app/panels/ask/panel_ask_card.h"
#include "app/panels/ask/panel_ask_coordinator.h"
#include "app/panels/compass/compass_pin_actions.h"
#include "app/panels/compass/compass_sessions.h"
#include "app/panels/compass/compass_sessions_dialog.h"
#include "app/panels/panels_workspace_controller.h"
#include "app/ui/compact_dropdown.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_text_field.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace orvex {

namespace {

const QString kUnsavedLabel = QStringLiteral("Text typed in the OrvexTolvin Compass ask box");

} // namespace

// Lists the scopes in dropdown order. With page symbol ABC and a conversation about XYZ, the
// result is general, ABC, XYZ, panel. The current symbol is added so the open conversation stays
// selectable after the page moves on, and is left out when it equals the page's. With neither
// permission the list is empty.
QList<CompassScope> compassOfferedScopes(bool compassAllowed, bool panelsAllowed,
    const CompassScope &pageScope, const CompassScope &current)
{
    QList<CompassScope> scopes;
    if (compassAllowed) {
        scopes.append(CompassScope::general());
        if (pageScope.symbol())
            scopes.append(CompassScope::ticker(*pageScope.symbol()));
        if (current.symbol() && current.symbol() != pageScope.symbol())
            scopes.append(current);
    }
    if (panelsAllowed)
        scopes.append(CompassScope::panel());
    return scopes;
}

CompassInspector::CompassInspector(CompassInspectorInputs inputs, Clock &clock, QWidget *parent)
    : QWidget(parent), _inputs(std::move(inputs)), _clock(clock)
{
    setObjectName(QStringLiteral("compass-inspector"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    if (_inputs.sessions) {
        connect(_inputs.sessions, &CompassSessions::changed, this, &CompassInspector::refresh);
        // Account rights are read from this API, so a change there can alter both the offered
        // scopes and the body.
        connect(&_inputs.sessions->api(), &OrvexApi::changed, this, &CompassInspector::refresh);
    }
    refresh();
    // After the first frame the conversation follows the page; an open one is read again.
    QTimer::singleShot(0, this, [this] {
        followPage();
        CompassSessions *sessions = _inputs.sessions;
        // A conversation that is streaming or sending is left alone, so reading it again cannot
        // interfere with the answer under way. Panel scope has no Compass session to read.
        if (sessions && !sessions->scope().isPanel() && sessions->session()
            && !sessions->streaming() && !sessions->sending())
            spawn(this, sessions->open(sessions->session()->id()), ignoreFailure);
    });
}

// Withdraws this widget's unsaved-text entry, which is registered under its pointer and would
// otherwise outlive it.
CompassInspector::~CompassInspector()
{
    if (_inputs.unsavedWork)
        _inputs.unsavedWork(this, std::nullopt);
}

bool CompassInspector::compassAllowed() const
{
    return _inputs.sessions && _inputs.sessions->api().canUseCompass();
}

// Besides the account right, this needs a coordinator and a workspace. A true result therefore
// also guarantees that the sessions pointer is set, which panelMode and evidenceActions rely on.
bool CompassInspector::panelsAllowed() const
{
    return _inputs.sessions && coordinator() && _inputs.workspace
        && _inputs.sessions->api().canUsePanels();
}

PanelAskCoordinator *CompassInspector::coordinator() const
{
    // Beside other pages the Panels page's coordinator comes when that page is first made.
    if (_inputs.coordinator)
        return _inputs.coordinator;
    return _inputs.sessions ? _inputs.sessions->panelAsk() : nullptr;
}

// An account with panels but without Compass is in panel mode whatever scope the sessions hold.
// With both rights the chosen scope decides.
bool CompassInspector::panelMode() const
{
    if (!panelsAllowed())
        return false;
    return !compassAllowed() || _inputs.sessions->scope().isPanel();
}

void CompassInspector::followPage()
{
    if (_inputs.sessions)
        _inputs.sessions->pageDefault(_inputs.pageScope);
}

// An unchanged scope returns early, which keeps a half-typed question. A new one clears the box
// and updates the offered scopes now; the sessions follow from the event loop, after the caller
// has finished.
void CompassInspector::setPageScope(const CompassScope &scope)
{
    if (scope == _inputs.pageScope)
        return;
    _inputs.pageScope = scope;
    if (_field)
        _field->setText(QString());
    refresh();
    QTimer::singleShot(0, this, &CompassInspector::followPage);
}

// Looks the key up in a freshly built list instead of trusting the dropdown's items, so a scope
// that is no longer offered matches nothing and is ignored.
void CompassInspector::chooseScope(const QVariant &key)
{
    if (!_inputs.sessions)
        return;
    const QList<CompassScope> offered = compassOfferedScopes(
        compassAllowed(), panelsAllowed(), _inputs.pageScope, _inputs.sessions->scope());
    for (const CompassScope &scope : offered) {
        if (scope.key() != key.toString())
            continue;
        if (_field)
            _field->setText(QString());
        spawn(this, _inputs.sessions->selectScope(scope), ignoreFailure);
        return;
    }
}

// The order matters: refreshCompass writes into widgets that rebuildBody may just have created or
// removed.
void CompassInspector::refresh()
{
    rebuildHeader();
    rebuildBody();
    refreshCompass();
}

void CompassInspector::rebuildHeader()
{
    const CompassScope current
        = _inputs.sessions ? _inputs.sessions->scope() : CompassScope::general();
    const QList<CompassScope> offered
        = compassOfferedScopes(compassAllowed(), panelsAllowed(), _inputs.pageScope, current);
    QStringList keys;
    for (const CompassScope &scope : offered)
        keys << scope.key();
    // Panel mode can hold while the sessions still have another scope, so the mode picks the key
    // here. A key that is not offered falls back to the first entry.
    QString selected = panelMode() ? QStringLiteral("panel") : current.key();
    if (!keys.contains(selected) && !keys.isEmpty())
        selected = keys.first();
    const bool withSessions = !offered.isEmpty() && !panelMode();
    // Refreshes come often, and an unchanged header is kept so that an open dropdown is not torn
    // down. The presence of the icon button records whether the header was built with the sessions
    // button.
    if (_header && keys == _builtScopes && selected == _builtSelected
        && (_header->findChild<KitIconButton *>() != nullptr) == withSessions)
        return;
    _builtScopes = keys;
    _builtSelected = selected;
    delete _header;
    _header = nullptr;
    // With nothing to choose there is no header, and the unavailable notice fills the widget.
    if (offered.isEmpty())
        return;
    _header = new QWidget(this);
    _header->setObjectName(QStringLiteral("compass-header"));
    auto *row = new QHBoxLayout(_header);
    row->setContentsMargins(16, 12, 8, 8);
    row->setSpacing(4);
    QList<CompactDropdownItem> items;
    for (const CompassScope &scope : offered)
        items.append({scope.key(), scope.label(), scope.key()});
    auto *dropdown = new CompactDropdown(
        items, QVariant(selected), [this](const QVariant &key) { chooseScope(key); },
        {.expanded = true}, _header);
    dropdown->setObjectName(QStringLiteral("compass-scope"));
    row->addWidget(dropdown, 1);
    if (withSessions) {
        auto *sessionsButton = new KitIconButton(0xE889, &muted, _header);
        sessionsButton->setObjectName(QStringLiteral("compass-sessions-button"));
        sessionsButton->setToolTip(QStringLiteral("Sessions"));
        connect(sessionsButton, &QAbstractButton::clicked, this, &CompassInspector::openSessions);
        row->addWidget(sessionsButton);
    }
    // Inserted at the top because the body may already be in the column.
    _column->insertWidget(0, _header);
}

// Three states fit in the optional: empty for no access, true for panel mode, false for the
// Compass conversation. The same state keeps the existing body, and with it the typed text, focus
// and scroll position.
void CompassInspector::rebuildBody()
{
    const bool offered = compassAllowed() || panelsAllowed();
    const std::optional<bool> mode = offered ? std::optional(panelMode()) : std::nullopt;
    if (_body && mode == _builtPanelMode)
        return;
    _builtPanelMode = mode;
    delete _body;
    _body = nullptr;
    // These widgets belonged to the deleted body. Clearing the pointers lets refreshCompass stop
    // at the null _field in the other two modes, and a null _threadController makes it build a new
    // thread view.
    _notice = nullptr;
    _loading = nullptr;
    _empty = nullptr;
    _threadSlot = nullptr;
    _thread = nullptr;
    _threadController = nullptr;
    _field = nullptr;
    _send = nullptr;
    // The draft went away with its text field, so it must no longer count as unsaved work.
    if (_inputs.unsavedWork)
        _inputs.unsavedWork(this, std::nullopt);
    if (!mode) {
        auto *unavailable
            = new StyledText(QStringLiteral("OrvexTolvin Compass is unavailable for this account."),
                {13, 400}, &muted, this);
        unavailable->setObjectName(QStringLiteral("compass-unavailable"));
        unavailable->setAlignment(Qt::AlignCenter);
        unavailable->setMaxLines(3);
        unavailable->setContentsMargins(16, 16, 16, 16);
        _body = unavailable;
        _column->addWidget(_body, 1);
        return;
    }
    if (*mode) {
        // Panel mode implies panelsAllowed, which has checked that the coordinator is not null.
        _body = new PanelAskInspector(*coordinator(), _inputs.openStock,
            {.openSource = _inputs.openEvidence, .evidenceView = _inputs.evidenceView},
            _inputs.markdown, _clock, this);
        _column->addWidget(_body, 1);
        return;
    }
    _body = new QWidget(this);
    _body->setObjectName(QStringLiteral("compass-body"));
    auto *column = new QVBoxLayout(_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Text draws over its whole box: the padding is the holder's.
    auto *noticeBox = new QWidget(_body);
    auto *noticeColumn = new QVBoxLayout(noticeBox);
    noticeColumn->setContentsMargins(12, 12, 12, 12);
    _notice = new StyledText(QString(), {12, 500}, &accent, noticeBox);
    _notice->setObjectName(QStringLiteral("compass-notice"));
    _notice->setMaxLines(3);
    noticeColumn->addWidget(_notice);
    _loading = new QProgressBar(_body);
    // An empty range makes Qt draw a busy indicator without a percentage.
    _loading->setRange(0, 0);
    _loading->setTextVisible(false);
    _loading->setFixedHeight(3);
    _empty = new StyledText(QString(), {13, 400}, &muted, _body);
    _empty->setObjectName(QStringLiteral("compass-empty"));
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setMaxLines(6);
    _empty->setContentsMargins(12, 12, 12, 12);
    column->addWidget(noticeBox);
    column->addWidget(_loading);
    column->addWidget(_empty, 1);
    // Stays empty here; refreshCompass puts the thread view in it once it knows the sessions'
    // controller.
    _threadSlot = new QVBoxLayout;
    column->addLayout(_threadSlot, 1);

    auto *box = new QWidget(_body);
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(12, 12, 12, 12);
    boxColumn->setSpacing(6);
    _field = new KitTextField({}, box);
    _field->setObjectName(QStringLiteral("compass-ask-box"));
    _send = new KitButton(KitButton::Kind::text, QStringLiteral("Send"), box);
    _send->setObjectName(QStringLiteral("compass-send"));
    boxColumn->addWidget(_field);
    boxColumn->addWidget(_send, 0, Qt::AlignRight);
    column->addWidget(box);
    connect(_field, &KitTextField::submitted, this, &CompassInspector::sendFromBox);
    connect(_send, &QAbstractButton::clicked, this, &CompassInspector::sendFromBox);
    // Text made of spaces counts as empty, in line with sendFromBox, which would not send it.
    connect(_field, &KitTextField::textEdited, this, [this](const QString &text) {
        if (_inputs.unsavedWork)
            _inputs.unsavedWork(
                this, text.trimmed().isEmpty() ? std::nullopt : std::optional(kUnsavedLabel));
    });
    _column->addWidget(_body, 1);
}

// Builds the factory that adds pin controls to evidence chips, or an empty function without panel
// access. It records who and what the answer belonged to now, and the controls receive a check
// that compares this with the state at the time of use.
std::function<QWidget *(const boost::json::object &item)> CompassInspector::evidenceActions()
{
    if (!panelsAllowed())
        return {};
    CompassSessions *sessions = _inputs.sessions;
    PanelsWorkspaceController *workspace = _inputs.workspace;
    OrvexApi *compassApi = &sessions->api();
    // What the answer belonged to when its chips were made; a pin checks it before every step.
    struct Recorded {
        std::optional<QString> accountId;
        std::shared_ptr<const boost::json::object> compassUser;
        std::shared_ptr<const boost::json::object> panelsUser;
        int generation;
        QString scopeKey;
        QString sessionId;
    };
    // Holding the user objects by shared_ptr keeps them alive, so a later user cannot reuse the
    // same address and pass for the recorded one.
    const Recorded recorded {sessions->accountId(), compassApi->user(),
        workspace->api() ? workspace->api()->user() : nullptr, sessions->generation(),
        sessions->scope().key(), sessions->session() ? sessions->session()->id() : QString()};
    QPointer<CompassInspector> rail(this);
    QPointer<CompassSessions> heldSessions(sessions);
    QPointer<PanelsWorkspaceController> heldWorkspace(workspace);
    // False as soon as the inspector is hidden or gone, its inputs differ, or the account,
    // generation, scope or session has changed. The users are compared by pointer, so a newly
    // loaded user object fails the check even if its contents are equal. A conversation that is
    // loading fails too.
    const auto stillCurrent = [rail, heldSessions, heldWorkspace, recorded] {
        if (!rail || !rail->isVisible() || !heldSessions || !heldWorkspace
            || rail->_inputs.sessions != heldSessions || rail->_inputs.workspace != heldWorkspace
            || !rail->panelsAllowed())
            return false;
        OrvexApi *panelsApi = heldWorkspace->api();
        return heldSessions->api().user() == recorded.compassUser && panelsApi
            && panelsApi->user() == recorded.panelsUser
            && heldSessions->accountId() == recorded.accountId
            && heldSessions->generation() == recorded.generation
            && heldSessions->scope().key() == recorded.scopeKey
            && (heldSessions->session() ? heldSessions->session()->id() : QString())
            == recorded.sessionId
            && !heldSessions->loading();
    };
    return [heldWorkspace, stillCurrent](const boost::json::object &item) -> QWidget * {
        // Items that yield no pin operation get no controls.
        if (!heldWorkspace || !compassPinOperation(item))
            return nullptr;
        return new CompassPinActions(item, *heldWorkspace, stillCurrent);
    };
}

// Writes the sessions' state into the Compass body. Returns at once in panel mode and without
// access, where _field is null.
void CompassInspector::refreshCompass()
{
    CompassSessions *sessions = _inputs.sessions;
    if (!sessions || !_field)
        return;
    const CompassScope &scope = sessions->scope();
    _notice->setText(sessions->notice());
    // Hides the box around the notice, so its padding takes no space when there is no notice.
    _notice->parentWidget()->setVisible(!sessions->notice().isEmpty());
    _loading->setVisible(sessions->loading());
    // A question counts as activity even before it has a session, so the thread appears as soon as
    // something is asked.
    const bool idle = !sessions->session() && sessions->question().isEmpty();
    if (idle) {
        const std::optional<QString> failure
            = sessions->error() ? apiFailureMessage(sessions->error()) : std::nullopt;
        // A failure message replaces the whole invitation. Otherwise the sentence ends in "about
        // ABC." for a symbol, or in the general wording without one.
        _empty->setText(failure.value_or(QStringLiteral("Ask OrvexTolvin Compass about ")
            + scope.symbol().value_or(QStringLiteral("markets, companies and your research"))
            + u'.'));
    }
    _empty->setVisible(idle);
    if (_threadController != &sessions->thread()) {
        delete _thread;
        // The new view has no inputs yet. An empty key cannot equal a joined one, which contains
        // separators, so the inputs are set below.
        _builtInputs.clear();
        _threadController = &sessions->thread();
        _thread = new AskThread(sessions->thread(), {}, _inputs.markdown, _clock, _body);
        _thread->setObjectName(QStringLiteral("compass-thread"));
        _threadSlot->addWidget(_thread);
    }
    _thread->setVisible(!idle);
    // Tokens reach the thread view by themselves; its inputs change only with these.
    const QString inputsKey = QStringList {QString::number(sessions->generation()),
        sessions->question(), sessions->session() ? sessions->session()->id() : QString(),
        QString::number(sessions->session() ? sessions->session()->messages().size() : -1),
        scope.key(), QString::number(sessions->appending()),
        QString::number(quintptr(sessions->api().user().get()))}
                                  .join(u'|');
    // Compared apart from the key because exception pointers have no text form; they are equal
    // when they refer to the same exception object.
    if (!idle && (inputsKey != _builtInputs || sessions->error() != _builtError)) {
        _builtInputs = inputsKey;
        _builtError = sessions->error();
        const std::optional<QString> symbol = scope.symbol();
        QPointer<CompassSessions> held(sessions);
        AskThreadInputs inputs {
            .heading = sessions->question(),
            .messages
            = sessions->session() ? sessions->session()->messages() : QList<boost::json::object> {},
            .failure = sessions->error(),
            .scopeLabel = scope.label(),
            .appendLabel
            = symbol ? QStringLiteral("Append to ") + *symbol + QStringLiteral(" note") : QString(),
            .stop =
                [held] {
                    if (held)
                        spawn(held, held->stop(), ignoreFailure);
                },
            .openStock = _inputs.openStock,
            .evidence = {.openSource = _inputs.openEvidence,
                .evidenceView = _inputs.evidenceView,
                .actions = evidenceActions()},
        };
        // The append callback exists just for a symbol scope with no append running. The appending
        // flag is in the key, so the callback is taken away when one begins and given back when it
        // ends.
        if (symbol && !sessions->appending())
            inputs.append = [held](const QString &content) {
                if (held)
                    spawn(held, held->appendToNote(content), ignoreFailure);
            };
        _thread->setInputs(std::move(inputs));
    }
    // The placeholder is set only when the field's editor is a QLineEdit; another editor type
    // makes the cast null and is skipped.
    if (auto *line = qobject_cast<QLineEdit *>(_field->editor()))
        line->setPlaceholderText(scope.symbol()
                ? QStringLiteral("Ask about ") + *scope.symbol() + QStringLiteral("…")
                : QStringLiteral("Ask a financial question…"));
    // Streaming is not tested here; the box is blocked while a question is being sent or a
    // conversation is loading.
    const bool ready = !sessions->sending() && !sessions->loading();
    _field->setEnabled(ready);
    _send->setEnabled(ready);
}

// Serves both Enter and the button. Blank input is ignored and stays in the box; other text is
// sent as typed, without trimming.
void CompassInspector::sendFromBox()
{
    if (!_field || !_inputs.sessions)
        return;
    const QString text = _field->text();
    if (text.trimmed().isEmpty())
        return;
    // The text has been copied, so the box is emptied and its unsaved mark withdrawn before
    // sending starts and triggers refreshes.
    _field->setText(QString());
    if (_inputs.unsavedWork)
        _inputs.unsavedWork(this, std::nullopt);
    // Tied to the sessions object instead of this widget, since the conversation belongs to it and
    // the inspector may close before the send ends.
    spawn(_inputs.sessions, _inputs.sessions->send(text), ignoreFailure);
}

void CompassInspector::openSessions()
{
    if (_inputs.sessions)
        openCompassSessionsDialog(this, *_inputs.sessions, _clock);
}

} // namespace orvex

#include "moc_compass_inspector.cpp"
