/*
 * Shows one conversation as a scrolling column: stored messages, tool chips, evidence, the live
 * answer and its outcome. New inputs and the controller's changed() signal both end in refresh(),
 * which reads the controller's snapshot and updates every part below the messages. Tools, evidence
 * and failure lines are rebuilt only when they differ from what was last built, so a token mostly
 * costs a text update. The free functions derive the shown texts from a snapshot and keep no
 * state. A separate flag decides whether the scroll bar follows a growing answer, and a scroll by
 * the reader ends that.
 */
#include "app/ask/ask_thread.h"

#include "app/core/json_read.h"
#include "app/ui/filled_box.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QProgressBar>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kStopIcon = 0xE047; // stop
constexpr char32_t kLoadingIcon = 0xE863; // autorenew
constexpr char32_t kUnavailableToolIcon = 0xE14B; // block
constexpr char32_t kToolIcon = 0xE86C; // check_circle
constexpr int kPadding = 16;

// Anything but an array gives an empty list, and items that aren't objects are skipped: [{}, 3]
// yields one object.
QList<boost::json::object> objectsOf(const boost::json::object &object, std::string_view key)
{
    QList<boost::json::object> objects;
    const boost::json::value *found = object.if_contains(key);
    if (found && found->is_array())
        for (const boost::json::value &item : found->get_array())
            if (item.is_object())
                objects.append(item.get_object());
    return objects;
}

void clearLayout(QVBoxLayout *layout)
{
    // takeAt() hands over the item, so it is deleted here. The widget goes through deleteLater()
    // because a rebuild can be set off from the click handler of a button in this very layout,
    // such as Retry, which must return before its button dies.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

} // namespace

QString askLiveText(const AskThreadSnapshot &snapshot, const QList<boost::json::object> &messages,
    const std::optional<boost::json::object> &lastTurn)
{
    if (!snapshot.text.isEmpty())
        return snapshot.text;
    if (!lastTurn)
        return {};
    const QString partial = askTextForm(*lastTurn, "partial_text");
    // After a reload the partial text may already be stored as an assistant message, and showing
    // it as the live answer too would print it twice. Only an exact match counts.
    for (const boost::json::object &message : messages)
        if (askTextForm(message, "role") == u"assistant"
            && askTextForm(message, "content") == partial)
            return {};
    return partial;
}

// An empty live text repeats nothing. Without that test, a stored assistant message with empty
// content would be hidden whenever no answer is live.
bool askRepeatsLiveAnswer(const boost::json::object &message, const AskThreadSnapshot &snapshot)
{
    return !snapshot.text.isEmpty() && askTextForm(message, "role") == u"assistant"
        && askTextForm(message, "content") == snapshot.text;
}

QString askThreadStatusLine(const AskThreadSnapshot &snapshot)
{
    if (snapshot.streaming || !snapshot.status)
        return {};
    // Tested before the status, so a cancelled turn whose text was saved still reads "Saved".
    if (snapshot.persistence == AskPersistence::saved)
        return QStringLiteral("Saved");
    // The controller starts a Compass call as notSaved and a panels call as unknown, and stopping
    // changes neither. That is why only the Compass text states that nothing was saved.
    if (*snapshot.status == AskStatus::cancelled)
        return snapshot.engine == AskEngine::compass
            ? QStringLiteral("Stopped — not saved")
            : QStringLiteral("Stopped locally · checking server state");
    return QStringLiteral("Server status: ") + askStatusWord(*snapshot.status);
}

QStringList askFailureLines(std::exception_ptr failure)
{
    if (!failure)
        return {};
    QStringList lines {apiFailureMessage(failure).value_or(failureText(failure))};
    // The type behind an exception_ptr can only be told by rethrowing it. Failures of other types
    // are swallowed by the last handler and keep their single line.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiResponseFailure &refused) {
        // A 409 whose body has neither member reads "Busy · account limit · wait or stop an
        // answer".
        if (refused.status() == 409) {
            QString code = askTextForm(refused.body(), "code");
            QString status = askTextForm(refused.body(), "status");
            lines << QStringLiteral("Busy · %1 · %2")
                         .arg(code.isEmpty() ? QStringLiteral("account limit") : code,
                             status.isEmpty() ? QStringLiteral("wait or stop an answer") : status);
        }
    } catch (const AskTurnBusy &busy) {
        lines << QStringLiteral("Turn %1 · attempt %2").arg(busy.turnId()).arg(busy.attempt());
    } catch (...) {
    }
    return lines;
}

