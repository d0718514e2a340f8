/*
 * Turns evidence JSON into two finished panels: a list of kill criteria with their buttons, and a
 * three-by-three risk grid followed by details of the same risks. Each constructor lays out its
 * content once and offers no way to update it, so changed evidence needs a new widget. Values pass
 * from `thesisRows` and the `panel_json` readers into styled text lines, with fallback wording for
 * several missing fields. The criterion buttons do no work themselves: they hand a copy of the
 * criterion to the callbacks supplied by the caller.
 */
#include "app/panels/thesis/thesis_bodies.h"

#include "app/panels/panel_json.h"
#include "app/panels/thesis/thesis_rules.h"
#include "app/ui/box_painting.h"
#include "app/ui/flow_layout.h"
#include "app/ui/hairline.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace orvex {

namespace {

using panel_json::at;
using panel_json::text;
using panel_json::textOrNull;

constexpr char32_t kAlertGlyph = 0xE7F4;

// The six-line cap keeps one long note or reason from taking over the panel. The label has no
// parent yet, so the caller must put it into a widget's layout, which then owns it.
StyledText *thesisLine(const QString &line, TextStyle style, ColorGetter color)
{
    auto *label = new StyledText(line, style, color);
    label->setMaxLines(6);
    return label;
}

// Returns the palette function itself, not a colour read from it. Any status other than the two
// named here, such as "waiting" or an unknown word, gets amber.
ColorGetter statusColor(const QString &status)
{
    if (status == u"tripped")
        return &negative;
    if (status == u"holding")
        return &positive;
    return &warningAmber;
}

// Takes the first of three fields that is present and not empty. With an empty "label" and a
// "metric_label" of "Gross margin", the title is "Gross margin".
QString criterionTitle(const boost::json::object &criterion)
{
    for (const char *key : {"label", "metric_label", "metric"})
        if (const std::optional<QString> title = textOrNull(criterion, key);
            title && !title->isEmpty())
            return *title;
    return QStringLiteral("Criterion");
}

// Builds the block for one criterion: title and status, condition, evidence, optional reason, then
// buttons. The criterion's id ends the object names of the block, its status and its buttons, so
// ids must differ for these widgets to be told apart.
QWidget *criterionBlock(
    const boost::json::object &criterion, bool busy, const KillCriteriaActions &actions)
{
    const QString id = text(criterion, "id");
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("thesis-kill-") + id);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(4);

    auto *heading = new QHBoxLayout;
    auto *title = thesisLine(criterionTitle(criterion), {13, 600}, &ink);
    heading->addWidget(title, 1);
    // A missing status reads "waiting", which `statusColor` then paints amber.
    const QString status = textOrNull(criterion, "status").value_or(QStringLiteral("waiting"));
    auto *statusText = new StyledText(status, {12, 600}, statusColor(status));
    statusText->setObjectName(QStringLiteral("thesis-kill-status-") + id);
    heading->addWidget(statusText, 0, Qt::AlignTop);
    column->addLayout(heading);

    const QString unit = text(criterion, "unit");
    const QString metric
        = textOrNull(criterion, "metric_label").value_or(text(criterion, "metric"));
    // Threshold and current value are formatted with the same unit, so the reader can compare them
    // directly.
    column->addWidget(thesisLine(metric + u' ' + thesisOperatorWord(text(criterion, "operator"))
            + u' ' + thesisValue(at(criterion, "threshold"), unit) + QStringLiteral(" · Current ")
            + thesisValue(at(criterion, "value"), unit),
        {13}, &ink));
    // With neither kind nor date this reads "Evidence type unspecified · Date unavailable". A
    // period of "Q2" would add " · Q2", while an empty one adds nothing, not even the separator.
    QString evidence
        = textOrNull(criterion, "kind").value_or(QStringLiteral("Evidence type unspecified"))
        + QStringLiteral(" · ")
        + textOrNull(criterion, "observed_at").value_or(QStringLiteral("Date unavailable"));
    if (const QString period = text(criterion, "period"); !period.isEmpty())
        evidence += QStringLiteral(" · ") + period;
    column->addWidget(thesisLine(evidence, {12}, &muted));
    if (const std::optional<QString> reason = textOrNull(criterion, "reason"))
        column->addWidget(thesisLine(*reason, {13}, &ink));

