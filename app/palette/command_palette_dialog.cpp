/*
 * Draws the palette and turns keyboard and mouse input into calls on CommandPaletteModel, which
 * holds the state and decides what each input means. Typed text reaches the model through
 * textChanged, handled keys through an event filter on the field, and clicks through a callback on
 * each row. The model answers with changed, which refresh turns into texts and rows, and with
 * selectionMoved, which scrollToRow turns into a scroll. Its closed signal finishes the overlay,
 * and the action it carries goes to onChosen or, through showCommandPalette, to the awaiting
 * coroutine.
 */
#include "app/palette/command_palette_dialog.h"

#include "app/ui/confirmation_dialog.h"
#include "app/ui/flow_layout.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "engine/engine.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace orvex {

namespace {

constexpr int kTopInset = 20;
constexpr int kMaxWidth = 620;
constexpr int kMaxHeight = 520;

QColor dimmed()
{
    QColor colour = muted();
    colour.setAlphaF(0.6);
    return colour;
}

// Enter with the modifier held builds a change instead of asking.
constexpr QKeyCombination kChangeKey(Qt::ControlModifier, Qt::Key_Enter);

// Maps a Qt key to the model's key, or to nothing when the field should have it. Escape, Enter and
// the arrows count with or without the modifier, while K and the digits need it. handleKey and the
// shortcut override both ask here, so they agree on which keys the palette takes.
std::optional<PaletteKey> paletteKey(int key, bool modifier)
{
    switch (key) {
    case Qt::Key_Escape:
        return PaletteKey::escape;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return PaletteKey::enter;
    case Qt::Key_Up:
        return PaletteKey::up;
    case Qt::Key_Down:
        return PaletteKey::down;
    default:
        break;
    }
    // Without a modifier these are typed.
    if (!modifier)
        return std::nullopt;
    if (key == Qt::Key_K)
        return PaletteKey::k;
    // The sum relies on digit1 to digit4 being consecutive: Key_3 gives digit1 + 2, which is
    // digit3.
    if (key >= Qt::Key_1 && key <= Qt::Key_4)
        return PaletteKey(int(PaletteKey::digit1) + (key - Qt::Key_1));
    return std::nullopt;
}

} // namespace

// One 72-high row: title over an optional subtitle, highlighted while it is the default.
class PaletteRow : public QWidget {
public:
    explicit PaletteRow(std::function<void()> onClick) : _onClick(std::move(onClick))
    {
        setFixedHeight(CommandPaletteDialog::kRowHeight);
        setCursor(Qt::PointingHandCursor);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(14, 12, 14, 12);
        column->setSpacing(4);
        _title = new StyledText({}, {14, 600}, &ink);
        _subtitle = new StyledText({}, {12, 400}, &muted);
        column->addStretch(1);
        column->addWidget(_title);
        column->addWidget(_subtitle);
        column->addStretch(1);
    }

    // An unavailable result is dimmed but stays clickable, since choosing it makes the model show
    // its message on the error line.
    void present(const PaletteResult &result, bool highlighted, std::function<void()> onClick)
    {
        _onClick = std::move(onClick);
        _title->setText(result.title);
        _title->setColor(result.unavailableMessage ? &dimmed : &ink);
        _subtitle->setText(result.subtitle.value_or(QString()));
        _subtitle->setVisible(result.subtitle.has_value());
        if (_highlighted != highlighted) {
            _highlighted = highlighted;
            update();
        }
    }
    bool highlighted() const { return _highlighted; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!_highlighted)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(path, faintTeal());
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (rect().contains(event->position().toPoint()) && _onClick)
            _onClick();
    }

private:
    std::function<void()> _onClick;
    StyledText *_title;
    StyledText *_subtitle;
    bool _highlighted = false;
};

// Computes the row's place from the constants alone. Row 5 spans 8 + 5 * 72 = 368 to 440: from
// offset 0 with a viewport of 300 its bottom is out of view, so the target is 440 - 300 = 140;
// from offset 400 its top is cut off and the target is 368. The result is then held between 0 and
// maximum.
int paletteScrollOffset(int row, int offset, int viewport, int maximum)
{
    const int top = CommandPaletteDialog::kListPadding + row * CommandPaletteDialog::kRowHeight;
    const int bottom = top + CommandPaletteDialog::kRowHeight;
    int target = offset;
    if (top < offset)
        target = top;
    else if (bottom > offset + viewport)
        target = bottom - viewport;
    return qBound(0, target, qMax(0, maximum));
}

