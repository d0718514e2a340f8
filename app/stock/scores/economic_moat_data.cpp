/*
 * Turns the server's JSON answer into typed moat data and answers questions about it. Text fields
 * of the wrong type count as absent and get a default or stay empty. Status and rating are
 * lower-cased while parsing, and later comparisons rely on that. isPending() and sameContent()
 * steer the controller's polling and signals, while orderedPillars() gives the card its table
 * order.
 */
#include "app/stock/scores/economic_moat_data.h"

#include "app/core/json_read.h"
#include "app/stock/scores/orvexval_format.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace orvex {

namespace {

// Texts of the answer; any other type counts as absent.
std::optional<QString> textOf(const json::Value *value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return json::toQString(value->get_string());
}

std::optional<QString> textOf(const json::Object &object, std::string_view key)
{
    return textOf(json::find(object, key));
}

QString trimmedOr(const json::Object &object, std::string_view key, const QString &fallback)
{
    // The fallback stands in only for a missing or non-text value. A blank text is returned empty:
    // spaces under "spread_display" give an empty string, not the dash.
    const auto text = textOf(object, key);
    return text ? text->trimmed() : fallback;
}

QStringList textList(const json::Value *value)
{
    QStringList texts;
    if (!value)
        return texts;
    // A lone string counts as a list of one. In an array, numbers and booleans become text while
    // blank texts and other types are dropped, so ["a", 5, true, null, " "] gives "a", "5" and
    // "true".
    if (value->is_string()) {
        const QString single = json::toQString(value->get_string()).trimmed();
        if (!single.isEmpty())
            texts.append(single);
        return texts;
    }
    if (!value->is_array())
        return texts;
    for (const json::Value &item : value->get_array()) {
        QString text;
        if (item.is_string())
            text = json::toQString(item.get_string());
        else if (item.is_number() || item.is_bool())
            text = json::toQString(boost::json::serialize(item));
        text = text.trimmed();
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts;
}

// Sets the display order and decides which keys orderedPillars() treats as known. defaultLabel()
// has its own table of the same keys, so a new pillar belongs in both.
constexpr std::array kPillarOrder {
    "network_effects", "switching_costs", "cost_scale", "intangibles_permits", "efficient_scale"};

} // namespace

QString MoatPillar::defaultLabel(const QString &key)
{
    static const QHash<QString, QString> known {
        {QStringLiteral("network_effects"), QStringLiteral("Network Effects")},
        {QStringLiteral("switching_costs"), QStringLiteral("Switching Costs")},
        {QStringLiteral("cost_scale"), QStringLiteral("Cost & Scale Advantages")},
        {QStringLiteral("intangibles_permits"), QStringLiteral("Intangibles & Permits")},
        {QStringLiteral("efficient_scale"), QStringLiteral("Efficient Scale & Oligopoly")}};
    if (const auto found = known.constFind(key); found != known.cend())
        return *found;
    // Builds a label for an unknown key: "brand_power" becomes "Brand Power". Skipping empty
    // parts, as in "brand__power", guarantees that word[0] below exists.
    QStringList words = QString(key)
                            .replace(QLatin1Char('_'), QLatin1Char(' '))
                            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString &word : words)
        word[0] = word[0].toUpper();
    return words.join(QLatin1Char(' '));
}

MoatPillar MoatPillar::fromJson(const QString &key, const json::Object &json)
{
    MoatPillar pillar;
    pillar.key = key;
    pillar.label = trimmedOr(json, "label", {});
    // A blank label gets the default too, unlike the status below, where only a missing or
    // non-text one becomes "moderate".
    if (pillar.label.isEmpty())
        pillar.label = defaultLabel(key);
    pillar.status = trimmedOr(json, "status", QStringLiteral("moderate")).toLower();
    pillar.score = json::number(json::find(json, "score"));
    pillar.summary = trimmedOr(json, "summary", {});
    pillar.evidenceQuote = textOf(json, "evidence_quote");
    return pillar;
}

