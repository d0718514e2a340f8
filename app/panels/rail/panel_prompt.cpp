/*
 * Takes the user's request, helps to complete `$` and `#` mentions and sends the text to the
 * conversation. Key presses reach handleKey() through an event filter before the field sees them;
 * changes of text, caret and focus and the signals of workspace and conversation end in refresh(),
 * which updates the bar and then calls searchStep(). A ticker lookup waits for a delay, runs as a
 * coroutine and calls refresh() again with its answer. currentMention() is the gate for
 * suggestions, note, list keys and lookups: once it gives nothing, they stop.
 */
#include "app/panels/rail/panel_prompt.h"

#include "app/panels/panels_workspace_controller.h"
#include "app/panels/rail/panel_conversation.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"
#include "base/task_runner.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace orvex {

namespace {

const QString kSearchUnavailable
    = QStringLiteral("Ticker search is unavailable. Keep typing your symbol, or try again.");

// The rounded frame of the field: the accent while it has focus.
class PromptFrame : public QWidget {
public:
    // Takes a reference to the bar's pointer because the frame is made before the field; a copy
    // taken now would never see the field.
    explicit PromptFrame(QPlainTextEdit *&field) : _field(field) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool focused = _field && _field->hasFocus();
        const qreal stroke = focused ? 1.4 : 1.0;
        painter.setPen(QPen(focused ? accent() : line(), stroke));
        painter.setBrush(paper());
        // A pen is centred on its path, so the rectangle is drawn in by half the stroke, 0.7 with
        // focus, to keep the line inside the widget.
        painter.drawRoundedRect(
            QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2), 6, 6);
    }

private:
    QPlainTextEdit *&_field;
};

} // namespace