    auto *buttons = new QWidget;
    auto *flow = new FlowLayout(buttons, 4, 4);
    // Capturing by reference works because this helper is called only while the function runs. The
    // click action is moved into a connection with `block` as its context, so it ends when the
    // block is destroyed.
    const auto button = [&](const QString &label, const QString &key, std::function<void()> act) {
        auto *made = new KitButton(KitButton::Kind::text, label);
        made->setObjectName(key + id);
        made->setEnabled(!busy);
        QObject::connect(made, &QAbstractButton::clicked, block, std::move(act));
        flow->addWidget(made);
        return made;
    };
    // These captures must stay copies. `criterion` refers to an element of the constructor's local
    // vector and `actions` to its parameter, and both are gone by the time of a click. An empty
    // callback would throw when called, so the caller has to fill them in.
    button(QStringLiteral("Edit criterion"), QStringLiteral("thesis-kill-edit-"),
        [edit = actions.edit, criterion] { edit(criterion); });
    button(QStringLiteral("Remove criterion"), QStringLiteral("thesis-kill-remove-"),
        [remove = actions.remove, criterion] { remove(criterion); });
    // The alert button exists only when the criterion carries a rule object. The rule is copied
    // into the closure, because the pointer leads into JSON that does not outlive the constructor.
    if (const boost::json::value *rule = at(criterion, "alert_rule"); rule && rule->is_object())
        button(QStringLiteral("Make alert"), QStringLiteral("thesis-kill-alert-"),
            [make = actions.makeAlert, criterion, rule = rule->get_object()] {
                make(criterion, rule);
            })
            ->setGlyph(kAlertGlyph);
    column->addWidget(buttons);
    return block;
}

// One cell of the matrix: its caption and the risks placed in it.
class RiskCell : public QWidget {
public:
    // Both levels index the caption arrays directly and must lie between 1 and 3; the blank entry
    // at 0 fills the unused slot. Levels 3 and 1 give the caption "Severe / Low".
    RiskCell(int severity, int probability, const QStringList &names)
        : _tinted(riskCellTinted(severity, probability))
    {
        static const char *severities[] = {"", "Minor", "Moderate", "Severe"};
        static const char *odds[] = {"", "Low", "Medium", "High"};
        setObjectName(QStringLiteral("thesis-risk-cell-%1-%2").arg(severity).arg(probability));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(2);
        column->addWidget(new StyledText(QString::fromUtf8(severities[severity])
                + QStringLiteral(" / ") + QString::fromUtf8(odds[probability]),
            {11}, &muted));
        for (const QString &name : names)
            column->addWidget(thesisLine(name, {12, 600}, &ink));
        // The stretch keeps the caption and names at the top when another cell in the row is
        // taller.
        column->addStretch(1);
    }
    bool tinted() const { return _tinted; }

protected:
    // Only the tint decision is stored. The colours are asked for at each paint, so a repaint uses
    // what the palette returns at that moment.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintBox(painter, QRectF(rect()), _tinted ? warningSurface() : surface(), line(), 0);
    }

private:
    bool _tinted;
};

} // namespace

