/*
 * Draws the active panel's conversation and turns button presses into requests. PanelLogTab
 * listens to the workspace and the conversation; on either `changed` signal refresh() reads both
 * again, works out the actions of each turn and hands the turns to PanelLogList. The list finds
 * the row of a turn by its id, and the row rewrites only the parts whose inputs differ. A press
 * travels back through PanelLogCallbacks to the conversation, or to the workspace for Undo, and
 * its effect returns as another `changed`. Missing turns are asked for from a zero timer, outside
 * the signal handler.
 */
#include "app/panels/rail/panel_log_tab.h"

#include "app/panels/page/panels_page_view.h"
#include "app/panels/page/panels_scroll_area.h"
#include "app/panels/panels_workspace_controller.h"
#include "app/shared/relative_news_time.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_chip.h"
#include "app/ui/layout_memo.h"
#include "app/ui/material_icons.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"
#include "base/task_runner.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace orvex {

namespace {

// Wrapped text the reader can select. A long log lays its rows out again whenever one is added:
// each remembers its height at the widths asked for until its text or font changes.
class SelectableText : public QLabel {
public:
    using QLabel::QLabel;

    // Hides QLabel::setText, which is not virtual: a call through a QLabel pointer would skip this
    // and leave the old heights in use. Row therefore keeps its labels as SelectableText.
    void setText(const QString &text)
    {
        if (text == this->text())
            return;
        // The heights go before the base call, because setting the text updates the label's
        // geometry and a layout that asks from then on must not get a height of the old text.
        _heights.clear();
        QLabel::setText(text);
    }

    int heightForWidth(int width) const override
    {
        // A width asked for before is answered from the memo; otherwise QLabel wraps the text and
        // the result is stored. The method is const, hence the mutable memo.
        if (const int *known = _heights.find(width))
            return *known;
        return _heights.insert(width, QLabel::heightForWidth(width));
    }

protected:
    void changeEvent(QEvent *event) override
    {
        // Font and style both decide where lines break, so either change makes the stored heights
        // wrong. Other change events keep them.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            _heights.clear();
        QLabel::changeEvent(event);
    }

private:
    mutable LayoutMemo<int, int> _heights {8};
};

// The label comes back without a parent; the caller must add it to a layout, which gives it a
// parent and with it an owner.
SelectableText *selectableText(const QString &text, qreal size, const QString &key)
{
    auto *label = new SelectableText(text);
    label->setObjectName(key);
    label->setWordWrap(true);
    // A QLabel guesses the format by default, so a prompt or message containing tags could be
    // drawn as rich text. Plain text shows such characters as typed.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFont(textFont({.size = size, .lineHeight = 1.35}));
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, ink());
    label->setPalette(colours);
    return label;
}

// The rounded box of a turn's status and message.
class TurnStatusBox : public QWidget {
public:
    explicit TurnStatusBox(PanelTurnTone tone) : _tone(tone) { }
    // paintEvent looks the colours up from the tone each time, so storing the tone and asking for
    // a repaint is enough.
    void setTone(PanelTurnTone tone)
    {
        _tone = tone;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const TurnToneColors colours = turnToneColors(_tone);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours.background);
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }

private:
    PanelTurnTone _tone;
};

} // namespace

ColorGetter turnToneForeground(PanelTurnTone tone)
{
    // Indexed by the enum's value, so the entries must stand in the order of PanelTurnTone:
    // warning is 2 and picks warningAmber. A new tone needs an entry here and in turnToneColors,
    // or the index runs past the end.
    static const ColorGetter getters[] {&positive, &accent, &warningAmber, &muted, &negative};
    return getters[int(tone)];
}

TurnToneColors turnToneColors(PanelTurnTone tone)
{
    // Same order as the foreground table: muted is 3 and gives muted() on canvas(). The getters
    // are called here, so the result holds the colours of this moment and has to be asked for
    // again if they change.
    static const ColorGetter surfaces[] {
        &positiveSurface, &faintTeal, &warningSurface, &canvas, &negativeSurface};
    return {turnToneForeground(tone)(), surfaces[int(tone)]()};
}

