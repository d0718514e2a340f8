/*
 * Shows the chat about a run and keeps its widgets in step with the controller, which holds the
 * question, the messages and the sending state. Typing, Send, Stop and the suggestions call the
 * controller; refresh() then reads the result back and updates the boxes kept by message id.
 * Nothing here subscribes to the controller, so refresh() has to be called after it changes.
 * Scrolling is separate: scrollChanged() shows or hides the jump button, and afterMessage() moves
 * the list to its end.
 */
#include "app/stock/transcripts/research/research_discussion.h"

#include "app/stock/transcripts/research/research_run.h"
#include "app/stock/transcripts/research/research_widgets.h"
#include "app/stock/transcripts/research/transcript_research_controller.h"
#include "app/ui/framed_group.h"
#include "app/ui/kit_button.h"
#include "app/ui/research_markdown.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>

namespace orvex {

namespace tr = transcript_research;

// The limit itself is outside: with a maximum of 1000, offset 929 leaves 71 and is near, 928
// leaves 72 and is not. A list too short to scroll has 0 and 0 and counts as near.
bool nearLatest(int maximum, int offset)
{
    return maximum - offset < kNearLatestPx;
}

// The controller is held by reference and must outlive the panel. openSource is called without a
// check when a source is opened, so it must hold a callable; close is used only when drawer is
// true.
ResearchDiscussion::ResearchDiscussion(TranscriptResearchController &controller, bool drawer,
    std::function<void(const QString &)> openSource, std::function<void()> close, QWidget *parent)
    : FilledBox(&paper, nullptr, parent),
      _controller(controller),
      _drawer(drawer),
      _openSource(std::move(openSource))
{
    setObjectName(
        drawer ? QStringLiteral("research-chat-drawer") : QStringLiteral("research-chat"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 10, 8, 10);
    header->addWidget(new StyledText(QStringLiteral("Discuss this analysis"), {14, 700}, &ink), 1);
    if (drawer) {
        auto *closeButton = new KitIconButton(researchIcon(0xE16A), &muted);
        closeButton->setObjectName(QStringLiteral("research-chat-close"));
        closeButton->setToolTip(QStringLiteral("Close chat"));
        connect(closeButton, &QAbstractButton::clicked, this, std::move(close));
        header->addWidget(closeButton);
    }
    column->addLayout(header);
    auto *rule = new FilledBox(&line);
    rule->setFixedHeight(1);
    column->addWidget(rule);

    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("research-chat-list"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar's room is kept from the start: a streamed reply that outgrows the list would
    // otherwise be laid out again at the width without it, and back, while it arrives.
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *content = scrolledListContent(&paper);
    _messages = new QVBoxLayout(content);
    _messages->setContentsMargins(16, 16, 16, 16);
    _messages->setSpacing(0);
    // This stretch stays the last item and takes the spare height, so short chats sit at the top.
    // messageBox() counts on it when it inserts before the last item.
    _messages->addStretch(1);
    _scroll->setWidget(content);
    column->addWidget(_scroll, 1);
    // Both signals are needed: the value changes when the reader scrolls, the range when a message
    // is added or grows while the value stays put. A signal that comes before _jump exists does
    // not reach it, because a list that is not visible counts as near the latest.
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
        &ResearchDiscussion::scrollChanged);
    connect(_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this,
        &ResearchDiscussion::scrollChanged);

    // The button floats over the list and is in no layout, so placeJump() has to position it.
    _jump = researchButton(
        KitButton::Kind::filled, QStringLiteral("Jump to latest"), 0xE097,
        [this] { afterMessage(true); }, this);
    _jump->setObjectName(QStringLiteral("research-jump-latest"));
    _jump->setParent(this);
    _jump->hide();

    _error = new StyledText(QString(), {12}, &negative);
    _error->setMaxLines(6);
    _error->setContentsMargins(16, 4, 16, 4);
    column->addWidget(_error);

    auto *composer = new FilledBox(&paper);
    auto *composerColumn = new QVBoxLayout(composer);
    composerColumn->setContentsMargins(12, 13, 12, 12);
    composerColumn->setSpacing(8);
    // The rule is a child outside the composer's layout, so nothing resizes it; 4000 pixels
    // outreach the panel and the composer clips the rest. The top margin of 13 is the 12 of the
    // other sides plus this one pixel.
    auto *topRule = new FilledBox(&line);
    topRule->setParent(composer);
    topRule->setGeometry(0, 0, 4000, 1);
    _field = new QPlainTextEdit;
    _field->setObjectName(QStringLiteral("research-question"));
    _field->setPlaceholderText(QStringLiteral("Ask a follow-up question…"));
    _field->setFont(textFont({13}));
    _field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px "
                                         "solid %3; border-radius: 4px; padding: 4px; }")
                              .arg(surface().name(), ink().name(), line().name()));
    connect(_field, &QPlainTextEdit::textChanged, this, [this] {
        fitField();
        // Text that refresh() puts in the field came from the controller and must not be sent back
        // to it.
        if (!_syncingField)
            _controller.setQuestion(_field->toPlainText());
    });
    composerColumn->addWidget(_field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    _stop = researchButton(
        KitButton::Kind::outlined, QStringLiteral("Stop"), 0xE606, [this] { _controller.stop(); },
        this);
    _stop->setObjectName(QStringLiteral("research-stop"));
    _send = researchButton(
        KitButton::Kind::filled, QStringLiteral("Send"), 0xE0A0, [this] { _controller.send(); },
        this);
    _send->setObjectName(QStringLiteral("research-send"));
    buttons->addWidget(_stop);
    buttons->addWidget(_send);
    composerColumn->addLayout(buttons);
    column->addWidget(composer);
    // An empty question causes no textChanged, so the first height has to be set here.
    fitField();
    refresh();
}

// Sizes the field to its text, between two and four lines; longer text scrolls inside it.
void ResearchDiscussion::fitField()
{
    const int lineHeight = _field->fontMetrics().lineSpacing();
    // The document of a QPlainTextEdit reports its height in lines, not pixels. Three lines at a
    // spacing of 17 give 3 * 17 + 18 = 69 pixels.
    const int lines = std::clamp(int(_field->document()->size().height()), 2, 4);
    _field->setFixedHeight(lines * lineHeight + 18);
}

// Finds the box of a message or makes an empty one; refresh() fills in the texts. refresh() looks
// the parts up by the object names "author", "copy", "content" and "status" and uses the results
// unchecked, so names and types must match on both sides.
QWidget *ResearchDiscussion::messageBox(const QString &id)
{
    // The map holds QPointers, so a box destroyed elsewhere reads as null and is made anew.
    if (QWidget *known = _boxes.value(id))
        return known;
    auto *box = new FramedGroup(&surface, 3);
    box->setObjectName(QStringLiteral("research-message-") + id);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(0);
    auto *head = new QHBoxLayout;
    auto *author = new StyledText(QString(), {11, 600}, &muted);
    author->setObjectName(QStringLiteral("author"));
    head->addWidget(author, 1);
    auto *copy = new KitIconButton(researchIcon(0xEF7F), &muted);
    copy->setObjectName(QStringLiteral("copy"));
    copy->setToolTip(QStringLiteral("Copy message"));
    copy->setFixedSize(20, 20);
    head->addWidget(copy);
    column->addLayout(head);
    auto *body = new ResearchMarkdown(
        QString(), [this](const QString &source) { _openSource(source); }, [](const QString &) {},
        true, ResearchMarkdownServices {}, _controller.api().clock());
    body->setObjectName(QStringLiteral("content"));
    column->addWidget(body);
    auto *status = new StyledText(QString(), {11}, &accent);
    status->setObjectName(QStringLiteral("status"));
    status->setMaxLines(6);
    status->setContentsMargins(0, 8, 0, 0);
    column->addWidget(status);
    // The text is read from the property at the time of the click, so a reply that is still
    // growing is copied as far as it has come.
    connect(copy, &QAbstractButton::clicked, box, [body] {
        QGuiApplication::clipboard()->setText(body->property("messageContent").toString());
    });
    // The wrapper adds the 16 pixel gap below the box. The map keeps the wrapper, so removing a
    // message removes its gap too.
    auto *wrapper = new QWidget;
    auto *outer = new QVBoxLayout(wrapper);
    outer->setContentsMargins(0, 0, 0, 16);
    outer->addWidget(box);
    // New boxes go just before the closing stretch and existing ones are never moved, so messages
    // appear in the order in which refresh() first met them.
    _messages->insertWidget(_messages->count() - 1, wrapper);
    _boxes.insert(id, wrapper);
    return wrapper;
}

// Brings the widgets in line with the controller and can be called at any time. Boxes are reused
// and not rebuilt, so an update during a streamed reply touches only what changed in the message
// bodies. Without a run the message list is empty and the loop further down removes all boxes.
void ResearchDiscussion::refresh()
{
    const auto &run = _controller.run();
    const json::Array messages = run ? tr::objects(*run, "messages") : json::Array {};
    const std::optional<json::Object> reply = run ? tr::replyInProgress(*run) : std::nullopt;
    const bool sending = _controller.sending();

    // Suggested questions while nothing was asked.
    QStringList questions;
    if (messages.empty() && run) {
        const json::Object report = tr::object(*run, "report");
        const json::Value *list = report.if_contains("questions");
        if (list && list->is_array()) {
            for (const json::Value &entry : list->as_array())
                questions << tr::textOf(&entry);
        }
    }
    // The sending flag is part of the key because it decides whether the buttons are enabled:
    // questions A and B give "A\nB0" when idle and "A\nB1" while sending. The key is never empty,
    // so the first refresh always differs from the initial one and builds the introduction.
    const QString suggestionKey = questions.join(u'\n') + (sending ? u'1' : u'0');
    if (suggestionKey != _suggestionKey) {
        _suggestionKey = suggestionKey;
        discardLater(_suggestions);
        // Cleared at once, so that a later pass does not discard the same widget again when no new
        // one is made here.
        _suggestions = nullptr;
        if (messages.empty()) {
            _suggestions = new QWidget;
            auto *column = new QVBoxLayout(_suggestions);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(8);
            auto *intro
                = wrappedText(QStringLiteral("Ask about the report or its frozen evidence."),
                    {12, 400, 0, 1.5}, &muted);
            intro->setContentsMargins(0, 0, 0, 4);
            column->addWidget(intro);
            for (const QString &question : questions) {
                // The question is captured by value since the button outlives this loop. A click
                // sends it directly, without passing through the field.
                auto *button = researchButton(
                    KitButton::Kind::outlined, question, 0,
                    [this, question] { _controller.send(question); }, this);
                button->setEnabled(!sending);
                column->addWidget(button, 0, Qt::AlignLeft);
            }
            _messages->insertWidget(0, _suggestions);
        }
    }

    QSet<QString> present;
    for (const json::Value &entry : messages) {
        const json::Object &message = entry.as_object();
        const QString id = tr::text(message, "id");
        present.insert(id);
        QWidget *wrapper = messageBox(id);
        const QString content = tr::text(message, "content");
        const QString status = tr::text(message, "status");
        const bool user = tr::text(message, "role") == u"user";
        wrapper->findChild<StyledText *>(QStringLiteral("author"))
            ->setText(user ? QStringLiteral("You") : QStringLiteral("Research assistant"));
        wrapper->findChild<QAbstractButton *>(QStringLiteral("copy"))
            ->setEnabled(!content.isEmpty());
        auto *body = wrapper->findChild<ResearchMarkdown *>(QStringLiteral("content"));
        body->setProperty("messageContent", content);
        const bool writing = status == u"queued" || status == u"running";
        // Rendering is skipped when the text is the same, so finished messages keep their body
        // while another reply streams in.
        if (body->renderedData() != content)
            body->setData(content, writing);
        auto *line = wrapper->findChild<StyledText *>(QStringLiteral("status"));
        // Any other status, such as that of a finished reply or a question, leaves the note empty
        // and its line hidden.
        QString note;
        if (status == u"queued")
            note = QStringLiteral("Reply queued");
        else if (status == u"running")
            note = QStringLiteral("Writing reply…");
        else if (status == u"canceled")
            note = QStringLiteral("Stopped · partial answer retained");
        else if (status == u"failed")
            note = QStringLiteral("Reply failed: ") + tr::text(message, "error");
        line->setText(note);
        line->setColor(writing ? &accent : &negative);
        line->setVisible(!note.isEmpty());
    }
    // Drops the boxes of messages that are no longer listed, as after a change of run. erase()
    // returns the next position, so the iterator only advances when nothing was erased.
    for (auto it = _boxes.begin(); it != _boxes.end();) {
        if (!present.contains(it.key())) {
            discardLater(it.value());
            it = _boxes.erase(it);
        } else {
            ++it;
        }
    }

    _error->setText(_controller.messageError());
    _error->setVisible(!_controller.messageError().isEmpty());
    // Setting the text resets the cursor and the undo history, so it is done only when the two
    // differ; while the user types they already agree.
    if (_field->toPlainText() != _controller.question()) {
        _syncingField = true;
        _field->setPlainText(_controller.question());
        _syncingField = false;
    }
    // Stop takes the place of Send while a reply is in progress. Between the click and that reply,
    // Send stays visible but disabled, reading "Sending…".
    _field->setEnabled(!sending && !reply);
    _stop->setVisible(reply.has_value());
    _send->setVisible(!reply);
    _send->setText(sending ? QStringLiteral("Sending…") : QStringLiteral("Send"));
    _send->setEnabled(!sending);
}

bool ResearchDiscussion::isNearLatest() const
{
    const QScrollBar *bar = _scroll->verticalScrollBar();
    // A hidden list has no useful scroll position, so it counts as near and the jump button does
    // not appear.
    if (!_scroll->widget() || !_scroll->isVisible())
        return true;
    return nearLatest(bar->maximum(), bar->value());
}

void ResearchDiscussion::scrollChanged()
{
    const bool show = !isNearLatest();
    // This runs for every scroll step, so the button is touched only when its visibility has to
    // change.
    if (show == _showJump)
        return;
    _showJump = show;
    _jump->setVisible(show);
    placeJump();
}

// The list and the button share this panel as parent, so the list's geometry can be used directly.
// A list at (0, 45) of 400 x 500 has right 399 and bottom 544; a 140 x 32 button then lands at
// (247, 504).
void ResearchDiscussion::placeJump()
{
    const QRect list = _scroll->geometry();
    const QSize size = _jump->sizeHint();
    _jump->setGeometry(list.right() - 12 - size.width(), list.bottom() - 8 - size.height(),
        size.width(), size.height());
    _jump->raise();
}

void ResearchDiscussion::resizeEvent(QResizeEvent *event)
{
    FilledBox::resizeEvent(event);
    placeJump();
}

// With stick, the list goes to its end once per pass and asks for another: the default of 4 gives
// five passes. Without stick, one pass updates the jump button.
void ResearchDiscussion::afterMessage(bool stick, int attempts)
{
    // The zero timer lets pending layout work run first. The bar's maximum can still grow as
    // heights settle, hence the repeats. With this as context, a destroyed panel gets no late
    // call.
    QTimer::singleShot(0, this, [this, stick, attempts] {
        if (stick) {
            QScrollBar *bar = _scroll->verticalScrollBar();
            bar->setValue(bar->maximum());
            if (attempts > 0)
                afterMessage(true, attempts - 1);
        }
        scrollChanged();
    });
}

} // namespace orvex

#include "moc_research_discussion.cpp"
