/*
 * Shows a searchable card of metrics and hands the chosen one back to an awaiting caller. The
 * constructor draws the card at once and starts loadCatalog, which ends by setting either _catalog
 * or _failed. The list is derived afresh by refresh from those two, the query text and _highlight,
 * so handlers change the state first and then call refresh. Return or a click goes through pick,
 * which stores the entry and emits finished(true); Escape emits finished(false) with nothing
 * stored. showPanelColumnPicker wraps the card in a ModalOverlay, copies the result on that signal
 * and returns it once the overlay answers.
 */
#include "app/panels/tables/panel_column_picker.h"

#include "app/panels/tables/metric_catalog_loader.h"
#include "app/panels/tables/table_glyphs.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

namespace {

// One option: label and group, tinted while highlighted.
class OptionRow : public QWidget {
public:
    OptionRow(const PanelMetricEntry &entry, bool current, std::function<void()> onHover,
        std::function<void()> onClick, QWidget *parent)
        : QWidget(parent),
          _current(current),
          _onHover(std::move(onHover)),
          _onClick(std::move(onClick))
    {
        setObjectName(QStringLiteral("panel-column-option-") + entry.id);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 8, 10, 8);
        row->addWidget(new StyledText(entry.label, {.size = 13.5}, ink, this), 1);
        row->addWidget(new StyledText(entry.group, {.size = 11.5}, muted, this));
    }
    bool current() const { return _current; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!_current)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(faintTeal());
        painter.drawRoundedRect(rect(), 6, 6);
    }
    void enterEvent(QEnterEvent *) override
    {
        // Hovering rebuilds the list, and the new row that lands under a resting pointer can get
        // an enter event of its own. That row is the current one, so this test ends the cycle
        // instead of rebuilding again.
        if (!_current)
            _onHover();
    }
    void mouseReleaseEvent(QMouseEvent *) override { _onClick(); }

private:
    bool _current;
    std::function<void()> _onHover;
    std::function<void()> _onClick;
};

} // namespace

PanelColumnPicker::PanelColumnPicker(OrvexApi &api, IsTaken isTaken, QWidget *parent)
    : QWidget(parent),
      _api(api),
      _isTaken(std::move(isTaken)),
      _query(new QLineEdit(this)),
      _list(new QWidget(this))
{
    setObjectName(QStringLiteral("panel-column-picker"));
    setAccessibleName(QStringLiteral("panel-column-picker"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(10, 10, 10, 10);
    stack->setSpacing(0);
    stack->addWidget(
        new StyledText(QStringLiteral("Add column"), {.size = 15, .weight = 600}, ink, this));
    stack->addSpacing(8);
    _query->setObjectName(QStringLiteral("panel-column-query"));
    _query->setPlaceholderText(QStringLiteral("Search metrics, e.g. ROIC or @margin"));
    _query->setFont(textFont({.size = 14}));
    _query->addAction(
        [] {
            QPixmap icon(16, 16);
            icon.fill(Qt::transparent);
            QPainter painter(&icon);
            // The glyph is not part of a layout, so it needs its size set by hand before it is
            // drawn into the pixmap.
            IconGlyph glyph(table_glyphs::search, 16, muted);
            glyph.resize(16, 16);
            glyph.render(&painter);
            return QIcon(icon);
        }(),
        QLineEdit::LeadingPosition);
    _query->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 4px; "
                                         "padding: 6px; background: %2; color: %3; }")
                              .arg(lineStrong().name(), surface().name(), ink().name()));
    _query->installEventFilter(this);
    connect(_query, &QLineEdit::textChanged, this, [this] {
        // The reset comes before refresh, which reads _highlight to tint a row; a new query thus
        // starts at its first match.
        _highlight = 0;
        refresh();
    });
    connect(_query, &QLineEdit::returnPressed, this, [this] {
        // With no options the clamp's upper bound would be -1, below its lower bound, so Return
        // does nothing while the list is loading, failed or empty.
        if (!_options.isEmpty())
            pick(std::clamp(_highlight, 0, int(_options.size()) - 1));
    });
    stack->addWidget(_query);
    stack->addSpacing(10);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(320);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(_list);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    stack->addWidget(scroll);
    // The layout installs itself on _list, and refresh finds it through _list->layout(), so it
    // must exist before the first refresh below.
    new QVBoxLayout(_list);
    _list->layout()->setContentsMargins(0, 0, 0, 0);
    _list->layout()->setSpacing(0);
    // There is no catalog yet, so this first pass shows the loading line until loadCatalog calls
    // refresh again.
    refresh();
    spawn(this, loadCatalog(), ignoreFailure);
}