PanelChoiceChips::PanelChoiceChips(const QList<PanelChoice> &options,
    std::function<void(const PanelChoice &)> choose, const QString &keyPrefix, QWidget *parent)
    : QWidget(parent)
{
    auto *flow = new FlowLayout(this, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (qsizetype index = 0; index < options.size(); ++index) {
        // A copy, because the click handler outlives both the loop and the caller's list.
        const PanelChoice option = options[index];
        auto *chip = new KitChip(option.label);
        chip->setObjectName(keyPrefix + u'-' + QString::number(index));
        // An empty std::function converts to false: the chip is then shown disabled and gets no
        // handler. Calling an empty one would throw std::bad_function_call.
        chip->setEnabled(bool(choose));
        if (choose)
            connect(chip, &QAbstractButton::clicked, this, [choose, option] { choose(option); });
        flow->addWidget(chip);
    }
}

// One turn: who asked what, what came of it, and its actions.
class PanelLogList::Row : public QWidget {
public:
    // Builds the fixed parts only. Time, icon, label and message start empty, so present() has to
    // follow, as it does in setTurns. The callbacks are a reference to the list's member, so a row
    // must not outlive its list.
    Row(const PanelPromptTurn &turn, const PanelLogCallbacks &callbacks)
        : _callbacks(callbacks), _id(turn.id)
    {
        setObjectName(QStringLiteral("panel-log-turn-") + turn.id);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 6, 0, 6);
        column->setSpacing(4);
        auto *who = new QHBoxLayout;
        auto *you = new StyledText(
            QStringLiteral("You"), {.size = 11, .weight = 700, .letterSpacing = 0.4}, &muted);
        who->addWidget(you);
        _time = new StyledText({}, {.size = 11}, &muted);
        who->addWidget(_time, 1);
        column->addLayout(who);
        _prompt = selectableText(turn.prompt, 13.5, QStringLiteral("panel-log-prompt-") + _id);
        column->addWidget(_prompt);
        _box = new TurnStatusBox(panelTurnStyle(turn.status).tone);
        _box->setObjectName(QStringLiteral("panel-log-status-") + _id);
        auto *inside = new QVBoxLayout(_box);
        inside->setContentsMargins(10, 8, 10, 8);
        inside->setSpacing(4);
        auto *heading = new QHBoxLayout;
        _icon = new QLabel;
        _icon->setFont(materialIconFont(14));
        heading->addWidget(_icon);
        _label = new StyledText({}, {.size = 12, .weight = 700}, &ink);
        heading->addWidget(_label, 1);
        inside->addLayout(heading);
        _message = selectableText({}, 13, QStringLiteral("panel-log-message-") + _id);
        inside->addWidget(_message);
        column->addWidget(_box);
        _extras = new QVBoxLayout;
        _extras->setSpacing(6);
        column->addLayout(_extras);
    }

    void present(const PanelPromptTurn &turn, const QDateTime &now, const PanelTurnActions &actions)
    {
        // An unchanged turn is left as it is: a long conversation repaints only what moved.
        const QString time = relativeNewsTime(turn.createdAt, now);
        // The time is compared as the text shown, so a row is not touched while that text stays
        // the same. On the first call _look is empty and compares unequal, which fills the labels
        // the constructor left blank.
        const auto look = std::make_tuple(time, turn.prompt, turn.message, turn.status);
        if (look != _look) {
            _look = look;
            _time->setText(time);
            _prompt->setText(turn.prompt);
            const PanelTurnStyle style = panelTurnStyle(turn.status);
            _box->setTone(style.tone);
            _icon->setText(materialGlyph(style.icon));
            _icon->setStyleSheet(
                QStringLiteral("color: %1").arg(turnToneColors(style.tone).foreground.name()));
            _label->setText(style.label);
            _label->setColor(turnToneForeground(style.tone));
            _message->setText(panelTurnMessage(turn));
        }
        // Status, number of options and offered actions decide whether chips and buttons are made
        // anew. They have a key of their own, so a change in the time text alone leaves the
        // buttons standing.
        const auto shown = std::make_tuple(turn.status, turn.options.size(), actions);
        if (shown == _shownExtras)
            return;
        _shownExtras = shown;
        // takeAt hands the layout item over, so it is deleted here; the item does not own its
        // widget, which needs deleting separately. That is left to deleteLater because this code
        // can run from a click on the very button being removed: the callback starts a command,
        // `changed` fires and refresh() arrives here.
        while (QLayoutItem *item = _extras->takeAt(0)) {
            if (item->widget())
                item->widget()->deleteLater();
            delete item;
        }
        // While the actions are not enabled the chips get no callback, and PanelChoiceChips then
        // shows them disabled.
        if (actions.chips && !turn.options.isEmpty())
            _extras->addWidget(new PanelChoiceChips(turn.options,
                actions.enabled ? _callbacks.choose : nullptr, QStringLiteral("panel-log-chip")));
        if (!actions.undo && !actions.retry && !actions.runAgain)
            return;
        auto *row = new QWidget;
        auto *buttons = new QHBoxLayout(row);
        buttons->setContentsMargins(0, 0, 0, 0);
        const auto button = [&](const QString &label, const QString &key, auto action) {
            auto *made = new KitButton(KitButton::Kind::outlined, label);
            made->setObjectName(key);
            made->setEnabled(actions.enabled);
            // The button is the context of its own connection, so the handler goes when the button
            // does.
            QObject::connect(made, &QAbstractButton::clicked, made, action);
            buttons->addWidget(made);
        };
        if (actions.undo)
            button(QStringLiteral("Undo"), QStringLiteral("panel-log-undo"), [this] {
                if (_callbacks.undo)
                    _callbacks.undo();
            });
        if (actions.retry)
            button(QStringLiteral("Retry"), QStringLiteral("panel-log-retry"), [this] {
                if (_callbacks.retry)
                    _callbacks.retry();
            });
        // Captures a copy of the turn: `turn` refers to the caller's list, which may be gone when
        // the button is pressed. Undo and Retry need no turn and capture only the row.
        if (actions.runAgain)
            button(
                QStringLiteral("Run again"), QStringLiteral("panel-log-run-again"), [this, turn] {
                    if (_callbacks.runAgain)
                        _callbacks.runAgain(turn);
                });
        buttons->addStretch();
        _extras->addWidget(row);
    }

private:
    const PanelLogCallbacks &_callbacks;
    QString _id;
    StyledText *_time;
    SelectableText *_prompt;
    TurnStatusBox *_box;
    QLabel *_icon;
    StyledText *_label;
    SelectableText *_message;
    QVBoxLayout *_extras;
    std::optional<std::tuple<QString, qsizetype, PanelTurnActions>> _shownExtras;
    std::optional<std::tuple<QString, QString, QString, QString>> _look;
};