KillCriteriaBody::KillCriteriaBody(
    const boost::json::object &evidence, bool busy, KillCriteriaActions actions, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("thesis-kill-criteria"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (const std::optional<QString> note = textOrNull(evidence, "note"))
        column->addWidget(thesisLine(*note, {12}, &muted));
    const std::vector<boost::json::object> criteria = thesisRows(at(evidence, "criteria"));
    if (criteria.empty()) {
        auto *empty = thesisLine(
            QStringLiteral("No kill criteria. Add what would prove your thesis wrong."), {13},
            &muted);
        empty->setObjectName(QStringLiteral("thesis-kill-empty"));
        column->addWidget(empty);
    }
    for (size_t index = 0; index < criteria.size(); ++index) {
        // Lines go between blocks, not around them: three criteria get two lines.
        if (index > 0)
            column->addWidget(new Hairline);
        column->addWidget(criterionBlock(criteria[index], busy, actions));
    }
}

// Shows every risk in the list below the grid, whether or not it found a cell, then the unplaced
// readings and the stored judgment when the evidence has them.
RiskMatrixBody::RiskMatrixBody(const boost::json::object &evidence, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("thesis-risk-matrix"));
    setAccessibleName(QStringLiteral("thesis-risk-matrix"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (const std::optional<QString> note = textOrNull(evidence, "note"))
        column->addWidget(thesisLine(*note, {12}, &muted));
    column->addWidget(new StyledText(QStringLiteral("Severity / Probability"), {12, 600}, &ink));
    const std::vector<boost::json::object> risks = thesisRows(at(evidence, "risks"));
    auto *grid = new QGridLayout;
    grid->setSpacing(0);
    // Severity counts down so that the most severe row is on top. Severity 3 with probability 1
    // lands in row 0, column 0; severity 1 with probability 3 lands in row 2, column 2.
    for (int severity = 3; severity >= 1; --severity)
        for (int probability = 1; probability <= 3; ++probability) {
            QStringList names;
            // Risks with equal levels share a cell in their evidence order. A risk with severity 4
            // matches no cell and appears only in the list below.
            for (const boost::json::object &risk : risks)
                if (panel_json::_int(at(risk, "severity")) == severity
                    && panel_json::_int(at(risk, "probability")) == probability)
                    names.append(text(risk, "name"));
            grid->addWidget(
                new RiskCell(severity, probability, names), 3 - severity, probability - 1);
        }
    // Equal stretch lets the columns share spare width evenly, whatever the length of the names.
    for (int probability = 0; probability < 3; ++probability)
        grid->setColumnStretch(probability, 1);
    column->addLayout(grid);
    for (const boost::json::object &risk : risks) {
        column->addSpacing(4);
        column->addWidget(thesisLine(text(risk, "name") + QStringLiteral(" · ")
                + text(risk, "probability_label") + QStringLiteral(" probability · ")
                + text(risk, "severity_label") + QStringLiteral(" severity"),
            {13, 600}, &ink));
        if (const QString why = text(risk, "why"); !why.isEmpty())
            column->addWidget(thesisLine(why, {13}, &ink));
        const boost::json::value *warning = at(risk, "early_warning");
        // Ends this risk's entry here. Anything added further down the loop is skipped for risks
        // without an early warning object.
        if (!warning || !warning->is_object())
            continue;
        const boost::json::object &signal = warning->get_object();
        column->addWidget(thesisLine(text(signal, "label") + QStringLiteral(" · ")
                + thesisValue(at(signal, "value"), text(signal, "unit")),
            {13}, &ink));
        if (const QString band = text(signal, "band_note"); !band.isEmpty())
            column->addWidget(thesisLine(band, {12}, &ink));
        column->addWidget(thesisLine(QStringLiteral("As of ")
                + textOrNull(signal, "observed_at").value_or(QStringLiteral("unknown"))
                + QStringLiteral(" · ")
                + textOrNull(signal, "period").value_or(QStringLiteral("Period unavailable")),
            {12}, &ink));
    }
    // The heading depends on the rows, so an empty list leaves no bare heading behind.
    if (const std::vector<boost::json::object> unplaced = thesisRows(at(evidence, "unplaced"));
        !unplaced.empty()) {
        column->addSpacing(6);
        column->addWidget(
            new StyledText(QStringLiteral("Unplaced · unavailable readings"), {12, 600}, &ink));
        for (const boost::json::object &row : unplaced)
            column->addWidget(thesisLine(
                text(row, "name") + QStringLiteral(": ") + text(row, "reason"), {13}, &ink));
    }
    if (const boost::json::value *stored = at(evidence, "tldr_risk");
        stored && stored->is_object()) {
        column->addSpacing(6);
        column->addWidget(thesisLine(QStringLiteral("Stored TL;DR risk · Judgment · ")
                + textOrNull(stored->get_object(), "as_of")
                      .value_or(QStringLiteral("Date unavailable")),
            {12}, &muted));
        column->addWidget(thesisLine(text(stored->get_object(), "text"), {13}, &ink));
    }
}

} // namespace orvex

#include "moc_thesis_bodies.cpp"
