/*
 * Builds the two surfaces that appear above the prompt row and keeps them in step with the
 * controllers and the typed mention. The answer box sits in the bar's own column, and it is
 * rebuilt only when a stored key of its content differs from the new one. The suggestion list
 * floats instead: it belongs to the window, is refilled on each refresh that finds a mention, and
 * is then measured, placed over the row and raised. Clicks in both go back to the bar, which
 * dismisses, submits, runs again, retries or chooses.
 */
#include "app/panels/rail/panel_prompt.h"

#include "app/panels/page/panels_scroll_area.h"
#include "app/panels/panels_workspace_controller.h"
#include "app/panels/rail/panel_conversation.h"
#include "app/panels/rail/panel_log_tab.h"
#include "app/ui/kit_button.h"
#include "app/ui/material_icons.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"
#include "base/task_runner.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

// What the prompt bar shows above its field: the latest unfinished answer and the list of
// mention suggestions.
namespace orvex {

namespace {

constexpr int kSuggestionRowHeight = 40;
// Cap on the whole list. The scrolling rows get 40 less, which leaves room for the heading and the
// margins: 200 pixels, or five rows of 40.
constexpr int kSuggestionListHeight = 240;

// One clickable suggestion: the mention in bold, then its label in muted text. The mention is kept
// as the button's text, and the selected state is fixed at construction, so moving the selection
// means building new rows.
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
        // The label starts 12 pixels after the mention and stops 12 short of the right edge. In a
        // row 400 wide with a mention of 60, it starts at 84 and may take 304, ending at 388;
        // longer labels are elided.
        const QRect rest(24 + valueWidth, 0, width() - valueWidth - 36, height());
        painter.drawText(rest, Qt::AlignVCenter,
            QFontMetrics(small).elidedText(_label, Qt::ElideRight, rest.width()));
    }

private:
    QString _label;
    bool _selected;
};

} // namespace

// Both controllers must be alive when this runs, as they are read straight away. The order
// matters: the new state is worked out first, and the old box is dropped only once that state is
// known to differ.
void PanelPromptBar::refreshReply()
{
    const std::optional<QString> tabId = _workspace->activeTabId();
    const std::optional<PanelPromptTurn> latest = _conversation->latestOf(tabId);
    // A turn that is applied or still pending has nothing left to show. Dismissing hides one turn
    // by its id, so a later turn with another id appears again.
    const bool show = latest && latest->status != u"applied" && latest->status != u"pending"
        && latest->id != _closedReplyId;
    const bool busy = _workspace->busy();
    // Busy and retryable belong in the key because they decide which buttons exist and whether
    // they are enabled. Turn 7 with the message "No data", busy and not retryable, gives "7|No
    // datab-", paired with its status.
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
        // Hidden at once but deleted later, so that a click handler of a button inside the box can
        // finish before the button goes.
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
    // The id is captured by value, since the local turn is gone by the time the button is clicked.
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
    // The label has no layout width yet, so its wrapped height is computed from the bar's width
    // less 56, and from at least 200 when the bar is still narrow. A bar 640 wide wraps at 584; a
    // message 90 tall then gets 90, while one of 300 gets 120 and scrolls.
    QScrollArea *scroll = panelsScrollArea(QStringLiteral("panel-prompt-reply-message"), message);
    // As tall as the message, up to 120.
    scroll->setFixedHeight(std::min(120, message->heightForWidth(std::max(200, width() - 56))));
    inside->addWidget(scroll);
    // While the workspace is busy the chips get an empty function in place of a handler, so none
    // of them can submit a prompt.
    if (!turn.options.isEmpty())
        inside->addWidget(new PanelChoiceChips(
            turn.options,
            busy ? std::function<void(const PanelChoice &)>()
                 : [this](const PanelChoice &choice) { submitChoice(choice.prompt); },
            QStringLiteral("panel-prompt-chip")));
    // Adds one outlined button on its own line, with a stretch that keeps it at its natural width.
    // The helper captures locals by reference and so must not outlive this call; the click handler
    // it is given is copied into the connection.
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
            // Checked again at the click: the controllers may be gone by then, and work may have
            // started since the button was built.
            if (_conversation && _workspace && !_workspace->busy())
                spawn(this, _conversation->runAgain(turn), ignoreFailure);
        });
    // An error alone is not enough: the workspace must still hold the failed command for there to
    // be something to retry.
    if (turn.status == u"error" && retryable)
        action(QStringLiteral("Retry"), QStringLiteral("panel-prompt-retry"), [this] {
            if (_conversation && _workspace && !_workspace->busy())
                spawn(this, _conversation->retry(), ignoreFailure);
        });
    _reply = box;
    _column->insertWidget(0, box);
    _column->insertSpacing(1, 8);
}

// Without a mention the list is only hidden, and the same widget is used again for the next one.
// With a mention its contents are replaced in full, so no row carries over from an earlier query.
void PanelPromptBar::refreshSuggestions()
{
    const std::optional<ActiveMention> mention = currentMention();
    if (!mention) {
        if (_list)
            _list->hide();
        return;
    }
    if (!_list) {
        // A child widget is clipped to its parent, so the list belongs to the window; inside the
        // bar it could not extend above it.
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
    // takeAt() hands over the layout item but not its widget, so each is disposed of separately.
    // The widgets go later because a row may still be handling the click that led here.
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
        // The selection may come from a longer list: index 6 with three rows left becomes 2. This
        // branch has at least one row, so the upper bound is not negative.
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
        // The range is set by hand because the new scroll area has not been laid out, and
        // setValue() would clamp to its old range. With nine rows and row 7 selected, the view is
        // 200 tall and the row ends at 320, so the value becomes 120 and the row is the last one
        // visible.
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

// Needs the list to be a child of the current window, as the position is in window coordinates.
// The bottom edge stays 6 pixels above the row and the list grows upward: a row at y 700 and a
// height of 240 put the top at 454.
void PanelPromptBar::placeSuggestions()
{
    if (!_list)
        return;
    _list->adjustSize();
    const QPoint rowTop = _row->mapTo(window(), QPoint(0, 0));
    const int height = std::min(_list->sizeHint().height(), kSuggestionListHeight);
    _list->setGeometry(rowTop.x(), rowTop.y() - 6 - height, _row->width(), height);
}

} // namespace orvex