PanelLogList::PanelLogList(PanelLogCallbacks callbacks, QWidget *parent)
    : QWidget(parent), _callbacks(std::move(callbacks)), _column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("panel-log-list"));
    _column->setContentsMargins(12, 4, 12, 12);
    _column->setSpacing(4);
    // Rows are inserted before this stretch, so it stays last and keeps a short conversation at
    // the top.
    _column->addStretch();
}

void PanelLogList::setTurns(const QList<PanelPromptTurn> &turns, const QDateTime &now,
    const std::function<PanelTurnActions(const PanelPromptTurn &, bool newest)> &actionsOf)
{
    QList<Row *> order;
    order.reserve(turns.size());
    // Rows move from _rows to `kept` as their turns are found, so what is left in _rows after the
    // loop belongs to turns no longer in the list.
    QHash<QString, Row *> kept;
    for (qsizetype index = 0; index < turns.size(); ++index) {
        const PanelPromptTurn &turn = turns[index];
        // A later turn with an id already seen gets a row of its own.
        Row *row = kept.contains(turn.id) ? nullptr : _rows.take(turn.id);
        if (!row)
            row = new Row(turn, _callbacks);
        // The turns are oldest first, so the last index is the newest: with three turns only index
        // 2 gets true.
        row->present(turn, now, actionsOf(turn, index == turns.size() - 1));
        kept.insert(turn.id, row);
        order.append(row);
    }
    // Deleting waits until the new rows exist, so none of them can get the address of a deleted
    // row and pass below for one already in place.
    for (Row *gone : std::as_const(_rows))
        delete gone;
    _rows = std::move(kept);
    // Keep rows in place where the order did not change: only a changed tail is laid again.
    qsizetype same = 0;
    // From [A, B, C] to [A, C, D] only A matches, so `same` is 1 and C and D are laid again at 1
    // and 2. _order can still hold pointers to deleted rows here; they are compared, not followed.
    while (same < order.size() && same < _order.size() && order[same] == _order[same])
        ++same;
    for (qsizetype index = same; index < order.size(); ++index) {
        // Taking a row out first keeps it from standing in the layout twice; for a new row this
        // does nothing.
        _column->removeWidget(order[index]);
        _column->insertWidget(int(index), order[index]);
        order[index]->show();
    }
    _order = std::move(order);
}