PanelPromptBar::PanelPromptBar(PanelsWorkspaceController &workspace,
    PanelConversationController &conversation, PanelTickerSearch search, Clock &clock,
    QWidget *parent)
    : QWidget(parent),
      _workspace(&workspace),
      _conversation(&conversation),
      _search(std::move(search)),
      _clock(clock)
{
    setObjectName(QStringLiteral("panel-prompt"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(16, 10, 16, 8);
    _column->setSpacing(0);

    auto *frame = new PromptFrame(_field);
    _row = frame;
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(1, 0, 6, 0);
    row->setSpacing(4);
    _field = new QPlainTextEdit;
    _field->setObjectName(QStringLiteral("panel-prompt-field"));
    _field->setFrameShape(QFrame::NoFrame);
    _field->setFont(textFont({.size = 14, .lineHeight = 1.4}));
    _field->document()->setDocumentMargin(11);
    _field->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab must arrive as a key press, since handleKey() uses it to accept a suggestion.
    _field->setTabChangesFocus(false);
    _field->setStyleSheet(QStringLiteral("background: transparent"));
    _field->installEventFilter(this);
    row->addWidget(_field, 1);
    _send = new KitButton(KitButton::Kind::filled, QString());
    _send->setObjectName(QStringLiteral("panel-prompt-send"));
    _send->setGlyph(0xE163, 16);
    _send->setFixedButtonHeight(32);
    _send->setFixedSize(32, 32);
    _send->setToolTip(QStringLiteral("Send (Ctrl+↩)"));
    connect(_send, &QAbstractButton::clicked, this, &PanelPromptBar::send);
    row->addWidget(_send, 0, Qt::AlignBottom);
    _working = new ProgressRing(14, 2, &accent);
    _working->setObjectName(QStringLiteral("panel-prompt-working"));
    _working->setFixedSize(32, 32);
    row->addWidget(_working, 0, Qt::AlignBottom);
    _column->addWidget(frame);
    _column->addSpacing(6);

    auto *footer = new QHBoxLayout;
    _hints = new StyledText(QStringLiteral("$ ticker  ·  # widget"), {.size = 11}, &muted);
    footer->addWidget(_hints, 1);
    _counter = new StyledText(QStringLiteral("Ctrl+↩ to send"), {.size = 11}, &muted);
    _counter->setObjectName(QStringLiteral("panel-prompt-counter"));
    footer->addWidget(_counter);
    _column->addLayout(footer);

    connect(_field, &QPlainTextEdit::textChanged, this, &PanelPromptBar::onTextChanged);
    connect(_field, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        // onTextChanged() and choose() store the caret they end with, so a move already dealt with
        // causes no second refresh.
        if (_field->textCursor().position() != _lastCaret) {
            _lastCaret = _field->textCursor().position();
            refresh();
        }
    });
    connect(&workspace, &PanelsWorkspaceController::changed, this, &PanelPromptBar::refresh);
    connect(&conversation, &PanelConversationController::changed, this, &PanelPromptBar::refresh);
    fitHeight();
    refresh();
}

PanelPromptBar::~PanelPromptBar()
{
    // The timer goes first, so no delayed lookup starts during teardown. Deleting a null list does
    // nothing.
    _searchTimer.reset();
    delete _list;
}

bool PanelPromptBar::holdsText() const
{
    return !_field->toPlainText().trimmed().isEmpty();
}

void PanelPromptBar::focusField()
{
    _field->setFocus(Qt::ShortcutFocusReason);
}

std::optional<ActiveMention> PanelPromptBar::currentMention() const
{
    if (_dismissed || !_field->hasFocus())
        return std::nullopt;
    return activeMention(_field->toPlainText(), _field->textCursor().position());
}

QList<MentionSuggestion> PanelPromptBar::suggestions() const
{
    const std::optional<ActiveMention> mention = currentMention();
    if (!mention)
        return {};
    if (mention->kind == MentionKind::widget) {
        const PanelTabRef tab = _workspace ? _workspace->activeTab() : nullptr;
        return matchingWidgets(widgetMentionsOf(tab.get()), mention->token.query);
    }
    const QString query = mention->token.query.toUpper();
    // Results are used only if they answer the query now typed: those for `MS` are held back once
    // it is `MSF`. Queries are compared in upper case, so `ms` and `MS` share one answer.
    if (query.isEmpty() || query != _tickerAnswers)
        return {};
    return matchingTickers(_tickerResults, query);
}

// Does not look at the rows, so the text fits only while suggestions() is empty. The order of the
// tests matters: a stored error belongs to the query last answered and is read only once that
// proves to be the current one.
QString PanelPromptBar::suggestionNote() const
{
    const std::optional<ActiveMention> mention = currentMention();
    if (!mention)
        return {};
    if (mention->kind == MentionKind::widget)
        return QStringLiteral("No matching widgets on this panel.");
    const QString query = mention->token.query.toUpper();
    if (query.isEmpty())
        return QStringLiteral("Type a ticker after $, for example $MSF.");
    if (query != _tickerAnswers)
        return QStringLiteral("Looking up tickers…");
    if (_searchError)
        return *_searchError;
    return QStringLiteral("No tickers start with this prefix.");
}

void PanelPromptBar::onTextChanged()
{
    QString text = _field->toPlainText();
    if (text.size() > kMaxLength) {
        // Pasted past the limit: the end is cut, the caret stays where it can.
        const int caret = std::min(_field->textCursor().position(), kMaxLength);
        // Without the blocker setPlainText() would call this method again from inside itself. It
        // also sends the caret to the start, which is why the position was read first and is put
        // back.
        const QSignalBlocker blocker(_field);
        text.truncate(kMaxLength);
        _field->setPlainText(text);
        QTextCursor cursor = _field->textCursor();
        cursor.setPosition(caret);
        _field->setTextCursor(cursor);
    }
    // textChanged can also fire when only formatting changes. Comparing the text keeps a dismissed
    // list dismissed and the selected row in place then.
    if (text != _lastText) {
        _lastText = text;
        _dismissed = false;
        _selected = 0;
    }
    _lastCaret = _field->textCursor().position();
    fitHeight();
    refresh();
}

void PanelPromptBar::fitHeight()
{
    // Grows from one line to five; past that the field scrolls. With a line advance of 20, three
    // lines give 3 * 20 + 26 = 86 and seven are held at 126. The 22 covers the document margin of
    // 11 above and below.
    const int lines = std::clamp(int(_field->document()->lineCount()), 1, 5);
    const int lineHeight = int(std::ceil(lineAdvance({.size = 14, .lineHeight = 1.4})));
    _field->setFixedHeight(lines * lineHeight + 22 + 4);
}

void PanelPromptBar::refresh()
{
    if (!_workspace || !_conversation)
        return;
    const bool busy = _workspace->busy();
    // Focus is noted when work begins and given back when it ends; refreshes between leave it
    // alone. _wasBusy has to be written after both tests, or neither change would be noticed.
    if (busy && !_wasBusy)
        _focusedWhenBusy = _field->hasFocus();
    if (!busy && _wasBusy && _focusedWhenBusy)
        QTimer::singleShot(0, this, [this] { _field->setFocus(); });
    _wasBusy = busy;
    // The ring follows the conversation's unanswered submissions, while the button's enabled state
    // follows the workspace, so the button can be visible and disabled at once.
    const bool working = _conversation->inFlight() > 0;
    _send->setVisible(!working);
    _working->setVisible(working);
    _send->setEnabled(!busy && holdsText());
    refreshReply();
    const int length = int(_field->toPlainText().size());
    _counter->setText(length > kCounterFrom
            ? QString::number(length) + QStringLiteral(" / ") + QString::number(kMaxLength)
            : QStringLiteral("Ctrl+↩ to send"));
    const bool clarifying = _reply && _replyShown && _replyShown->second == u"clarification";
    _field->setPlaceholderText(working ? QStringLiteral("Working on your panel…")
            : clarifying               ? QStringLiteral("Reply here, or choose an option above")
                                       : QStringLiteral("Change this panel…"));
    QPalette colours = _field->palette();
    colours.setColor(QPalette::Text, ink());
    colours.setColor(QPalette::PlaceholderText, muted());
    _field->setPalette(colours);
    _row->update();
    refreshSuggestions();
    searchStep();
}

void PanelPromptBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_list && _list->isVisible())
        placeSuggestions();
}