CommandPaletteDialog::CommandPaletteDialog(CommandPaletteOptions options, QWidget *parent)
    : QWidget(parent), _model(new CommandPaletteModel(std::move(options), this))
{
    setObjectName(QStringLiteral("global-command-palette"));
    _box = new DialogCard(8, this);
    _box->setObjectName(QStringLiteral("command-palette-card"));
    auto *column = new QVBoxLayout(_box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Text widgets draw from their top left: their padding comes from the layouts around them.
    const auto padded = [column](QWidget *widget, int left, int top, int right, int bottom) {
        auto *box = new QVBoxLayout;
        box->setContentsMargins(left, top, right, bottom);
        box->addWidget(widget);
        column->addLayout(box);
        return box;
    };
    padded(new StyledText(QStringLiteral("Command palette"), {14, 600}, &ink), 16, 16, 16, 16);

    _field = new QLineEdit;
    _field->setObjectName(QStringLiteral("command-palette-input"));
    _field->setPlaceholderText(QStringLiteral("$ticker · #panel · command · question"));
    _field->setFont(textFont({14, 400}));
    // The filter sees the arrows, Enter and Escape before the line edit does, so the focus can
    // stay in the field.
    _field->installEventFilter(this);
    padded(_field, 16, 0, 16, 0);

    _status = new StyledText({}, {12, 400}, &muted);
    _status->setObjectName(QStringLiteral("command-palette-status"));
    _error = new StyledText({}, {12, 500}, &negative);
    _error->setObjectName(QStringLiteral("command-palette-error"));
    _error->setMaxLines(2);
    padded(_status, 16, 12, 16, 0);
    padded(_error, 16, 8, 16, 0);

    _list = new QScrollArea;
    _list->setObjectName(QStringLiteral("command-palette-list"));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setWidgetResizable(true);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *rows = new QWidget;
    rows->setAutoFillBackground(false);
    _rows = new QVBoxLayout(rows);
    // paletteScrollOffset assumes this padding, the zero spacing and the fixed row height;
    // changing one here alone would scroll to the wrong place.
    _rows->setContentsMargins(kListPadding, kListPadding, kListPadding, kListPadding);
    _rows->setSpacing(0);
    // The stretch stays the last item, below the rows, and refresh counts on it when it empties
    // the layout.
    _rows->addStretch(1);
    _list->setWidget(rows);
    // The card's surface shows through the list.
    rows->setObjectName(QStringLiteral("command-palette-rows"));
    _list->viewport()->setAutoFillBackground(false);
    _list->setStyleSheet(QStringLiteral("QScrollArea, QWidget#command-palette-rows "
                                        "{ background: transparent; }"));
    column->addWidget(_list, 1);

    auto *footer = new QWidget;
    auto *hints = new FlowLayout(footer, 16, 8);
    hints->setContentsMargins(16, 10, 16, 14);
    _enterHint = new StyledText({}, {12, 500}, &muted);
    _enterHint->setObjectName(QStringLiteral("command-palette-enter-hint"));
    _changeHint = new StyledText(QKeySequence(kChangeKey).toString(QKeySequence::NativeText)
            + QStringLiteral(" Change this panel"),
        {12, 500}, _model->options().changeUnavailableMessage ? &muted : &accent);
    _changeHint->setObjectName(QStringLiteral("command-palette-change-hint"));
    hints->addWidget(_enterHint);
    hints->addWidget(_changeHint);
    hints->addWidget(
        new StyledText(QStringLiteral("Up/Down Select · Esc Close"), {12, 500}, &muted));
    column->addWidget(footer);

    // The model rebuilds the rows first, then the list returns to the top. A running animation has
    // to stop, or its next step would pull the bar away from 0.
    connect(_field, &QLineEdit::textChanged, _model, [this](const QString &text) {
        _model->setText(text);
        if (_scroll)
            _scroll->stop();
        _list->verticalScrollBar()->setValue(0);
    });
    connect(_model, &CommandPaletteModel::changed, this, &CommandPaletteDialog::refresh);
    connect(_model, &CommandPaletteModel::selectionMoved, this, &CommandPaletteDialog::scrollToRow);
    // The model built its first results in its own constructor, before changed was connected, so
    // the first fill is done by hand.
    refresh();
    _field->setFocus();
}

void CommandPaletteDialog::refresh()
{
    const QString status = _model->options().status ? _model->options().status() : QString();
    _status->setText(status);
    _status->setVisible(!status.isEmpty());
    _error->setText(_model->error().value_or(QString()));
    _error->setVisible(_model->error().has_value());

    const QList<PaletteResult> &results = _model->results();
    const bool hasDefault = _model->hasResultDefault();
    // A rebuild keeps the selected index although the list may have shrunk: index 4 with 3 results
    // is drawn as 2, and an empty list gives 0.
    const int selected = qBound(0, _model->selected(), qMax(0, int(results.size()) - 1));
    // The rows keep their widgets by id; only new ids get one and gone ids lose theirs.
    QHash<QString, PaletteRow *> kept;
    kept.reserve(results.size());
    // Deleting a layout item leaves its widget alive, so the rows survive in _rowsById while the
    // layout is emptied.
    while (_rows->count() > 1)
        delete _rows->takeAt(0);
    for (int i = 0; i < results.size(); ++i) {
        const PaletteResult &result = results[i];
        // Taking the row out of the old map means that whatever is left there after the loop no
        // longer has a result.
        PaletteRow *row = _rowsById.take(result.id);
        if (!row) {
            row = new PaletteRow({});
            row->setObjectName(QStringLiteral("palette-item-") + result.id);
        }
        // The callback captures the index, not the id, so a kept row that changed place needs a
        // new one.
        row->present(result, hasDefault && i == selected, [this, i] { _model->choose(i); });
        _rows->insertWidget(i, row);
        row->setVisible(true);
        kept.insert(result.id, row);
    }
    // Hiding takes the row off the screen at once; deleting it later avoids destroying a widget
    // that may still be handling an event.
    for (PaletteRow *gone : std::as_const(_rowsById)) {
        gone->hide();
        gone->deleteLater();
    }
    _rowsById = std::move(kept);

    _enterHint->setText(hasDefault && !results.isEmpty()
            ? QStringLiteral("Enter ") + results[selected].title
            : QStringLiteral("Enter Ask · ") + _model->options().askTargetLabel);
}

void CommandPaletteDialog::scrollToRow(int row)
{
    QScrollBar *bar = _list->verticalScrollBar();
    const int target
        = paletteScrollOffset(row, bar->value(), _list->viewport()->height(), bar->maximum());
    if (_scroll)
        _scroll->stop();
    // Under a test binding the bar jumps, so the final position can be read at once. A row already
    // in view takes the same path and starts no animation.
    if (engine::Engine::isTestBinding() || target == bar->value()) {
        bar->setValue(target);
        return;
    }
    if (!_scroll) {
        _scroll = new QVariantAnimation(this);
        _scroll->setDuration(kScrollMs);
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        _scroll->setEasingCurve(curve);
        connect(_scroll, &QVariantAnimation::valueChanged, bar,
            [bar](const QVariant &value) { bar->setValue(value.toInt()); });
    }
    // Starting from the bar's present value lets a key press during a scroll carry on from where
    // the last one had got to.
    _scroll->setStartValue(bar->value());
    _scroll->setEndValue(target);
    _scroll->start();
}

// Returns true when the palette takes the key, which keeps it from the field. That includes
// releases and repeats, so holding Down moves the highlight a single row.
bool CommandPaletteDialog::handleKey(QKeyEvent *event)
{
    const bool modifier = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    const auto key = paletteKey(event->key(), modifier);
    if (!key)
        return false;
    // Key-up and repeats of a handled key do nothing else.
    if (event->type() == QEvent::KeyPress && !event->isAutoRepeat())
        _model->key(*key, modifier);
    return true;
}

bool CommandPaletteDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _field
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease
            || event->type() == QEvent::ShortcutOverride)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Qt sends ShortcutOverride before a key may trigger a shortcut; accepting it makes the
        // key arrive as an ordinary KeyPress, which then goes to handleKey. Acting on it here as
        // well would count the key twice.
        if (event->type() == QEvent::ShortcutOverride) {
            if (paletteKey(key->key(), key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
                event->accept();
            return false;
        }
        return handleKey(key);
    }
    return QWidget::eventFilter(watched, event);
}

