#include "app/panels/rail/panel_prompt.h"

#include "app/panels/page/panels_scroll_area.h"
#include "app/panels/panels_workspace_controller.h"
#include "app/panels/rail/panel_conversation.h"
#include "app/panels/rail/panel_log_tab.h"
#include "app/ui/kit_button.h"
#include "app/ui/material_icons.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"
#include "base/task_runner.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr int kSuggestionRowHeight = 40;
constexpr int kSuggestionListHeight = 240;

const QString kSearchUnavailable
    = QStringLiteral("Ticker search is unavailable. Keep typing your symbol, or try again.");

// The rounded frame of the field: the accent while it has focus.
class PromptFrame : public QWidget {
public:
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
        painter.drawRoundedRect(
            QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2), 6, 6);
    }

private:
    QPlainTextEdit *&_field;
};

class SuggestionRow : public QAbstractButton {
public:
    SuggestionRow(const QString &mention, const QString &label, bool selected)
        : _label(label), _selected(selected)
    {
        setText(mention);
        setFixedHeight(kSuggestionRowHeight);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (_selected)
            painter.fillRect(rect(), faintTeal());
        const QFont bold = textFont({.size = 13.5, .weight = 700});
        painter.setFont(bold);
        painter.setPen(ink());
        const int valueWidth = QFontMetrics(bold).horizontalAdvance(text());
        painter.drawText(QRect(12, 0, valueWidth + 2, height()), Qt::AlignVCenter, text());
        const QFont small = textFont({.size = 12.5});
        painter.setFont(small);
        painter.setPen(muted());
        const QRect rest(24 + valueWidth, 0, width() - valueWidth - 36, height());
        painter.drawText(rest, Qt::AlignVCenter,
            QFontMetrics(small).elidedText(_label, Qt::ElideRight, rest.width()));
    }

private:
    QString _label;
    bool _selected;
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
    _field->setTabChangesFocus(false);
    _field->setStyleSheet(QStringLiteral("background: transparent"));
    _field->installEventFilter(this);
    row->addWidget(_field, 1);
    _send = new KitButton(KitButton::Kind::filled, QString());
    _send->setObjectName(QStringLiteral("panel-prompt-send"));
    _send->setGlyph(0xE163, 16);
    _send->setFixedButtonHeight(32);
    _send->setFixedSize(32, 32);
    _send->setToolTip(QStringLiteral("Send (⌘↩)"));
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
    _counter = new StyledText(QStringLiteral("⌘↩ to send"), {.size = 11}, &muted);
    _counter->setObjectName(QStringLiteral("panel-prompt-counter"));
    footer->addWidget(_counter);
    _column->addLayout(footer);

    connect(_field, &QPlainTextEdit::textChanged, this, &PanelPromptBar::onTextChanged);
    connect(_field, &QPlainTextEdit::cursorPositionChanged, this, [this] {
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
    if (query.isEmpty() || query != _tickerAnswers)
        return {};
    return matchingTickers(_tickerResults, query);
}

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
        const QSignalBlocker blocker(_field);
        text.truncate(kMaxLength);
        _field->setPlainText(text);
        QTextCursor cursor = _field->textCursor();
        cursor.setPosition(caret);
        _field->setTextCursor(cursor);
    }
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
    const int lines = std::clamp(int(_field->document()->lineCount()), 1, 5);
    const int lineHeight = int(std::ceil(lineAdvance({.size = 14, .lineHeight = 1.4})));
    _field->setFixedHeight(lines * lineHeight + 22 + 4);
}