// A tool "quotes" without a status and with symbols ["A", "B"] becomes "quotes · loading · A, B".
// A symbol that isn't a string is shown as its JSON.
QString askToolCaption(const AskToolUse &tool)
{
    QString caption
        = tool.tool + QStringLiteral(" · ") + tool.status.value_or(QStringLiteral("loading"));
    const boost::json::value *symbols
        = tool.payload ? tool.payload->if_contains("symbols") : nullptr;
    if (symbols && symbols->is_array()) {
        QStringList names;
        for (const boost::json::value &symbol : symbols->get_array())
            names << (symbol.is_string() ? json::toQString(symbol.get_string())
                                         : QString::fromStdString(boost::json::serialize(symbol)));
        caption += QStringLiteral(" · ") + names.join(QStringLiteral(", "));
    }
    return caption;
}

// The controller is held weakly and may go before the view. The clock is held by reference, so it
// has to outlive the view.
AskThread::AskThread(AskThreadController &controller, AskThreadInputs inputs,
    ResearchMarkdownServices markdown, Clock &clock, QWidget *parent)
    : QScrollArea(parent),
      _controller(&controller),
      _inputs(std::move(inputs)),
      _markdownServices(std::move(markdown)),
      _clock(clock)
{
    setObjectName(QStringLiteral("ask-thread"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar's room is kept from the start: a streamed answer that outgrows the view would
    // otherwise be laid out again, narrower, while it arrives.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The stop shortcut below works only while the view or one of its children has the focus, so
    // the view itself must be able to take it.
    setFocusPolicy(Qt::StrongFocus);
    // On the rail's surface, opaque: a column that grows with a streamed answer paints only what
    // it newly shows, and following it moves the pixels already painted.
    auto *content = scrolledListContent(&surface);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(0);

    _scope = askNoteText(QString(), content, &muted, 1);
    _heading = new StyledText(QString(), {14, 600}, &ink, content);
    _heading->setMaxLines(6);
    _heading->setObjectName(QStringLiteral("ask-thread-heading"));
    column->addWidget(_scope);
    column->addSpacing(10);
    column->addWidget(_heading);
    column->addSpacing(12);

    _messages = new QWidget(content);
    _messagesLayout = new QVBoxLayout(_messages);
    _messagesLayout->setContentsMargins(0, 0, 0, 0);
    _messagesLayout->setSpacing(14);
    column->addWidget(_messages);

    _tools = new QWidget(content);
    _tools->setObjectName(QStringLiteral("ask-thread-tools"));
    // The layout belongs to _tools, and rebuildTools() reaches it through _tools->layout().
    new FlowLayout(_tools, 6, 6);
    column->addWidget(_tools);

    _evidenceBox = new QWidget(content);
    _evidenceLayout = new QVBoxLayout(_evidenceBox);
    _evidenceLayout->setContentsMargins(0, 6, 0, 0);
    column->addWidget(_evidenceBox);

    _thinking = askNoteText(QString(), content, &muted, 2);
    _thinking->setObjectName(QStringLiteral("ask-thread-thinking"));
    column->addSpacing(12);
    column->addWidget(_thinking);

    // Built once and fed through setData() on each refresh. The callback looks up openStock when
    // it is called, because setInputs() may have replaced or cleared it since.
    _live = new ResearchMarkdown(
        QString(), nullptr,
        [this](QString symbol) {
            if (_inputs.openStock)
                _inputs.openStock(std::move(symbol));
        },
        false, _markdownServices, _clock, content);
    _live->setObjectName(QStringLiteral("ask-thread-live"));
    column->addWidget(_live);

    _progress = new QProgressBar(content);
    // An empty range turns the bar into a busy indicator, as the length of an answer isn't known.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(3);
    _progress->setObjectName(QStringLiteral("ask-thread-progress"));
    _stop = new KitButton(KitButton::Kind::text, QStringLiteral("Stop"), content);
    _stop->setGlyph(kStopIcon, 16);
    _stop->setObjectName(QStringLiteral("ask-thread-stop"));
    connect(_stop, &QAbstractButton::clicked, this, [this] {
        if (_inputs.stop)
            _inputs.stop();
    });
    column->addSpacing(12);
    column->addWidget(_progress);
    column->addWidget(_stop, 0, Qt::AlignLeft);

    _status = askNoteText(QString(), content, &muted, 2);
    _status->setObjectName(QStringLiteral("ask-thread-status"));
    _turnStatus = askNoteText(QString(), content, &muted, 2);
    _turnStatus->setObjectName(QStringLiteral("ask-thread-turn-status"));
    column->addWidget(_status);
    column->addWidget(_turnStatus);

    _failureBox = new QWidget(content);
    _failureLayout = new QVBoxLayout(_failureBox);
    _failureLayout->setContentsMargins(0, 12, 0, 0);
    _failureLayout->setSpacing(6);
    column->addWidget(_failureBox);
    column->addStretch();
    setWidget(content);

    auto *stopKey = new QShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Period), this);
    stopKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(stopKey, &QShortcut::activated, this, [this] {
        // Hiding the Stop button doesn't switch the shortcut off, so streaming is tested here. The
        // controller may also be gone by now.
        if (_controller && _controller->snapshot().streaming && _inputs.stop)
            _inputs.stop();
    });
    connect(verticalScrollBar(), &QAbstractSlider::rangeChanged, this, [this](int, int end) {
        // Follows the growing column, but not past the start of the turn: with the turn at 600, an
        // end of 400 scrolls to 400 and an end of 900 to 600. setValue() doesn't trigger a slider
        // action, so this move doesn't end the following.
        if (_followingAnswer)
            verticalScrollBar()->setValue(qMin(end, liveTurnTop()));
    });
    // Wheel, keys and the bar itself all move it through an action.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
        [this] { _followingAnswer = false; });
    connect(&controller, &AskThreadController::changed, this, &AskThread::refresh);
    // Comes last because it fills the widgets made above. The inputs are moved out of the member
    // and back in, which leaves nothing to compare with, so it relies on _builtMessages being
    // false to build the messages this first time.
    setInputs(std::move(_inputs));
}