PanelLogTab::PanelLogTab(PanelsWorkspaceController &workspace,
    PanelConversationController &conversation, Clock &clock, QWidget *parent)
    : QWidget(parent), _workspace(&workspace), _conversation(&conversation), _clock(clock)
{
    setObjectName(QStringLiteral("panel-log"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    _noPanel = new QLabel(QStringLiteral("Create a panel to start a conversation with it."));
    _noPanel->setObjectName(QStringLiteral("panel-log-no-panel"));
    _noPanel->setAlignment(Qt::AlignCenter);
    _noPanel->setWordWrap(true);
    _column->addWidget(_noPanel, 1);

    _header = new QWidget;
    auto *headerRow = new QHBoxLayout(_header);
    headerRow->setContentsMargins(12, 10, 12, 6);
    _title = new StyledText({}, {.size = 13, .weight = 600}, &ink);
    _title->setObjectName(QStringLiteral("panel-log-title"));
    headerRow->addWidget(_title, 1);
    _loadingRing = new ProgressRing(14, 2, &accent);
    _loadingRing->setObjectName(QStringLiteral("panel-log-loading"));
    headerRow->addWidget(_loadingRing);
    _column->addWidget(_header);

    _errorRow = new QWidget;
    auto *errorLine = new QHBoxLayout(_errorRow);
    errorLine->setContentsMargins(12, 0, 12, 6);
    _errorText = new QLabel;
    _errorText->setObjectName(QStringLiteral("panel-log-error"));
    _errorText->setWordWrap(true);
    _errorText->setFont(textFont({.size = 12.5}));
    errorLine->addWidget(_errorText, 1);
    _reload = new KitButton(KitButton::Kind::outlined, QStringLiteral("Reload"));
    _reload->setObjectName(QStringLiteral("panel-log-reload"));
    // Calls load() and not ensureLoaded(), which does nothing after a failed load. The active
    // panel is read at the press, so the handler stays right when the user changes panels.
    connect(_reload, &QAbstractButton::clicked, this, [this] {
        if (_workspace && _conversation)
            if (const auto tab = _workspace->activeTabId())
                spawn(this, _conversation->load(*tab), ignoreFailure);
    });
    errorLine->addWidget(_reload);
    _column->addWidget(_errorRow);

    _empty = new QWidget;
    _empty->setObjectName(QStringLiteral("panel-log-empty"));
    auto *emptyColumn = new QVBoxLayout(_empty);
    emptyColumn->setContentsMargins(24, 24, 24, 24);
    emptyColumn->addStretch();
    auto *emptyIcon = new QLabel(materialGlyph(0xE0B7));
    emptyIcon->setFont(materialIconFont(28));
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyIcon);
    auto *emptyTitle
        = new StyledText(QStringLiteral("No requests yet"), {.size = 15, .weight = 600}, &ink);
    emptyTitle->setAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(emptyTitle);
    auto *emptyText = new StyledText(
        QStringLiteral("Tell this panel what to change, for example “Compare Apple and "
                       "Microsoft”. What you ask and what it did appear here."),
        {.size = 13, .lineHeight = 1.4}, &muted);
    emptyText->setMaxLines(5);
    emptyText->setAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(emptyText);
    emptyColumn->addStretch();
    _column->addWidget(_empty, 1);

    // Each handler checks its target because both are held as QPointer and turn null when the
    // object is destroyed. Outcomes are not read here; what came of a press shows at the next
    // `changed`.
    _list = new PanelLogList({
        .choose =
            [this](const PanelChoice &choice) {
                if (_conversation && _workspace)
                    spawn(this, _conversation->submit(choice.prompt, _workspace->activeTabId()),
                        ignoreFailure);
            },
        .undo =
            [this] {
                // The button's state dates from the last refresh(), so busy() is asked again at
                // the press.
                if (_workspace && !_workspace->busy())
                    spawn(this, _workspace->undo(), ignoreFailure);
            },
        .retry =
            [this] {
                if (_conversation)
                    spawn(this, _conversation->retry(), ignoreFailure);
            },
        .runAgain =
            [this](const PanelPromptTurn &turn) {
                if (_conversation)
                    spawn(this, _conversation->runAgain(turn), ignoreFailure);
            },
    });
    _scroll = panelsScrollArea(QStringLiteral("panel-log-scroll"), _list);
    _column->addWidget(_scroll, 1);

    connect(&workspace, &PanelsWorkspaceController::changed, this, [this] {
        refresh();
        scheduleSync();
    });
    connect(&conversation, &PanelConversationController::changed, this, [this] {
        refresh();
        scheduleSync();
    });
    // The first fill is done by hand: both objects may already hold something to show and signal
    // only when it next changes.
    refresh();
    scheduleSync();
}

void PanelLogTab::scheduleSync()
{
    // Several `changed` signals in one pass of the event loop lead to one ensureLoaded(). The call
    // is put off so that a `changed` it causes does not nest inside the signal being handled.
    if (_syncQueued)
        return;
    _syncQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the call, so a `changed` raised during ensureLoaded() can queue the next
        // check. The chain ends because ensureLoaded() starts nothing while a load runs, when the
        // turns are current or after a failure.
        _syncQueued = false;
        if (_workspace && _conversation)
            if (const auto tab = _workspace->activeTabId())
                _conversation->ensureLoaded(*tab);
    });
}