void PanelPromptBar::refresh()
{
    if (!_workspace || !_conversation)
        return;
    const bool busy = _workspace->busy();
    if (busy && !_wasBusy)
        _focusedWhenBusy = _field->hasFocus();
    if (!busy && _wasBusy && _focusedWhenBusy)
        QTimer::singleShot(0, this, [this] { _field->setFocus(); });
    _wasBusy = busy;
    const bool working = _conversation->inFlight() > 0;
    _send->setVisible(!working);
    _working->setVisible(working);
    _send->setEnabled(!busy && holdsText());
    refreshReply();
    const int length = int(_field->toPlainText().size());
    _counter->setText(length > kCounterFrom
            ? QString::number(length) + QStringLiteral(" / ") + QString::number(kMaxLength)
            : QStringLiteral("⌘↩ to send"));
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

void PanelPromptBar::refreshReply()
{
    const std::optional<QString> tabId = _workspace->activeTabId();
    const std::optional<PanelPromptTurn> latest = _conversation->latestOf(tabId);
    const bool show = latest && latest->status != u"applied" && latest->status != u"pending"
        && latest->id != _closedReplyId;
    const bool busy = _workspace->busy();
    const bool retryable = _workspace->holdsFailedCommand();
    // Rebuilt only when what it shows changed.
    const auto shown = show ? std::optional(std::make_pair(latest->id + u'|' + latest->message
                               + (busy ? u'b' : u'-') + (retryable ? u'r' : u'-'),
                           latest->status))
                            : std::nullopt;
    if (shown == _replyShown && (_reply != nullptr) == show)
        return;
    _replyShown = shown;
    if (_reply) {
        _reply->hide();
        _reply->deleteLater();
        _reply = nullptr;
    }
    if (!show)
        return;
    const PanelPromptTurn turn = *latest;
    const PanelTurnStyle style = panelTurnStyle(turn.status);
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("panel-prompt-reply"));
    box->setAutoFillBackground(true);
    QPalette colours = box->palette();
    colours.setColor(QPalette::Window, turnToneColors(style.tone).background);
    box->setPalette(colours);
    auto *inside = new QVBoxLayout(box);
    inside->setContentsMargins(12, 8, 12, 8);
    inside->setSpacing(6);
    auto *heading = new QHBoxLayout;
    auto *icon = new QLabel(materialGlyph(style.icon));
    icon->setFont(materialIconFont(14));
    icon->setStyleSheet(
        QStringLiteral("color: %1").arg(turnToneColors(style.tone).foreground.name()));
    heading->addWidget(icon);
    heading->addWidget(
        new StyledText(style.label, {.size = 12, .weight = 700}, turnToneForeground(style.tone)),
        1);
    auto *close = new KitIconButton(0xE5CD, &muted);
    close->setObjectName(QStringLiteral("panel-prompt-reply-close"));
    close->setToolTip(QStringLiteral("Dismiss"));
    connect(close, &QAbstractButton::clicked, this, [this, id = turn.id] {
        _closedReplyId = id;
        refresh();
    });
    heading->addWidget(close);
    inside->addLayout(heading);
    auto *message = new QLabel(panelTurnMessage(turn));
    message->setWordWrap(true);
    message->setTextFormat(Qt::PlainText);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message->setFont(textFont({.size = 13}));
    message->setStyleSheet(QStringLiteral("color: %1").arg(ink().name()));
    QScrollArea *scroll = panelsScrollArea(QStringLiteral("panel-prompt-reply-message"), message);
    // As tall as the message, up to 120.
    scroll->setFixedHeight(std::min(120, message->heightForWidth(std::max(200, width() - 56))));
    inside->addWidget(scroll);
    if (!turn.options.isEmpty())
        inside->addWidget(new PanelChoiceChips(
            turn.options,
            busy ? std::function<void(const PanelChoice &)>()
                 : [this](const PanelChoice &choice) { submitChoice(choice.prompt); },
            QStringLiteral("panel-prompt-chip")));
    const auto action = [&](const QString &label, const QString &key, auto run) {
        auto *button = new KitButton(KitButton::Kind::outlined, label);
        button->setObjectName(key);
        button->setEnabled(!busy);
        connect(button, &QAbstractButton::clicked, this, run);
        auto *line = new QHBoxLayout;
        line->addWidget(button);
        line->addStretch();
        inside->addLayout(line);
    };
    if (turn.status == u"conflict")
        action(QStringLiteral("Run again"), QStringLiteral("panel-prompt-run-again"), [this, turn] {
            if (_conversation && _workspace && !_workspace->busy())
                spawn(this, _conversation->runAgain(turn), ignoreFailure);
        });
    if (turn.status == u"error" && retryable)
        action(QStringLiteral("Retry"), QStringLiteral("panel-prompt-retry"), [this] {
            if (_conversation && _workspace && !_workspace->busy())
                spawn(this, _conversation->retry(), ignoreFailure);
        });
    _reply = box;
    _column->insertWidget(0, box);
    _column->insertSpacing(1, 8);
}