void AskThread::followNewAnswer(bool streaming)
{
    // Acts only on the change from idle to streaming. Testing streaming alone would pull the
    // reader back on each token after they had scrolled away.
    if (streaming && !_wasStreaming) {
        _followingAnswer = true;
        // The layout may not have caught up with the new text yet. The rangeChanged handler
        // corrects the position once the column has grown.
        verticalScrollBar()->setValue(qMin(verticalScrollBar()->maximum(), liveTurnTop()));
    }
    _wasStreaming = streaming;
}

// Where the turn being answered starts: its question when the thread holds it, else what follows
// the stored messages. Scrolled to at most there, the answer fills the view as it arrives.
int AskThread::liveTurnTop() const
{
    // isVisible() is also false while the view itself is hidden, and the result is 0 then too.
    if (!_messages->isVisible())
        return 0;
    const int count = _messagesLayout->count();
    QWidget *last = count > 0 ? _messagesLayout->itemAt(count - 1)->widget() : nullptr;
    // The property is set by messageBlock(). With the messages at y 80 and a last question at 300
    // inside them, the top is 380. If the last block is an answer and the messages are 500 high,
    // it is 580: bottom() is the last pixel row, hence the + 1.
    const int top = last && last->property("askQuestion").toBool()
        ? _messages->y() + last->y()
        : _messages->geometry().bottom() + 1;
    // Leaves the column's padding visible above the turn, so 380 becomes 364.
    return qMax(0, top - kPadding);
}

void AskThread::setInputs(AskThreadInputs inputs)
{
    // Owners hand the inputs in again on every change of the answer: the stored messages are
    // rebuilt only when they changed.
    const bool sameMessages = _builtMessages
        && std::equal(inputs.messages.cbegin(), inputs.messages.cend(), _inputs.messages.cbegin(),
            _inputs.messages.cend());
    // The comparison above needs the old messages and rebuildMessages() below reads the new ones,
    // so the inputs are replaced exactly between the two.
    _inputs = std::move(inputs);
    _scope->setText(_inputs.scopeLabel);
    _heading->setText(_inputs.heading);
    _heading->setVisible(!_inputs.heading.isEmpty());
    if (!sameMessages)
        rebuildMessages();
    refresh();
}

