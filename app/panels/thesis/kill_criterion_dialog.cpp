/*
 * Lets the user add or edit one kill criterion of a thesis: a label, a metric, an operator, a
 * threshold and, for some metrics, a window. The constructor fills the fields from the given
 * criterion, and refreshMetric() rebuilds whatever depends on the chosen metric or operator. The
 * frame's confirm button runs save(), which stores either a finished criterion or nothing in the
 * shared result. showKillCriterionDialog() waits for the answer and then reads that result.
 */
#include "app/panels/thesis/kill_criterion_dialog.h"

#include "app/panels/panel_json.h"
#include "app/panels/templates/sheet_parts.h"
#include "app/panels/thesis/thesis_rules.h"
#include "app/ui/compact_dropdown.h"
#include "app/ui/confirmation_dialog.h"
#include "app/ui/kit_text_field.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/styled_text.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

namespace {

// The other widths follow from it: the scroll area is at least 484 wide and the frame at most 520.
constexpr int kContentWidth = 480;

QLineEdit *dialogField(const QString &key)
{
    auto *field = new QLineEdit;
    field->setObjectName(key);
    field->setStyleSheet(kitLineEditStyle(false));
    field->setMinimumHeight(28);
    return field;
}

StyledText *fieldLabel(const QString &text)
{
    return new StyledText(text, {12, 600}, &ink);
}

// Turns a stored JSON value into field text. Missing and null give an empty text, strings come
// without quotes, and other non-numbers appear as JSON, so true reads "true".
QString jsonText(const boost::json::value *value)
{
    if (!value || value->is_null())
        return {};
    if (value->is_string())
        return panel_json::toQString(value->get_string());
    // Integers and decimals both pass through double; 15 digits show 0.1 as "0.1" and 20.0 as
    // "20".
    if (value->is_number())
        return QString::number(value->to_number<double>(), 'g', 15);
    return QString::fromStdString(boost::json::serialize(*value));
}

} // namespace