void PanelLogTab::refresh()
{
    if (!_workspace || !_conversation)
        return;
    const PanelTabRef tab = _workspace->activeTab();
    // The hint waits until the workspace has a state, so it does not appear while it is still
    // unknown whether there are panels.
    _noPanel->setVisible(!tab && _workspace->state());
    _header->setVisible(bool(tab));
    if (!tab) {
        _errorRow->hide();
        _empty->hide();
        _scroll->hide();
        return;
    }
    const QString tabId = tab->id();
    _title->setText(panelTitle(*tab));
    const bool loading = _conversation->isLoading(tabId);
    const bool loaded = _conversation->hasLoaded(tabId);
    // The ring is for the first load only; during a later one the turns already shown stay and the
    // ring stays hidden.
    _loadingRing->setVisible(loading && !loaded);
    const std::optional<QString> error = _conversation->errorOf(tabId);
    _errorRow->setVisible(bool(error));
    _errorText->setText(error.value_or(QString()));
    _errorText->setStyleSheet(QStringLiteral("color: %1").arg(negative().name()));
    _reload->setEnabled(!loading);
    const QList<PanelPromptTurn> turns = _conversation->turnsOf(tabId);
    // Without turns and without a finished load neither the empty text nor the list shows, so a
    // panel is not called empty before its turns have arrived.
    _empty->setVisible(turns.isEmpty() && loaded);
    _scroll->setVisible(!turns.isEmpty());
    const bool busy = _workspace->busy();
    const std::optional<QString> undoTarget = _workspace->undoCommandId();
    const bool retryable = _workspace->holdsFailedCommand();
    _list->setTurns(turns, _clock.now(), [&](const PanelPromptTurn &turn, bool newest) {
        // Undo sits on the applied turn whose id is the workspace's undo command, which need not
        // be the newest, and goes away while busy. Retry, Run again and the chips belong to the
        // newest turn and stay visible but disabled while busy. A newest turn in conflict offers
        // Run again and its chips, but no Retry.
        return PanelTurnActions {
            .undo = turn.status == u"applied" && undoTarget == turn.id && !busy,
            .retry = newest && turn.status == u"error" && retryable,
            .runAgain = newest && turn.status == u"conflict",
            .chips = newest && turn.status != u"pending",
            .enabled = !busy,
        };
    });
    // Number of turns, last id and last status: going from 3|t7|pending to 3|t7|applied scrolls to
    // the end, while a refresh that only ages the times leaves the reader's position alone.
    const QString key = turns.isEmpty()
        ? QString()
        : QString::number(turns.size()) + u'|' + turns.last().id + u'|' + turns.last().status;
    if (key != _followKey) {
        _followKey = key;
        // The scroll bar's maximum follows the layout of the new rows, so reading it waits for the
        // event loop.
        QTimer::singleShot(0, this, [this] {
            _scroll->verticalScrollBar()->setValue(_scroll->verticalScrollBar()->maximum());
        });
    }
}

} // namespace orvex

#include "moc_panel_log_tab.cpp"