void AskThread::rebuildMessages()
{
    _builtMessages = true;
    clearLayout(_messagesLayout);
    // Stands in when the controller is gone: its text is empty, so no stored message is hidden.
    const AskThreadSnapshot empty;
    const AskThreadSnapshot &snapshot = _controller ? _controller->snapshot() : empty;
    // Remembers which live text this build was made against, even if no message matched. refresh()
    // uses it to see when a hidden message has to return.
    _hiddenRepeat = snapshot.text;
    for (const boost::json::object &message : _inputs.messages)
        if (!askRepeatsLiveAnswer(message, snapshot))
            _messagesLayout->addWidget(messageBlock(message));
    _messages->setVisible(_messagesLayout->count() > 0);
}

QWidget *AskThread::messageBlock(const boost::json::object &message)
{
    auto *block = new QWidget(_messages);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const bool user = askTextForm(message, "role") == u"user";
    // Read by liveTurnTop() to find the question that opens the live turn.
    block->setProperty("askQuestion", user);
    column->addWidget(
        askNoteText(user ? QStringLiteral("You") : QStringLiteral("Research"), block, &muted, 1));
    column->addWidget(new ResearchMarkdown(
        askTextForm(message, "content"), nullptr,
        [this](QString symbol) {
            if (_inputs.openStock)
                _inputs.openStock(std::move(symbol));
        },
        false, _markdownServices, _clock, block));
    const bool assistant = askTextForm(message, "role") == u"assistant";
    const QString turnStatus = askTextForm(message, "turn_status");
    // A missing or null turn_status must not mark the answer as partial. It reads as empty text,
    // which differs from "completed", so its presence is tested first; that test also keeps at()
    // from throwing. A status of "failed" does bring the note.
    if (assistant
        && (askTextForm(message, "id").startsWith(u"partial-")
            || (message.if_contains("turn_status") && !message.at("turn_status").is_null()
                && turnStatus != u"completed")))
        column->addWidget(
            askNoteText(QStringLiteral("Partial answer — not saved"), block, &muted, 1));
    const boost::json::value *evidence = message.if_contains("evidence");
    // An empty array still adds the chips view, which also receives the tool calls. Without an
    // evidence array neither is shown.
    if (evidence && evidence->is_array())
        column->addWidget(new CompassEvidenceChips(objectsOf(message, "evidence"),
            objectsOf(message, "tool_calls"), true, _inputs.evidence, block));
    if (assistant && _inputs.append) {
        auto *append = new KitButton(KitButton::Kind::text, _inputs.appendLabel, block);
        // The text is copied into the handler because the message reference ends with this call.
        // The callback is tested again on click: unchanged messages aren't rebuilt, so a button
        // can outlast the callback it was made for.
        connect(append, &QAbstractButton::clicked, this,
            [this, content = askTextForm(message, "content")] {
                if (_inputs.append)
                    _inputs.append(content);
            });
        column->addWidget(append, 0, Qt::AlignLeft);
    }
    return block;
}

void AskThread::rebuildTools()
{
    const AskThreadSnapshot &snapshot = _controller->snapshot();
    QStringList captions;
    for (const AskToolUse &tool : snapshot.toolEvents)
        captions << askToolCaption(tool);
    // A caption covers tool, status and symbols, which is all that a chip shows, so equal captions
    // mean there is nothing to redraw.
    if (captions == _builtTools)
        return;
    _builtTools = captions;
    QLayout *flow = _tools->layout();
    while (QLayoutItem *item = flow->takeAt(0)) {
        // Nothing is connected to the chips, so they are deleted at once rather than later as in
        // clearLayout().
        delete item->widget();
        delete item;
    }
    for (qsizetype index = 0; index < snapshot.toolEvents.size(); ++index) {
        const AskToolUse &tool = snapshot.toolEvents.at(index);
        auto *chip = new KitButton(KitButton::Kind::outlined, captions.at(index), _tools);
        const QString status = tool.status.value_or(QString());
        // A missing status gets the loading icon, in line with the caption. Any status other than
        // "loading" and "unavailable" counts as done.
        chip->setGlyph(status == u"loading" || status.isEmpty() ? kLoadingIcon
                : status == u"unavailable"                      ? kUnavailableToolIcon
                                                                : kToolIcon,
            14);
        chip->setObjectName(QStringLiteral("ask-tool-chip-%1").arg(index));
        flow->addWidget(chip);
    }
    _tools->setVisible(!captions.isEmpty());
}

