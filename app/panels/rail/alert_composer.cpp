/*
 * Builds the form for a data alert and the widgets that show an evaluated condition. The loaded
 * metric catalog decides which fields appear; a preview turns the fields into a rule through
 * singleComparisonAlert, sends it to the preview service and keeps rule and answer together, and
 * create sends that kept rule. An edit drops both, so the form must be previewed again before
 * creation. The coroutines change state fields and then call refresh, which writes that state to
 * the widgets, and a QPointer tells them whether the composer outlived the wait.
 */
#include "app/panels/rail/alert_composer.h"

#include "app/models/decimal_text.h"
#include "app/panels/rail/alert_rule.h"
#include "app/ui/compact_dropdown.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_text_field.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"
#include "base/task_runner.h"

#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace orvex {

namespace {

using boost::json::object;
using boost::json::value;

// The fallback stands in for an absent item or a JSON null, not for an empty string, which is
// returned as it is. Arrays and objects come out as JSON text, so an unexpected shape is still
// shown.
QString evidenceText(const value *item, const QString &fallback = {})
{
    if (!item || item->is_null())
        return fallback;
    if (item->is_string())
        return QString::fromUtf8(item->get_string().data(), qsizetype(item->get_string().size()));
    if (item->is_number())
        return shortestNumber(item->to_number<double>());
    if (item->is_bool())
        return item->get_bool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString::fromStdString(boost::json::serialize(*item));
}

// The field has no parent yet; the caller must put it in a layout or reparent it.
QLineEdit *composerField(const QString &key, const QString &placeholder)
{
    auto *field = new QLineEdit;
    field->setObjectName(key);
    field->setAccessibleName(key);
    field->setPlaceholderText(placeholder);
    field->setStyleSheet(kitLineEditStyle(false));
    return field;
}

} // namespace

// Plain text is forced because QLabel would otherwise guess the format and could render evidence
// that looks like markup. The color is read once, so a label keeps the color it was created with.
QLabel *alertTextLine(const QString &text, qreal size, int weight, ColorGetter color)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setFont(textFont({.size = size, .weight = weight}));
    label->setStyleSheet(QStringLiteral("color: %1").arg(color().name()));
    return label;
}

// A node with a children array, even an empty one, yields just its header. Any other node yields a
// title first, then the comparison and whichever of source, times and reason are present, so the
// list has at least one line.
QStringList alertEvidenceLines(const object &node)
{
    const value *children = node.if_contains("children");
    if (children && children->is_array())
        return {evidenceText(node.if_contains("kind"), QStringLiteral("Condition"))
            + QStringLiteral(" · ") + alertMatchLabel(node.if_contains("matched"))};
    // Named copies, because the pointers that if_contains returns further down point into them. An
    // absent or non-object side becomes an empty object and needs no null checks.
    const object left = alertMap(node.if_contains("left"));
    const object reading = alertMap(node.if_contains("reading"));
    const object right = alertMap(node.if_contains("right"));
    const object rightReading = alertMap(node.if_contains("right_reading"));
    // A unit that starts with "currency" is a placeholder: the reading's own currency replaces it,
    // and a reading without one is shown as unverified.
    QString unit = evidenceText(node.if_contains("unit"));
    if (unit.startsWith(QStringLiteral("currency")))
        unit = evidenceText(reading.if_contains("currency"), QStringLiteral("Currency unverified"));
    const QString label = evidenceText(node.if_contains("left_label"),
        evidenceText(left.if_contains("metric"), QStringLiteral("Evidence")));
    QStringList lines {(evidenceText(left.if_contains("symbol")) + u' ' + label).trimmed()};
    // With a reading of 120.5, currency USD, operator lt, value 150 and matched true, the line is
    // "120.5 USD < 150 · Matches". With a right side whose reading is 118 and a factor of 1.05,
    // the part after the sign becomes "118 × 1.05 (AMD close)" for symbol AMD and metric close. A
    // node without a left side gets no such line.
    if (!left.empty()) {
        const QString op = evidenceText(node.if_contains("operator"));
        // An operator without a known sign is shown by its raw name.
        const QString sign = alertOperatorSign(op).isEmpty() ? op : alertOperatorSign(op);
        const QString rightSide = right.empty()
            ? evidenceText(node.if_contains("value"), QStringLiteral("Unavailable"))
            : evidenceText(rightReading.if_contains("value"), QStringLiteral("Unavailable"))
                + QStringLiteral(" × ")
                + evidenceText(node.if_contains("factor"), QStringLiteral("1"))
                + QStringLiteral(" (") + evidenceText(right.if_contains("symbol")) + u' '
                + evidenceText(
                    node.if_contains("right_label"), evidenceText(right.if_contains("metric")))
                + u')';
        lines.append(evidenceText(reading.if_contains("value"), QStringLiteral("Unavailable"))
            + u' ' + unit + u' ' + sign + u' ' + rightSide + QStringLiteral(" · ")
            + alertMatchLabel(node.if_contains("matched")));
    }
    if (const value *source = reading.if_contains("source"); source && !source->is_null())
        lines.append(evidenceText(source));
    if (const value *observed = reading.if_contains("observed_at");
        observed && !observed->is_null()) {
        const value *period = reading.if_contains("period");
        lines.append(QStringLiteral("Observed ") + evidenceText(observed)
            + (period && !period->is_null() ? QStringLiteral(" · ") + evidenceText(period)
                                            : QString()));
    }
    if (const value *observed = rightReading.if_contains("observed_at");
        observed && !observed->is_null())
        lines.append(QStringLiteral("Comparison observed ") + evidenceText(observed));
    if (const value *reason = node.if_contains("reason"); reason && !reason->is_null())
        lines.append(evidenceText(reason));
    return lines;
}