QSize CommandPaletteDialog::sizeHint() const
{
    // The dialog spans the window; the card sits at its top centre.
    return parentWidget() ? parentWidget()->size() : QSize(kMaxWidth, kMaxHeight + 2 * kTopInset);
}

void CommandPaletteDialog::mousePressEvent(QMouseEvent *)
{
    // Outside the card: like a click on the barrier.
    _model->key(PaletteKey::escape, false);
}

void CommandPaletteDialog::resizeEvent(QResizeEvent *)
{
    // A window of 1000 by 800 gives a card of 620 by 520 at x 190; one 400 wide gives 392 at x 4.
    // The inner qMax keeps a tiny window from producing a negative size.
    const int width = qMin(kMaxWidth, qMax(0, this->width() - 8));
    const int height = qMin(kMaxHeight, qMax(0, this->height() - 2 * kTopInset));
    _box->setGeometry((this->width() - width) / 2, kTopInset, width, height);
}

ModalOverlay *openCommandPalette(
    QWidget *context, CommandPaletteOptions options, std::function<void(PaletteAction)> onChosen)
{
    auto *dialog = new CommandPaletteDialog(std::move(options));
    // The dialog fills the window (less the overlay's margins); its card sits on top.
    auto *overlay = new ModalOverlay(context, dialog, QWIDGETSIZE_MAX);
    // onChosen runs before finish, so the action has been delivered by the time anyone waiting on
    // the overlay's answer resumes. An empty action skips onChosen and finishes as dismissed.
    QObject::connect(&dialog->model(), &CommandPaletteModel::closed, overlay,
        [overlay, onChosen = std::move(onChosen)](const PaletteAction &action) {
            if (onChosen && action)
                onChosen(action);
            overlay->finish(action ? 1 : ModalOverlay::dismissed);
        });
    dialog->field()->setFocus();
    return overlay;
}

QCoro::Task<PaletteAction> showCommandPalette(QWidget *context, CommandPaletteOptions options)
{
    // Shared with the callback, so the slot for the action lives as long as either side needs it.
    // It stays empty when the palette closes with nothing.
    auto chosen = std::make_shared<PaletteAction>();
    ModalOverlay *overlay = openCommandPalette(context, std::move(options),
        [chosen](PaletteAction action) { *chosen = std::move(action); });
    co_await overlay->answer();
    co_return *chosen;
}

} // namespace orvex

#include "moc_command_palette_dialog.cpp"