EconomicMoatData EconomicMoatData::fromJson(const json::Object &answer)
{
    const json::Object &payload
        = json::objectAt(answer, "data") ? *json::objectAt(answer, "data") : answer;
    // Looks in the payload first, then in the object around it: {"status": "Pending", "data":
    // {"symbol": " abc "}} gives the status "pending" and the symbol "ABC". Without a data object
    // both lookups search the same object.
    const auto fallback = [&](std::string_view key) -> const json::Value * {
        if (const json::Value *value = json::find(payload, key))
            return value;
        return json::find(answer, key);
    };
    EconomicMoatData data;
    data.symbol = textOf(fallback("symbol")).value_or(QString()).trimmed().toUpper();
    // A missing status counts as completed, which isPending() doesn't list, so it starts no
    // polling by itself.
    data.status = textOf(fallback("status")).value_or(QStringLiteral("completed")).toLower();
    const json::Value *ensure = fallback("can_ensure");
    // Only a JSON true counts; the text "true" or the number 1 does not.
    data.canEnsure = ensure && ensure->is_bool() && ensure->get_bool();
    data.moatRating = textOf(payload, "moat_rating").value_or(QStringLiteral("none")).toLower();
    // Without a label one is made from the rating. Any rating other than wide or narrow, an
    // unknown word included, gets the no-moat text.
    if (const auto label = textOf(payload, "moat_rating_label"))
        data.moatRatingLabel = label->trimmed();
    else
        data.moatRatingLabel = data.moatRating == QLatin1String("wide")
            ? QStringLiteral("Wide Economic Moat")
            : data.moatRating == QLatin1String("narrow") ? QStringLiteral("Narrow Economic Moat")
                                                         : QStringLiteral("No Economic Moat");
    data.moatScore = json::number(json::find(payload, "moat_score"));
    data.moatTrajectory = trimmedOr(payload, "moat_trajectory", QStringLiteral("stable")).toLower();
    data.spreadPct = json::number(json::find(payload, "spread_pct"));
    data.spreadDisplay = trimmedOr(payload, "spread_display", QStringLiteral("—"));
    data.roic5yDisplay = trimmedOr(payload, "roic_5y_display", QStringLiteral("—"));
    data.waccDisplay = trimmedOr(payload, "wacc_display", QStringLiteral("—"));
    const json::Value *sources = json::find(payload, "primary_sources");
    // A lone string is ignored here, while the threats below accept one through textList().
    if (sources && sources->is_array())
        data.primarySources = textList(sources);
    data.thesisProse = trimmedOr(payload, "thesis_prose", {});
    if (const auto verdict = textOf(payload, "pricing_power_verdict"))
        data.pricingPowerVerdict = verdict->trimmed();
    if (const json::Object *pillars = json::objectAt(payload, "pillars")) {
        for (const auto &entry : *pillars) {
            if (!entry.value().is_object())
                continue;
            const QString key = json::toQString(entry.key()).trimmed();
            data.pillars.set(key, MoatPillar::fromJson(key, entry.value().get_object()));
        }
    }
    data.threatVectors = textList(json::find(payload, "threat_vectors"));
    data.screeningStatus = textOf(payload, "screening_status");
    return data;
}

bool EconomicMoatData::isPending() const
{
    static const QStringList pending {QStringLiteral("pending"), QStringLiteral("requested"),
        QStringLiteral("running"), QStringLiteral("queued"), QStringLiteral("generating"),
        QStringLiteral("stale_refreshing")};
    return pending.contains(status);
}

bool EconomicMoatData::sameContent(const EconomicMoatData &other) const
{
    // Covers each field that fromJson() fills. A field added there belongs here too, or a poll
    // that changes nothing else raises no changed() and the new value is not stored.
    return symbol == other.symbol && status == other.status && canEnsure == other.canEnsure
        && moatRating == other.moatRating && moatRatingLabel == other.moatRatingLabel
        && moatScore == other.moatScore && moatTrajectory == other.moatTrajectory
        && spreadPct == other.spreadPct && spreadDisplay == other.spreadDisplay
        && roic5yDisplay == other.roic5yDisplay && waccDisplay == other.waccDisplay
        && thesisProse == other.thesisProse && pricingPowerVerdict == other.pricingPowerVerdict
        && screeningStatus == other.screeningStatus && primarySources == other.primarySources
        && threatVectors == other.threatVectors && pillars.entries() == other.pillars.entries();
}

QList<MoatPillar> EconomicMoatData::orderedPillars() const
{
    QList<MoatPillar> ordered;
    // Known keys come first in list order, and missing ones are skipped; the rest follow in the
    // container's order. So efficient_scale, brand and network_effects come out as
    // network_effects, efficient_scale, brand.
    for (const char *key : kPillarOrder) {
        if (const MoatPillar *pillar = pillars.find(QLatin1String(key)))
            ordered.append(*pillar);
    }
    for (const auto &[key, pillar] : pillars) {
        // Converting the key to std::string makes this a comparison of text; two char pointers
        // would be compared by address.
        if (std::find(kPillarOrder.cbegin(), kPillarOrder.cend(), key.toStdString())
            == kPillarOrder.cend())
            ordered.append(pillar);
    }
    return ordered;
}

} // namespace orvex