// Recurses through groups: each child gets a view of its own. A child that is not an object is
// treated as an empty node and shows only the title "Evidence".
AlertEvidenceView::AlertEvidenceView(const object &node, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("alert-evidence"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 5, 0, 5);
    column->setSpacing(2);
    const QStringList lines = alertEvidenceLines(node);
    const value *children = node.if_contains("children");
    if (children && children->is_array()) {
        column->addWidget(alertTextLine(lines.first(), 12.5, 600, &ink));
        for (const value &child : children->get_array()) {
            auto *indented = new AlertEvidenceView(alertMap(&child));
            // The margin adds up with nesting, since each view lies inside its parent's: a node
            // two groups deep starts 16 pixels in.
            indented->setContentsMargins(8, 0, 0, 0);
            column->addWidget(indented);
        }
        return;
    }
    // Position sets the style: the title is bold, the second line, normally the comparison, is as
    // large in the normal color, and the rest is small and muted.
    for (qsizetype index = 0; index < lines.size(); ++index)
        column->addWidget(index == 0 ? alertTextLine(lines[index], 12.5, 600, &ink)
                                     : alertTextLine(lines[index], index == 1 ? 12.5 : 11, 400,
                                         index == 1 ? &ink : &muted));
}

// Creates the widgets in display order, except for the value and window fields, which
// rebuildCatalogArea places. The callbacks in services are kept for the composer's lifetime; close
// may be empty, as it is tested before each call.
AlertComposer::AlertComposer(
    AlertComposerServices services, const QString &initialSymbol, QWidget *parent)
    : QWidget(parent), _services(std::move(services))
{
    setObjectName(QStringLiteral("alert-composer"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(
        new StyledText(QStringLiteral("Create data alert"), {.size = 13, .weight = 700}, &ink), 1);
    auto *close = new KitIconButton(0xE5CD, &muted);
    close->setObjectName(QStringLiteral("alert-close"));
    close->setToolTip(QStringLiteral("Close composer"));
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (_services.close)
            _services.close();
    });
    _closeButton = close;
    titleRow->addWidget(close);
    column->addLayout(titleRow);
    auto *note = new StyledText(
        QStringLiteral("In-app delivery · establishes a baseline first · one day between "
                       "notifications. Complex conditions can be written in the prompt."),
        {.size = 12}, &muted);
    note->setMaxLines(4);
    column->addWidget(note);
    column->addWidget(
        new StyledText(QStringLiteral("Symbol"), {.size = 11, .weight = 600}, &muted));
    _symbol = composerField(QStringLiteral("alert-symbol"), QStringLiteral("NVDA"));
    _symbol->setText(initialSymbol);
    // textEdited reports typing but not setText, so replacing the text here does not call this
    // handler again. setText moves the caret to the end, hence the restore.
    connect(_symbol, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text != text.toUpper()) {
            const int caret = _symbol->cursorPosition();
            _symbol->setText(text.toUpper());
            _symbol->setCursorPosition(caret);
        }
        edited();
    });
    column->addWidget(_symbol);
    _catalogArea = new QWidget;
    _catalogColumn = new QVBoxLayout(_catalogArea);
    _catalogColumn->setContentsMargins(0, 0, 0, 0);
    _catalogColumn->setSpacing(6);
    column->addWidget(_catalogArea);
    _value = composerField(QStringLiteral("alert-value"), QString());
    connect(_value, &QLineEdit::textEdited, this, [this] { edited(); });
    _window = composerField(QStringLiteral("alert-window"), QString());
    _window->setText(QStringLiteral("50"));
    // This range only keeps the input to whole numbers of a sensible size. The real limits, 2 up
    // to the metric's maximum, are checked in singleComparisonAlert.
    _window->setValidator(new QIntValidator(0, 100000, _window));
    connect(_window, &QLineEdit::textEdited, this, [this] { edited(); });
    _errorLabel = new QLabel;
    _errorLabel->setObjectName(QStringLiteral("alert-error"));
    _errorLabel->setWordWrap(true);
    _errorLabel->setContentsMargins(0, 8, 0, 8);
    column->addWidget(_errorLabel);
    _previewBox = new QWidget;
    _previewColumn = new QVBoxLayout(_previewBox);
    _previewColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_previewBox);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    _previewButton = new KitButton(KitButton::Kind::outlined, QStringLiteral("Preview"));
    _previewButton->setObjectName(QStringLiteral("alert-preview"));
    connect(_previewButton, &QAbstractButton::clicked, this, &AlertComposer::preview);
    buttons->addWidget(_previewButton);
    _createButton = new KitButton(KitButton::Kind::filled, QStringLiteral("Create alert"));
    _createButton->setObjectName(QStringLiteral("alert-create"));
    connect(_createButton, &QAbstractButton::clicked, this, &AlertComposer::create);
    buttons->addWidget(_createButton);
    buttons->addStretch();
    column->addLayout(buttons);
    // These calls come after all widgets exist, because both functions touch nearly every one of
    // them. The first pass also gives the value and window fields a parent and shows the loading
    // text; loadCatalog is last, as its task ends in the same two functions.
    rebuildCatalogArea();
    refresh();
    loadCatalog();
}

