/*
 * Reads a screen's funnel from JSON, finds the screen definition that belongs to a set of filters,
 * and words the funnel for display. ScreenFunnel::fromJson() fills the struct, and the text
 * functions read it without changing it. showsMatchChip() decides whether counts() ends with the
 * matches, and the accessible name is built from counts(), so the two agree. Filters are compared
 * after both sides pass through normalizedFilter().
 */
#include "app/panels/tables/screen_funnel.h"

#include "app/panels/tables/table_format.h"

#include <cmath>

namespace orvex {

using namespace panel_json;

namespace {

// A text such as " tech " becomes "TECH", while inside a list " tech " becomes "tech" and keeps
// its case, so list entries that differ in case do not match. Other values, nested objects among
// them, pass unchanged.
Value normalizedFilter(const Value &value)
{
    if (value.is_string())
        return Value(toQString(value.get_string()).trimmed().toUpper().toStdString());
    if (!value.is_array())
        return value;
    boost::json::array items;
    for (const Value &item : value.get_array())
        items.push_back(
            item.is_string() ? Value(toQString(item.get_string()).trimmed().toStdString()) : item);
    return items;
}

qint64 wholeNumber(const Object &json, std::string_view key)
{
    const Value *value = at(json, key);
    return value && value->is_number() ? _int(value) : 0;
}

// The fallback covers a missing key or a value that is not text; an empty text is kept as it is.
QString textOr(const Object &json, std::string_view key, const QString &fallback)
{
    const Value *value = at(json, key);
    return value && value->is_string() ? toQString(value->get_string()) : fallback;
}

} // namespace

ScreenFunnel ScreenFunnel::fromJson(const Object &json)
{
    ScreenFunnel funnel;
    const Object &universe = _json(at(json, "universe"));
    funnel.kind = textOr(json, "kind", QStringLiteral("Fact"));
    funnel.asOf = textOrNull(json, "as_of");
    funnel.universeLabel = text(universe, "label");
    funnel.universeCount = wholeNumber(universe, "count");
    funnel.universeWithFigures = wholeNumber(universe, "with_figures");
    // A step without a kind becomes "Fact" by itself and does not take over the kind of the
    // funnel.
    for (const Object *step : _jsonList(at(json, "steps")))
        funnel.steps.append({text(*step, "words"), textOr(*step, "kind", QStringLiteral("Fact")),
            wholeNumber(*step, "passing"), wholeNumber(*step, "cumulative")});
    funnel.matches = wholeNumber(json, "matches");
    funnel.notes = _strings(at(json, "notes"));
    return funnel;
}

// The test for steps comes first because last() needs a list that is not empty. Without steps
// there is no chip, even if the matches differ from the universe.
bool ScreenFunnel::showsMatchChip() const
{
    return !steps.isEmpty() && steps.last().cumulative != matches;
}

// A universe of 5000 with remainders 1200 and 300 and 280 matches gives 5000, 1200, 300, 280. With
// 300 matches the last number is left out.
QList<qint64> ScreenFunnel::counts() const
{
    QList<qint64> all {universeCount};
    for (const ScreenStep &step : steps)
        all.append(step.cumulative);
    if (showsMatchChip())
        all.append(matches);
    return all;
}

bool screenFiltersMatch(const Object &a, const Object &b)
{
    // Keys are unique within an object, so equal sizes plus finding each key of a in b proves that
    // the key sets are the same.
    if (a.size() != b.size())
        return false;
    for (const auto &entry : a) {
        const Value *other = b.if_contains(entry.key());
        if (!other || !jsonEquals(normalizedFilter(entry.value()), normalizedFilter(*other)))
            return false;
    }
    return true;
}

std::optional<PanelWidget> screenDefinitionFor(const PanelTabRef &tab, const Object &filters)
{
    if (!tab)
        return std::nullopt;
    for (const PanelWidget &widget : tab->document().widgets())
        if (widget.type() == u"screen_definition"
            && screenFiltersMatch(_json(at(widget.json(), "filters")), filters))
            return widget;
    return std::nullopt;
}

int screenStepPercent(qint64 cumulative, qint64 universe)
{
    // Guards the division, and also covers a count that was missing from the JSON and read as
    // zero.
    if (universe <= 0)
        return 0;
    const double p = double(cumulative) / double(universe) * 100;
    // 3 of 5000 is 0.06 percent and would round to 0, so it is raised to 1. 1250 of 5000 gives 25,
    // and a remainder larger than the universe is held at 100.
    if (cumulative > 0 && p < 1)
        return 1;
    return int(std::min(100.0, std::round(p)));
}

QString screenResultLine(const ScreenFunnel &funnel)
{
    if (funnel.matches <= 0)
        return QStringLiteral("No company passes every filter.");
    // The noun follows the universe and the verb follows the matches: "1 of 500 companies passes",
    // but "2 of 500 companies pass".
    return QStringLiteral("%1 of %2 %3 %4 every filter.")
        .arg(formatCount(double(funnel.matches)), formatCount(double(funnel.universeCount)),
            funnel.universeCount == 1 ? QStringLiteral("company") : QStringLiteral("companies"),
            funnel.matches == 1 ? QStringLiteral("passes") : QStringLiteral("pass"));
}

QString screenDefinitionHeader(const std::optional<ScreenFunnel> &funnel)
{
    if (!funnel)
        return {};
    // A missing date is shown as a dash here, whereas screenFunnelCaption() leaves that part out.
    return funnel->kind + QStringLiteral(" · as of ") + funnel->asOf.value_or(QStringLiteral("—"));
}

QString screenFunnelCaption(
    const ScreenFunnel &funnel, std::optional<qint64> shown, std::optional<qint64> total)
{
    QStringList parts {funnel.kind};
    if (funnel.asOf)
        parts.append(QStringLiteral("as of ") + *funnel.asOf);
    // Both counts must be known and differ; a full list needs no such remark.
    if (shown && total && *shown != *total)
        parts.append(QStringLiteral("showing %1 of %2")
                         .arg(formatCount(double(*shown)), formatCount(double(*total))));
    return parts.join(QStringLiteral(" · "));
}

QString screenFunnelAccessibleName(const ScreenFunnel &funnel)
{
    QStringList counts;
    for (const qint64 count : funnel.counts())
        counts.append(formatCount(double(count)));
    return QStringLiteral("Screen funnel: ") + counts.join(QStringLiteral(" to "));
}

QString screenKindTooltip(const QString &kind)
{
    if (kind == u"Estimate")
        return QStringLiteral("Estimate: a forecast or a modelled figure");
    if (kind == u"Judgment")
        return QStringLiteral("Judgment: a grade that carries opinion");
    // Any other kind, including one that is not known here, gets the text for a fact.
    return QStringLiteral("Fact: a reported figure");
}

} // namespace orvex