KillCriterionDialog::KillCriterionDialog(
    QList<AlertMetric> metrics, std::optional<boost::json::object> criterion, QWidget *parent)
    : QWidget(parent),
      _metrics(std::move(metrics)),
      _criterion(std::move(criterion)),
      _label(dialogField(QStringLiteral("thesis-kill-label"))),
      _threshold(dialogField(QStringLiteral("thesis-kill-threshold"))),
      _window(dialogField(QStringLiteral("thesis-kill-window"))),
      _thresholdLabel(fieldLabel({})),
      _windowLabel(fieldLabel({})),
      _description(new StyledText({}, {12}, &muted)),
      _error(new StyledText({}, {12}, &negative)),
      _metricSlot(new QVBoxLayout),
      _operatorSlot(new QVBoxLayout)
{
    setObjectName(QStringLiteral("thesis-kill-dialog"));
    const boost::json::object none;
    const boost::json::object &given = _criterion ? *_criterion : none;
    const QString metricId = panel_json::text(given, "metric");
    // The first metric with the stored id wins. Without a match, or for a new criterion,
    // _metricIndex keeps its initial value.
    for (int index = 0; index < _metrics.size(); ++index)
        if (_metrics.at(index).id == metricId && !metricId.isEmpty()) {
            _metricIndex = index;
            break;
        }
    // A new criterion starts with "lt".
    _operator = panel_json::textOrNull(given, "operator").value_or(QStringLiteral("lt"));
    _label->setMaxLength(80);
    _label->setText(panel_json::text(given, "label"));
    _threshold->setText(jsonText(panel_json::at(given, "threshold")));
    _threshold->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _window->setInputMethodHints(Qt::ImhDigitsOnly);
    const QString window = jsonText(panel_json::at(given, "window"));
    // Must follow the metric search, because the default depends on the chosen metric. A stored
    // window takes precedence over it.
    _window->setText(
        window.isEmpty() ? QString::number(defaultThesisWindow(chosenMetric())) : window);
    _description->setMaxLines(4);
    _error->setObjectName(QStringLiteral("thesis-kill-error"));
    _error->setMaxLines(3);

    auto *content = new QWidget;
    content->setFixedWidth(kContentWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(fieldLabel(QStringLiteral("Label (optional)")));
    column->addWidget(_label);
    column->addWidget(fieldLabel(QStringLiteral("Metric")));
    column->addLayout(_metricSlot);
    column->addWidget(_description);
    column->addWidget(fieldLabel(QStringLiteral("Trips when")));
    column->addLayout(_operatorSlot);
    column->addWidget(_thresholdLabel);
    column->addWidget(_threshold);
    column->addWidget(_windowLabel);
    column->addWidget(_window);
    column->addSpacing(8);
    auto *rule = new StyledText(
        QStringLiteral("Status follows current readings. Missing or outdated data waits."), {12},
        &muted);
    rule->setMaxLines(2);
    column->addWidget(rule);
    column->addWidget(_error);
    _error->hide();

    QScrollArea *scroll = sheetScrollArea(content, false);
    scroll->setMinimumWidth(kContentWidth + 4);
    // Short content gets 40 extra, so a hint of 300 asks for 340; from 380 upwards the minimum
    // stays at 420 and the rest scrolls.
    scroll->setMinimumHeight(std::min(content->sizeHint().height() + 40, 420));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // Comes after the fields have joined the layout: showing a widget that has no parent would
    // open it as a window of its own.
    refreshMetric();
}

// Rebuilds both dropdowns from _metricIndex and _operator, then updates the description, labels
// and window field. The typed label, threshold and window are left alone.
void KillCriterionDialog::refreshMetric()
{
    // Empties a slot before filling it. The old dropdown may be the one whose callback is running,
    // so it is hidden at once but deleted later; takeAt() hands over the layout item, which is
    // deleted here. A slot may hold only widgets, as item->widget() is used unchecked.
    const auto replace = [](QVBoxLayout *slot, QWidget *widget) {
        while (QLayoutItem *item = slot->takeAt(0)) {
            item->widget()->hide();
            item->widget()->deleteLater();
            delete item;
        }
        slot->addWidget(widget);
    };
    QList<CompactDropdownItem> metricItems;
    // Each item carries its position in _metrics as its value, which comes back through
    // chooseMetric().
    for (int index = 0; index < _metrics.size(); ++index)
        metricItems.append({QStringLiteral("thesis-kill-metric-") + _metrics.at(index).id,
            _metrics.at(index).label, index});
    auto *metrics = new CompactDropdown(metricItems, _metricIndex,
        [this](const QVariant &value) { chooseMetric(value.toInt()); },
        {.decorationHint = QStringLiteral("Metric")});
    metrics->setObjectName(QStringLiteral("thesis-kill-metric"));
    replace(_metricSlot, metrics);
    QList<CompactDropdownItem> operatorItems;
    for (const QString &op : thesisOperators())
        operatorItems.append(
            {QStringLiteral("thesis-kill-operator-") + op, thesisOperatorLabel(op), op});
    // Here the value is the operator's own text, which save() passes on as it stands.
    auto *operators = new CompactDropdown(operatorItems, _operator,
        [this](const QVariant &value) { chooseOperator(value.toString()); },
        {.decorationHint = QStringLiteral("Trips when")});
    operators->setObjectName(QStringLiteral("thesis-kill-operator"));
    replace(_operatorSlot, operators);
    const AlertMetric &chosen = chosenMetric();
    _description->setText(chosen.description);
    _description->setVisible(!chosen.description.isEmpty());
    _thresholdLabel->setText(chosen.unit.isEmpty()
            ? QStringLiteral("Threshold")
            : QStringLiteral("Threshold (%1)").arg(chosen.unit));
    // A metric with a maxWindow of 60 reads "(2–60)". The text is set even for metrics without a
    // window, where label and field are hidden.
    _windowLabel->setText(QStringLiteral("Trading-day window (2–%1)").arg(chosen.maxWindow));
    _windowLabel->setVisible(chosen.window);
    _window->setVisible(chosen.window);
}

void KillCriterionDialog::chooseMetric(int index)
{
    if (index < 0 || index >= _metrics.size())
        return;
    _metricIndex = index;
    // Choosing a metric replaces any typed window with that metric's default, so _metricIndex has
    // to be set first. The threshold stays as typed.
    _window->setText(QString::number(defaultThesisWindow(chosenMetric())));
    refreshMetric();
}

// The rebuild makes the dropdown show the new choice.
void KillCriterionDialog::chooseOperator(const QString &op)
{
    _operator = op;
    refreshMetric();
}

// Runs as the frame's accept callback. It hands the raw field texts to killCriterionResult(),
// keeps the outcome in the shared result and returns whether there is one; a refusal overwrites
// the result of an earlier attempt.
bool KillCriterionDialog::save()
{
    // An edited criterion keeps its id; a new one, or one stored without an id, passes none.
    const boost::json::value *id = _criterion ? panel_json::at(*_criterion, "id") : nullptr;
    *_result = killCriterionResult(chosenMetric(),
        {_label->text(), _operator, _threshold->text(), _window->text()},
        id ? std::optional<boost::json::value>(*id) : std::nullopt);
    // Each attempt sets the message anew, so a successful one clears the error left by the last.
    _error->setText(*_result
            ? QString()
            : QStringLiteral("Enter a finite threshold and a supported rolling window."));
    _error->setVisible(!*_result);
    return _result->has_value();
}

// Opens the dialog without waiting and returns its overlay. A given criterion selects the "Edit"
// title, its absence the "Add" title.
ModalOverlay *openKillCriterionDialog(
    QWidget *context, QList<AlertMetric> metrics, std::optional<boost::json::object> criterion)
{
    const bool editing = criterion.has_value();
    auto *body = new KillCriterionDialog(std::move(metrics), std::move(criterion));
    return openDialogFrame(context,
        {.title = editing ? QStringLiteral("Edit kill criterion")
                          : QStringLiteral("Add kill criterion"),
            .body = body,
            .confirmLabel = QStringLiteral("Save criterion"),
            .cancelLabel = QStringLiteral("Cancel"),
            .maxWidth = kContentWidth + 40,
            .titleKey = QStringLiteral("thesis-kill-dialog-title"),
            .confirmKey = QStringLiteral("thesis-kill-save"),
            .cancelKey = QStringLiteral("thesis-kill-cancel"),
            .accept = [body] { return body->save(); }});
}

// Yields the criterion to store, or nothing when the dialog is left without confirming.
QCoro::Task<std::optional<boost::json::object>> showKillCriterionDialog(
    QWidget *context, QList<AlertMetric> metrics, std::optional<boost::json::object> criterion)
{
    ModalOverlay *overlay
        = openKillCriterionDialog(context, std::move(metrics), std::move(criterion));
    // Taken before the wait, while the body is known to exist; save() fills the same object later,
    // so the value is read only after the answer.
    const auto result = overlay->findChild<KillCriterionDialog *>()->result();
    // Any answer but 1 counts as cancelled, whatever the result holds.
    if (co_await overlay->answer() != 1)
        co_return std::nullopt;
    co_return *result;
}

} // namespace orvex

#include "moc_kill_criterion_dialog.cpp"