// Null until a catalog with at least one metric has arrived. The pointer leads into _catalog and
// is good only until that list is assigned again.
const AlertMetric *AlertComposer::selectedMetric() const
{
    if (!_catalog || _metricIndex < 0 || _metricIndex >= _catalog->size())
        return nullptr;
    return &(*_catalog)[_metricIndex];
}

void AlertComposer::loadCatalog()
{
    spawn(this, loadCatalogTask(), ignoreFailure);
}

// A failure leaves _catalog unset and fills _error, the pair that makes rebuildCatalogArea offer a
// retry. An empty list counts as loaded: the index becomes -1, selectedMetric returns null and
// Preview stays disabled.
QCoro::Task<> AlertComposer::loadCatalogTask()
{
    QPointer<AlertComposer> self(this);
    try {
        QCoro::Task<QList<AlertMetric>> loading = _services.metrics();
        QList<AlertMetric> metrics = co_await std::move(loading);
        if (!self)
            co_return;
        _catalog = std::move(metrics);
        _metricIndex = _catalog->isEmpty() ? -1 : 0;
        _operator
            = selectedMetric() ? selectedMetric()->comparisons().first() : QStringLiteral("lt");
    } catch (...) {
        if (!self)
            co_return;
        _error = failureText(std::current_exception());
    }
    rebuildCatalogArea();
    refresh();
}

// Each change that affects the rule must end here. Raising _edits makes a running preview discard
// its result: one started at 4 finds 5 when its answer arrives. Clearing _previewedRule disables
// Create until the next preview.
void AlertComposer::edited()
{
    ++_edits;
    _error.reset();
    _previewAnswer.reset();
    _previewedRule.reset();
    refresh();
}

void AlertComposer::selectMetric(int index)
{
    if (!_catalog || index < 0 || index >= _catalog->size())
        return;
    _metricIndex = index;
    // The previous operator may not exist for the new metric, and singleComparisonAlert would
    // reject it. first() needs a non-empty list, so each metric has to offer at least one
    // comparison.
    _operator = selectedMetric()->comparisons().first();
    // clear() does not emit textEdited, so edited() is called explicitly at the end.
    _value->clear();
    rebuildCatalogArea();
    edited();
}

// The operator is not checked here; singleComparisonAlert refuses one that the metric does not
// support.
void AlertComposer::setOperator(const QString &op)
{
    _operator = op;
    edited();
}

void AlertComposer::setBooleanValue(const QString &value)
{
    _boolean = value;
    edited();
}