void PanelPromptBar::searchStep()
{
    const std::optional<ActiveMention> mention = currentMention();
    const QString query = mention && mention->kind == MentionKind::ticker
        ? mention->token.query.toUpper()
        : QString();
    // Leaving the mention forgets the query too, so typing the same ticker again searches again,
    // for example after a failure.
    if (query.isEmpty()) {
        _searchTimer.reset();
        _searchedQuery.reset();
        return;
    }
    // refresh() comes here on each signal and caret move; without this test every one would
    // restart the delay. It also ends the circle of runSearch() calling refresh().
    if (query == _searchedQuery)
        return;
    _searchedQuery = query;
    // The new timer takes the place of the previous one: `M` and `MS` typed within the delay lead
    // to one search, for `MS`.
    _searchTimer = _clock.singleShot(
        kSearchDelay, this, [this, query] { spawn(this, runSearch(query), ignoreFailure); });
}

QCoro::Task<> PanelPromptBar::runSearch(QString query)
{
    QPointer<PanelPromptBar> self(this);
    // If `M` is search 1 and `MS` search 2, a late answer to 1 finds the serial at 2 and is
    // dropped.
    const quint64 serial = ++_searchSerial;
    QList<PanelTickerMatch> found;
    std::optional<QString> error;
    try {
        // The call itself sits inside the try, so a search that throws at once is handled like one
        // that fails later.
        QCoro::Task<QList<PanelTickerMatch>> searching = _search(query);
        found = co_await std::move(searching);
    } catch (...) {
        error = kSearchUnavailable;
    }
    // The bar may have been destroyed during the wait. `self` has to be tested first, since
    // _searchSerial is a member.
    if (!self || serial != _searchSerial)
        co_return;
    _tickerResults = std::move(found);
    _searchError = error;
    // Set after a failure too, so suggestionNote() moves on from looking up to the error.
    _tickerAnswers = query;
    refresh();
}