QCoro::Task<> PanelColumnPicker::loadCatalog()
{
    // The card can be closed and destroyed while the load is awaited. The pointer then turns null,
    // and no member may be touched after the await until it has been tested.
    QPointer<PanelColumnPicker> alive(this);
    std::optional<QList<PanelMetricEntry>> catalog;
    try {
        QCoro::Task<QList<PanelMetricEntry>> loading = loadPanelMetricCatalog(_api);
        // A failed load throws here and leaves the local catalog empty, which is told apart below
        // from a load that succeeded with an empty list.
        catalog = co_await std::move(loading);
    } catch (...) {
    }
    if (!alive)
        co_return;
    if (catalog)
        _catalog = std::move(catalog);
    else
        _failed = true;
    refresh();
}

void PanelColumnPicker::refresh()
{
    // Options are filtered again on each pass, so row indexes are valid only for the list built in
    // the same pass.
    _options = _catalog ? pickerMetrics(*_catalog, _query->text(), _isTaken)
                        : QList<PanelMetricEntry> {};
    QLayout *rows = _list->layout();
    while (QLayoutItem *item = rows->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // A row's own hover handler may be what called refresh, so the row is deleted only
            // after control returns to the event loop. Hiding it keeps it from showing beside its
            // replacement until then.
            old->hide();
            old->deleteLater();
        }
        // takeAt gives up ownership of the layout item, which is separate from the widget it
        // holds.
        delete item;
    }
    const auto note = [this, rows](const QString &text, const QString &key, ColorGetter color) {
        auto *label = new StyledText(text, {.size = 12.5}, color, _list);
        label->setObjectName(key);
        label->setContentsMargins(0, 8, 0, 8);
        rows->addWidget(label);
    };
    // At most one note is shown. Failure is tested first because a failed load also leaves
    // _catalog empty and would otherwise read as still loading.
    if (_failed)
        note(QStringLiteral("Could not load metrics. Close and try again."),
            QStringLiteral("panel-column-error"), ink);
    else if (!_catalog)
        note(QStringLiteral("Loading metrics…"), QStringLiteral("panel-column-loading"), muted);
    else if (_options.isEmpty())
        note(_query->text().trimmed().isEmpty()
                ? QStringLiteral("Every metric is already in this table.")
                : QStringLiteral("No matching metrics."),
            QStringLiteral("panel-column-empty"), muted);
    // An index past the end tints the last row: with 3 options and _highlight 5, row 2 is current.
    // The clamp is valid here because the body runs only when there is an option.
    for (int i = 0; i < int(_options.size()); ++i)
        rows->addWidget(new OptionRow(
            _options[i], i == std::clamp(_highlight, 0, int(_options.size()) - 1),
            [this, i] {
                _highlight = i;
                refresh();
            },
            [this, i] { pick(i); }, _list));
}

void PanelColumnPicker::pick(int index)
{
    // The entry is copied before the signal, since listeners read picked() while it is being
    // emitted.
    _picked = _options.value(index);
    Q_EMIT finished(true);
}

bool PanelColumnPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _query && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const int n = int(_options.size());
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            // Moving up adds n - 1 so the sum never goes negative: with 5 options, Up from 0 gives
            // (0 + 4) % 5 = 4, and Down from 4 gives 5 % 5 = 0. An empty list is handled apart to
            // avoid a modulo by zero.
            _highlight = n == 0 ? 0 : (_highlight + (key == Qt::Key_Down ? 1 : n - 1)) % n;
            refresh();
            // Returning true keeps the key from the line edit, so the focus stays in the query
            // while the highlight moves.
            return true;
        }
        if (key == Qt::Key_Escape) {
            Q_EMIT finished(false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PanelColumnPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the one-pixel outline on whole pixels; on the bare rectangle it
    // would blur over two.
    painter.setPen(QPen(line(), 1));
    painter.setBrush(surface());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

QCoro::Task<std::optional<PanelMetricEntry>> showPanelColumnPicker(
    QWidget *context, OrvexApi &api, PanelColumnPicker::IsTaken isTaken)
{
    auto *picker = new PanelColumnPicker(api, std::move(isTaken));
    // Read before the overlay ends, which may resume this task at once.
    auto picked = std::make_shared<std::optional<PanelMetricEntry>>();
    // This connection is made before the one that finishes the overlay, and Qt runs directly
    // connected slots in that order. The shared pointer keeps the result readable after the card
    // is gone.
    QObject::connect(picker, &PanelColumnPicker::finished, picker,
        [picked, picker] { *picked = picker->picked(); });
    auto *overlay = new ModalOverlay(context, picker, 440);
    QObject::connect(picker, &PanelColumnPicker::finished, overlay,
        [overlay](bool chosen) { overlay->finish(chosen ? 1 : ModalOverlay::dismissed); });
    // The arrow, Return and Escape handling hangs on the query field, so the keys work from the
    // start only if it has the focus.
    picker->query()->setFocus();
    QCoro::Task<int> answer = overlay->answer();
    co_await std::move(answer);
    // The overlay's answer code is not needed: a dismissal leaves the shared value empty.
    co_return *picked;
}

} // namespace orvex

#include "moc_panel_column_picker.cpp"