// Rebuilds the part of the form that depends on the catalog and the chosen metric. It has three
// outcomes: a loading or retry button, a note that there are no metrics, or the fields of the
// selected metric.
void AlertComposer::rebuildCatalogArea()
{
    // Kept across rebuilds, so that typing keeps its caret.
    for (QWidget *kept : {static_cast<QWidget *>(_value), static_cast<QWidget *>(_window)}) {
        // Both fields must leave the area before the loop below, which schedules each widget still
        // in the layout for deletion. They are hidden because, as children of the composer outside
        // any layout, they would be drawn over the form.
        kept->hide();
        kept->setParent(this);
    }
    // deleteLater rather than delete, because a rebuild can be started from the callback of the
    // very dropdown being removed. The layout item is not a QObject and is deleted directly.
    while (QLayoutItem *item = _catalogColumn->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (!_catalog) {
        auto *retry = new KitButton(KitButton::Kind::text,
            _error ? QStringLiteral("Retry metric catalog")
                   : QStringLiteral("Loading metric catalog…"));
        retry->setObjectName(QStringLiteral("alert-catalog"));
        connect(retry, &QAbstractButton::clicked, this, &AlertComposer::loadCatalog);
        _catalogColumn->addWidget(retry);
        return;
    }
    if (_catalog->isEmpty()) {
        _catalogColumn->addWidget(
            new StyledText(QStringLiteral("No alert metrics available."), {.size = 12}, &muted));
        return;
    }
    // Not null here: the catalog has entries, loadCatalogTask starts at index 0 and selectMetric
    // refuses indexes out of range.
    const AlertMetric &chosen = *selectedMetric();
    QList<CompactDropdownItem> metrics;
    for (qsizetype index = 0; index < _catalog->size(); ++index) {
        const AlertMetric &each = (*_catalog)[index];
        // The list position is the item's value, which comes back to selectMetric through the
        // callback.
        metrics.append({each.id, each.label + QStringLiteral(" · ") + each.unit, int(index)});
    }
    const auto labelled = [this](const QString &label) {
        _catalogColumn->addWidget(new StyledText(label, {.size = 11, .weight = 600}, &muted));
    };
    labelled(QStringLiteral("Metric"));
    auto *metricList = new CompactDropdown(metrics, _metricIndex,
        [this](const QVariant &chosenIndex) { selectMetric(chosenIndex.toInt()); },
        {.decorationHint = QStringLiteral("Metric")});
    metricList->setObjectName(QStringLiteral("alert-metric"));
    _catalogColumn->addWidget(metricList);
    if (!chosen.description.isEmpty()) {
        auto *description = new StyledText(chosen.description, {.size = 12}, &muted);
        description->setMaxLines(3);
        _catalogColumn->addWidget(description);
    }
    labelled(QStringLiteral("Comparison"));
    QList<CompactDropdownItem> operators;
    for (const QString &op : chosen.comparisons())
        operators.append({op, alertOperatorSign(op), op});
    auto *comparison = new CompactDropdown(operators, _operator,
        [this](const QVariant &op) { setOperator(op.toString()); },
        {.decorationHint = QStringLiteral("Comparison")});
    // The object name varies with the metric, while the accessible name stays the same.
    comparison->setObjectName(QStringLiteral("alert-comparison-") + chosen.id);
    comparison->setAccessibleName(QStringLiteral("alert-comparison"));
    _catalogColumn->addWidget(comparison);
    // The choices carry the texts "false" and "true", because singleComparisonAlert compares with
    // exactly these. The free text field stays hidden for such a metric.
    if (chosen.kind == u"boolean") {
        labelled(QStringLiteral("Value"));
        auto *choice = new CompactDropdown(
            {{QStringLiteral("false"), QStringLiteral("False"), QStringLiteral("false")},
                {QStringLiteral("true"), QStringLiteral("True"), QStringLiteral("true")}},
            _boolean,
            [this](const QVariant &chosenValue) { setBooleanValue(chosenValue.toString()); },
            {.decorationHint = QStringLiteral("Value")});
        choice->setObjectName(QStringLiteral("alert-value"));
        _catalogColumn->addWidget(choice);
    } else {
        // Only the label differs for percentage points; the number is not scaled, so a typed 5
        // goes into the rule as 5.
        labelled(chosen.percentagePoints() ? QStringLiteral("Value (%) — percentage points")
                                           : QStringLiteral("Value (%1)").arg(chosen.unit));
        _value->setInputMethodHints(
            chosen.kind == u"number" ? Qt::ImhFormattedNumbersOnly : Qt::ImhNone);
        _catalogColumn->addWidget(_value);
        // An explicit show is needed, since the field was hidden at the start of the rebuild.
        _value->show();
    }
    if (chosen.window) {
        labelled(QStringLiteral("Trading sessions (2–%1)").arg(chosen.maxWindow));
        _catalogColumn->addWidget(_window);
        _window->show();
    }
}

// Call it after any change to _error, _working, _previewAnswer or _previewedRule; it derives the
// enabled states and texts from them and builds the preview box anew each time.
void AlertComposer::refresh()
{
    _errorLabel->setVisible(bool(_error));
    _errorLabel->setText(_error.value_or(QString()));
    _errorLabel->setStyleSheet(QStringLiteral("color: %1").arg(negative().name()));
    _symbol->setEnabled(!_working);
    _catalogArea->setEnabled(!_working);
    _closeButton->setEnabled(!_working);
    _previewButton->setText(_working ? QStringLiteral("Working…") : QStringLiteral("Preview"));
    _previewButton->setEnabled(!_working && selectedMetric());
    _createButton->setEnabled(!_working && _previewedRule);
    while (QLayoutItem *item = _previewColumn->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (!_previewAnswer)
        return;
    // Three results are kept apart: true fires, false does not, and a missing or non-boolean value
    // means unknown and must not read as "would not fire".
    const value *matched = _previewAnswer->if_contains("matched");
    const bool fires = matched && matched->is_bool() && matched->get_bool();
    const QString status = !matched || !matched->is_bool()
        ? QStringLiteral("Waiting for data — result unknown")
        : fires ? QStringLiteral("Would fire now")
                : QStringLiteral("Would not fire now");
    auto *statusLine
        = new StyledText(status, {.size = 12.5, .weight = 700}, fires ? &warningAmber : &ink);
    statusLine->setObjectName(QStringLiteral("alert-preview-status"));
    _previewColumn->addWidget(statusLine);
    _previewColumn->addWidget(
        new AlertEvidenceView(alertMap(_previewAnswer->if_contains("condition"))));
    if (const value *checked = _previewAnswer->if_contains("checked_at");
        checked && !checked->is_null())
        _previewColumn->addWidget(new StyledText(
            QStringLiteral("Checked ") + evidenceText(checked), {.size = 11}, &muted));
}

void AlertComposer::preview()
{
    if (!_working && selectedMetric())
        spawn(this, previewTask(), ignoreFailure);
}

// Needs a selected metric, which preview() has checked. _working is set before the first wait, so
// a second click is ignored and the form is disabled meanwhile. Rule and answer are stored
// together, and only if no edit came in between; a dropped result still ends the working state.
QCoro::Task<> AlertComposer::previewTask()
{
    QPointer<AlertComposer> self(this);
    const quint64 edits = _edits;
    _working = true;
    _error.reset();
    _previewAnswer.reset();
    _previewedRule.reset();
    refresh();
    const AlertMetric chosen = *selectedMetric();
    bool windowRead = false;
    const qint64 window = _window->text().trimmed().toLongLong(&windowRead);
    try {
        // Inside the try block, so that a rejected input shows up in the error label. An empty or
        // unreadable window becomes -1, which fails the check for metrics with a window and is
        // ignored for the others.
        object rule = singleComparisonAlert(_operator,
            chosen.kind == u"boolean" ? _boolean : _value->text(), chosen, _symbol->text(),
            windowRead ? window : -1);
        // The service gets a copy; the same rule is kept afterwards, so what is created matches
        // what was previewed.
        QCoro::Task<object> previewing = _services.preview(rule);
        object answer = co_await std::move(previewing);
        if (self && edits == _edits) {
            _previewAnswer = std::move(answer);
            _previewedRule = std::move(rule);
        }
    } catch (const AlertFormatError &format) {
        if (self && edits == _edits)
            _error = format.message();
    } catch (...) {
        if (self && edits == _edits)
            _error = failureText(std::current_exception());
    }
    if (!self)
        co_return;
    _working = false;
    refresh();
}

void AlertComposer::create()
{
    if (!_working && _previewedRule)
        spawn(this, createTask(), ignoreFailure);
}

// The operation is built from the kept rule before the first wait, so a later edit cannot alter
// it. After a refusal or a failure the rule stays in place and Create can be pressed again without
// a new preview.
QCoro::Task<> AlertComposer::createTask()
{
    QPointer<AlertComposer> self(this);
    _working = true;
    _error.reset();
    refresh();
    bool created = false;
    try {
        QCoro::Task<bool> creating = _services.create(createAlertOperation(*_previewedRule));
        created = co_await std::move(creating);
        if (!self)
            co_return;
        if (!created)
            _error = QStringLiteral(
                "The alert was not created. Review the command result and try again.");
    } catch (...) {
        if (!self)
            co_return;
        _error = failureText(std::current_exception());
    }
    _working = false;
    refresh();
    // Comes last, so that no member is used once the callback has run.
    if (created && _services.close)
        _services.close();
}

} // namespace orvex

#include "moc_alert_composer.cpp"