bool PanelPromptBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _field) {
        // Returning true keeps the key from the field, so a Tab that accepts a suggestion is not
        // typed as well.
        if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent *>(event)))
            return true;
        if (event->type() == QEvent::FocusOut) {
            // Coming back to the field may offer suggestions again after Escape. The filter runs
            // before the field handles the event, so refresh() waits for the event loop.
            _dismissed = false;
            QTimer::singleShot(0, this, [this] { refresh(); });
        }
        if (event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, this, [this] { refresh(); });
    }
    return QWidget::eventFilter(watched, event);
}

bool PanelPromptBar::handleKey(QKeyEvent *event)
{
    const int key = event->key();
    // Enter on the keypad carries KeypadModifier; dropping it makes that key count like the main
    // one.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (enter && modifiers == Qt::ControlModifier) {
        send();
        return true;
    }
    if (!currentMention() || _field->textCursor().hasSelection())
        return false;
    if (key == Qt::Key_Escape) {
        if (!event->isAutoRepeat()) {
            _dismissed = true;
            refresh();
        }
        return true;
    }
    const QList<MentionSuggestion> rows = suggestions();
    // Without rows Enter, Tab and the arrows go on to the field and act as usual; Escape above
    // works even then.
    if (rows.isEmpty())
        return false;
    const int count = int(rows.size());
    // The rows can shrink without a change of text, for example when a widget leaves the panel, so
    // the index is brought back into range first.
    _selected = std::clamp(_selected, 0, count - 1);
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
        // Wraps at both ends: with three rows Up from 0 gives (0 + 2) % 3 = 2, and Down from 2
        // gives 3 % 3 = 0.
        _selected = (_selected + (key == Qt::Key_Down ? 1 : count - 1)) % count;
        refresh();
        return true;
    }
    if ((enter || key == Qt::Key_Tab) && modifiers == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            choose(_selected);
        return true;
    }
    return false;
}

void PanelPromptBar::choose(int index)
{
    const std::optional<ActiveMention> mention = currentMention();
    const QList<MentionSuggestion> rows = suggestions();
    if (!mention || index < 0 || index >= rows.size())
        return;
    // Worked out before the field changes, since the token's positions belong to the old text.
    const MentionInsertion inserted
        = insertMention(_field->toPlainText(), mention->token, rows[index].value, mention->kind);
    {
        const QSignalBlocker blocker(_field);
        _field->setPlainText(inserted.text);
        QTextCursor cursor = _field->textCursor();
        cursor.setPosition(inserted.caret);
        _field->setTextCursor(cursor);
    }
    // The blocker kept onTextChanged() from running, so its bookkeeping is done here. With the old
    // _lastText the next change signal would take the insertion for typing and lift the dismissal.
    _lastText = inserted.text;
    _lastCaret = inserted.caret;
    _dismissed = true;
    _field->setFocus();
    fitHeight();
    refresh();
}

void PanelPromptBar::send()
{
    // Ctrl+Enter gets here even when the button is disabled. While busy nothing is sent and the
    // text stays in the field.
    if (!_workspace || !_conversation || _workspace->busy())
        return;
    const QString text = _field->toPlainText().trimmed();
    if (text.isEmpty())
        return;
    _closedReplyId.reset();
    // The text is already copied. Clearing emits textChanged, so onTextChanged() shrinks the field
    // and refreshes the bar.
    _field->clear();
    spawn(this, _conversation->submit(text, _workspace->activeTabId()), ignoreFailure);
}

// Sends a ready prompt and leaves alone whatever is typed in the field.
void PanelPromptBar::submitChoice(const QString &prompt)
{
    if (!_workspace || !_conversation || _workspace->busy())
        return;
    spawn(this, _conversation->submit(prompt, _workspace->activeTabId()), ignoreFailure);
}

} // namespace orvex

#include "moc_panel_prompt.cpp"