void AskThread::rebuildEvidence()
{
    const AskThreadSnapshot &snapshot = _controller->snapshot();
    // Comparing the count is enough because the controller only appends evidence during a call,
    // and attach() starts the next one with an empty list. The initial -1 matches no count, so the
    // first run gets through and hides the empty box.
    if (snapshot.evidence.size() == _builtEvidence)
        return;
    _builtEvidence = snapshot.evidence.size();
    clearLayout(_evidenceLayout);
    QList<boost::json::object> items;
    for (const AskEvidence &evidence : snapshot.evidence)
        if (evidence.payload)
            items.append(*evidence.payload);
    if (!items.isEmpty())
        _evidenceLayout->addWidget(
            new CompassEvidenceChips(items, {}, false, _inputs.evidence, _evidenceBox));
    _evidenceBox->setVisible(!items.isEmpty());
}

void AskThread::rebuildFailure()
{
    const AskThreadSnapshot &snapshot = _controller->snapshot();
    // A failure from the inputs takes precedence over the one in the snapshot.
    const QStringList lines = askFailureLines(_inputs.failure ? _inputs.failure : snapshot.error);
    const bool retry = !lines.isEmpty() && !snapshot.streaming && bool(_inputs.retry);
    // Retry is compared as well: a server error can arrive while the answer still streams, and
    // when streaming ends the lines stay the same but the button has to appear.
    if (lines == _builtFailure && retry == _builtRetry)
        return;
    _builtFailure = lines;
    _builtRetry = retry;
    clearLayout(_failureLayout);
    for (qsizetype index = 0; index < lines.size(); ++index) {
        StyledText *line
            = askNoteText(lines.at(index), _failureBox, index == 0 ? &negative : &muted, 6);
        if (index == 0)
            line->setObjectName(QStringLiteral("ask-thread-error"));
        _failureLayout->addWidget(line);
    }
    if (retry) {
        auto *button
            = new KitButton(KitButton::Kind::outlined, QStringLiteral("Retry"), _failureBox);
        button->setObjectName(QStringLiteral("ask-thread-retry"));
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (_inputs.retry)
                _inputs.retry();
        });
        _failureLayout->addWidget(button, 0, Qt::AlignLeft);
    }
    _failureBox->setVisible(!lines.isEmpty());
}

void AskThread::refresh()
{
    if (!_controller)
        return;
    const AskThreadSnapshot &snapshot = _controller->snapshot();
    // Rebuilds the stored messages when the live text changed and one of them is affected: it now
    // equals the live text and must be hidden, or it equals the text of the last build and must
    // come back. If the live text goes from "Yes" to empty as a new call starts, a stored "Yes" is
    // shown again. Other tokens leave the messages alone.
    if (snapshot.text != _hiddenRepeat
        && std::any_of(_inputs.messages.begin(), _inputs.messages.end(),
            [&](const boost::json::object &message) {
                return askRepeatsLiveAnswer(message, snapshot)
                    || (!_hiddenRepeat.isEmpty()
                        && askTextForm(message, "content") == _hiddenRepeat);
            }))
        rebuildMessages();
    rebuildTools();
    rebuildEvidence();
    const QString live = askLiveText(snapshot, _inputs.messages, _inputs.lastTurn);
    _live->setData(live, snapshot.streaming);
    _live->setVisible(!live.isEmpty());
    _thinking->setText(snapshot.thinking.value_or(QString()));
    // The last thinking text stays in the snapshot after the answer ends, so streaming is tested
    // too.
    _thinking->setVisible(snapshot.streaming && snapshot.thinking);
    _progress->setVisible(snapshot.streaming);
    _stop->setVisible(snapshot.streaming);
    const QString status = askThreadStatusLine(snapshot);
    _status->setText(status);
    _status->setVisible(!status.isEmpty());
    _status->setContentsMargins(0, 12, 0, 0);
    const bool showTurn = !snapshot.streaming && _inputs.lastTurn;
    _turnStatus->setText(showTurn
            ? QStringLiteral("Go turn: ") + askTextForm(*_inputs.lastTurn, "status")
            : QString());
    _turnStatus->setVisible(showTurn);
    _turnStatus->setContentsMargins(0, 8, 0, 0);
    rebuildFailure();
    // Runs last because the start of a turn reads the scroll range and the place of the messages,
    // which the steps above may change.
    followNewAnswer(snapshot.streaming);
}

} // namespace orvex

#include "moc_ask_thread.cpp"