void PanelPromptBar::refreshSuggestions()
{
    const std::optional<ActiveMention> mention = currentMention();
    if (!mention) {
        if (_list)
            _list->hide();
        return;
    }
    if (!_list) {
        _list = new QWidget(window());
        _list->setObjectName(QStringLiteral("panel-prompt-suggestions"));
        _list->setAutoFillBackground(true);
        auto *column = new QVBoxLayout(_list);
        column->setContentsMargins(0, 6, 0, 6);
        column->setSpacing(0);
    }
    // The bar may have moved into another window since the list was made.
    if (_list->parentWidget() != window())
        _list->setParent(window());
    QPalette colours = _list->palette();
    colours.setColor(QPalette::Window, paper());
    _list->setPalette(colours);
    auto *column = static_cast<QVBoxLayout *>(_list->layout());
    while (QLayoutItem *item = column->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    auto *heading = new StyledText(mention->kind == MentionKind::ticker
            ? QStringLiteral("Matching tickers")
            : QStringLiteral("Widgets on this panel"),
        {.size = 11, .weight = 700}, &muted);
    heading->setContentsMargins(12, 0, 12, 4);
    column->addWidget(heading);
    const QList<MentionSuggestion> rows = suggestions();
    if (rows.isEmpty()) {
        auto *note = new StyledText(suggestionNote(), {.size = 12.5}, &muted);
        note->setObjectName(QStringLiteral("panel-prompt-suggestion-note"));
        note->setContentsMargins(12, 8, 12, 8);
        column->addWidget(note);
    } else {
        _selected = std::clamp(_selected, 0, int(rows.size()) - 1);
        auto *inner = new QWidget;
        auto *list = new QVBoxLayout(inner);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(0);
        for (int index = 0; index < rows.size(); ++index) {
            auto *row = new SuggestionRow(mentionSigil(mention->kind) + rows[index].value,
                rows[index].label, index == _selected);
            row->setObjectName(QStringLiteral("panel-prompt-suggestion-") + QString::number(index));
            connect(row, &QAbstractButton::clicked, this, [this, index] { choose(index); });
            list->addWidget(row);
        }
        QScrollArea *scroll
            = panelsScrollArea(QStringLiteral("panel-prompt-suggestion-rows"), inner);
        const int listHeight
            = std::min(int(rows.size()) * kSuggestionRowHeight, kSuggestionListHeight - 40);
        scroll->setFixedHeight(listHeight);
        column->addWidget(scroll);
        // The selected row in view.
        const int top = _selected * kSuggestionRowHeight;
        QScrollBar *bar = scroll->verticalScrollBar();
        bar->setRange(0, std::max(0, int(rows.size()) * kSuggestionRowHeight - listHeight));
        if (top < bar->value())
            bar->setValue(top);
        else if (top + kSuggestionRowHeight > bar->value() + listHeight)
            bar->setValue(top + kSuggestionRowHeight - listHeight);
    }
    // Shown now rather than on the next turn, so that the list is measured with them.
    for (int index = 0; index < column->count(); ++index)
        if (QWidget *child = column->itemAt(index)->widget())
            child->show();
    placeSuggestions();
    _list->show();
    _list->raise();
}

void PanelPromptBar::placeSuggestions()
{
    if (!_list)
        return;
    _list->adjustSize();
    const QPoint rowTop = _row->mapTo(window(), QPoint(0, 0));
    const int height = std::min(_list->sizeHint().height(), kSuggestionListHeight);
    _list->setGeometry(rowTop.x(), rowTop.y() - 6 - height, _row->width(), height);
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
    if (query.isEmpty()) {
        _searchTimer.reset();
        _searchedQuery.reset();
        return;
    }
    if (query == _searchedQuery)
        return;
    _searchedQuery = query;
    _searchTimer = _clock.singleShot(
        kSearchDelay, this, [this, query] { spawn(this, runSearch(query), ignoreFailure); });
}

QCoro::Task<> PanelPromptBar::runSearch(QString query)
{
    QPointer<PanelPromptBar> self(this);
    const quint64 serial = ++_searchSerial;
    QList<PanelTickerMatch> found;
    std::optional<QString> error;
    try {
        QCoro::Task<QList<PanelTickerMatch>> searching = _search(query);
        found = co_await std::move(searching);
    } catch (...) {
        error = kSearchUnavailable;
    }
    if (!self || serial != _searchSerial)
        co_return;
    _tickerResults = std::move(found);
    _searchError = error;
    _tickerAnswers = query;
    refresh();
}

bool PanelPromptBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _field) {
        if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent *>(event)))
            return true;
        if (event->type() == QEvent::FocusOut) {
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
    if (rows.isEmpty())
        return false;
    const int count = int(rows.size());
    _selected = std::clamp(_selected, 0, count - 1);
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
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
    const MentionInsertion inserted
        = insertMention(_field->toPlainText(), mention->token, rows[index].value, mention->kind);
    {
        const QSignalBlocker blocker(_field);
        _field->setPlainText(inserted.text);
        QTextCursor cursor = _field->textCursor();
        cursor.setPosition(inserted.caret);
        _field->setTextCursor(cursor);
    }
    _lastText = inserted.text;
    _lastCaret = inserted.caret;
    _dismissed = true;
    _field->setFocus();
    fitHeight();
    refresh();
}

void PanelPromptBar::send()
{
    if (!_workspace || !_conversation || _workspace->busy())
        return;
    const QString text = _field->toPlainText().trimmed();
    if (text.isEmpty())
        return;
    _closedReplyId.reset();
    _field->clear();
    spawn(this, _conversation->submit(text, _workspace->activeTabId()), ignoreFailure);
}

void PanelPromptBar::submitChoice(const QString &prompt)
{
    if (!_workspace || !_conversation || _workspace->busy())
        return;
    spawn(this, _conversation->submit(prompt, _workspace->activeTabId()), ignoreFailure);
}

} // namespace orvex

#include "moc_panel_prompt.cpp"
