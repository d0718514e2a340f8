/*
 * Reads the executives section of a company from JSON into value objects that stay unchanged
 * behind getters. The section reader walks the list inside the payload, hands each object to the
 * executive reader and keeps those with a name. Several fields accept alternative keys, tried in
 * the order listed.
 */
#include "app/models/key_executives.h"

#include "app/models/reading_rules.h"

#include <utility>

namespace orvex {

namespace {

// The presence of "bio_markdown" settles the choice: once found, "bio" is no longer consulted.
std::optional<QString> bioMarkdownOf(const json::Object &object)
{
    if (json::find(object, "bio_markdown"))
        return json::text(object, "bio_markdown");
    const json::Value *bio = json::find(object, "bio");
    // A "bio" of another type is passed over without an error, though its presence still sets
    // `hasBio`.
    if (bio && bio->is_string())
        return json::toQString(bio->get_string());
    return std::nullopt;
}

} // namespace

KeyExecutive::KeyExecutive(Fields fields) : m(std::move(fields))
{
}

KeyExecutive KeyExecutive::fromJson(const json::Object &object)
{
    // The result is dropped; the call is made for its type check, which throws when the key holds
    // something other than text.
    json::text(object, "gender");
    return KeyExecutive({
        .name = firstText(object, {"name", "exec_name"}).value_or(QString()).trimmed(),
        .title = json::textOr(object, "title").trimmed(),
        .slug = firstText(object, {"slug", "exec_slug"}).value_or(QString()).trimmed(),
        .hasBio = json::isTrue(object, "has_bio") || json::find(object, "bio")
            || json::find(object, "bio_markdown"),
        .pay = firstNumber(object, {"pay", "compensation", "salary"}),
        .currency
        = firstText(object, {"currency_pay", "currency"}).value_or(QStringLiteral("USD")).toUpper(),
        .yearBorn = wholeNumber(json::find(object, "year_born")),
        .bioSummary = firstText(object, {"bio_summary", "summary"}),
        .bioMarkdown = bioMarkdownOf(object),
    });
}

std::optional<qint64> KeyExecutive::age(const QDate &today) const
{
    // Only calendar years are subtracted, so someone born in 1970 counts as 54 throughout 2024,
    // whether or not the birthday has passed.
    if (!m.yearBorn || *m.yearBorn <= 1900)
        return std::nullopt;
    return today.year() - *m.yearBorn;
}

KeyExecutivesData::KeyExecutivesData(Fields fields) : m(std::move(fields))
{
}

KeyExecutivesData KeyExecutivesData::fromJson(const json::Object &object)
{
    // Checked for type only, like "gender" above; neither value is stored.
    json::text(object, "symbol");
    json::text(object, "status");
    QList<KeyExecutive> executives;
    for (const json::Object *element : json::objects(payloadOf(object), "executives")) {
        KeyExecutive executive = KeyExecutive::fromJson(*element);
        // The name is already trimmed, so one made only of spaces is dropped too.
        if (!executive.name().isEmpty())
            executives.append(std::move(executive));
    }
    return KeyExecutivesData({
        .executives = std::move(executives),
        .asOf = firstText(object, {"source_timestamp", "as_of"}),
    });
}

} // namespace orvex
