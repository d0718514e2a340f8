/*
 * Lists the values of a JSON snapshot as display rows and finds a value again from a row's
 * pointer. The walk goes down through filled objects and arrays, builds an escaped pointer on the
 * way and hands each leaf to orvexResearchSnapshotValueRow(). Limits on rows, depth and text
 * length bound what is shown, but the lookup works on the snapshot itself and still returns the
 * full value.
 */
#include "app/research/evidence/orvex_research_evidence_snapshot.h"

#include "app/research/report/orvex_research_dossier_narrative.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace orvex {

namespace {

constexpr qsizetype kSnapshotTextLimit = 600;

// Carries one result through the recursion. Once the row limit is reached the walk goes on, only
// counting, so `omitted` is the number of rows that were left out: 250 leaves give 200 rows and 50
// omitted.
struct SnapshotWalk {
    OrvexResearchSnapshotRows result;

    void add(const QString &pointer, const json::Value &value)
    {
        if (result.rows.size() < kOrvexResearchSnapshotRowLimit)
            result.rows.append(orvexResearchSnapshotValueRow(pointer, value));
        else
            ++result.omitted;
    }

    void nestedMarker(const QString &pointer)
    {
        if (result.rows.size() < kOrvexResearchSnapshotRowLimit)
            result.rows.append({pointer, OrvexResearchSnapshotKind::text,
                QStringLiteral("Nested content not expanded"), true});
        else
            ++result.omitted;
    }

    void walkEntries(const json::Object &object, const QString &pointer, int depth)
    {
        for (const auto &entry : object)
            walk(entry.value(),
                pointer + u'/' + escapeOrvexResearchPointerToken(json::toQString(entry.key())),
                depth + 1);
    }

    // Top-level entries have depth 1. At depth 12 a plain value still gets its row, but a filled
    // container becomes one marker row and its content is neither listed nor counted. Empty
    // containers count as leaves, since they would otherwise vanish from the list.
    void walk(const json::Value &value, const QString &pointer, int depth)
    {
        const bool container = (value.is_object() && !value.get_object().empty())
            || (value.is_array() && !value.get_array().empty());
        if (!container) {
            add(pointer, value);
            return;
        }
        if (depth >= kOrvexResearchSnapshotDepthLimit) {
            nestedMarker(pointer);
            return;
        }
        if (value.is_object()) {
            walkEntries(value.get_object(), pointer, depth);
            return;
        }
        const json::Array &array = value.get_array();
        for (std::size_t index = 0; index < array.size(); ++index)
            walk(array[index], pointer + u'/' + QString::number(index), depth + 1);
    }
};

QString snapshotNumberText(double number)
{
    if (!std::isfinite(number))
        return QStringLiteral("Not a finite number");
    // Uses the fewest digits that read back as the same double, so 0.1 shows as 0.1 and not with
    // rounding noise.
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

} // namespace

OrvexResearchSnapshotRows flattenOrvexResearchSnapshot(const json::Object &snapshot)
{
    SnapshotWalk walk;
    // Without this case an empty snapshot would give no rows; it gives one "Empty object" row with
    // the empty pointer.
    if (snapshot.empty())
        walk.add(QString(), json::Value(json::Object()));
    else
        walk.walkEntries(snapshot, QString(), 0);
    return std::move(walk.result);
}

// Containers are named as empty without looking inside, so callers must pass only empty ones, as
// walk() does.
OrvexResearchSnapshotRow orvexResearchSnapshotValueRow(
    const QString &pointer, const json::Value &value)
{
    using Kind = OrvexResearchSnapshotKind;
    switch (value.kind()) {
    case boost::json::kind::null:
        return {pointer, Kind::nullValue, QStringLiteral("Not provided (null)"), false};
    case boost::json::kind::string: {
        QString text = json::toQString(value.get_string());
        // UTF-16 length is never below the number of code points, so short texts skip the
        // conversion. Longer ones are counted properly: 350 characters outside the basic plane
        // take 700 units but are shown whole. Cutting by code point also cannot split a surrogate
        // pair.
        if (text.size() <= kSnapshotTextLimit)
            return {pointer, Kind::text, std::move(text), false};
        const QList<uint> codePoints = text.toUcs4();
        if (codePoints.size() <= kSnapshotTextLimit)
            return {pointer, Kind::text, std::move(text), false};
        return {pointer, Kind::text,
            QString::fromUcs4(
                reinterpret_cast<const char32_t *>(codePoints.constData()), kSnapshotTextLimit),
            true};
    }
    case boost::json::kind::int64:
        return {pointer, Kind::number, QString::number(value.get_int64()), false};
    case boost::json::kind::uint64:
        return {pointer, Kind::number, QString::number(value.get_uint64()), false};
    case boost::json::kind::double_:
        return {pointer, Kind::number, snapshotNumberText(value.get_double()), false};
    case boost::json::kind::bool_:
        return {pointer, Kind::boolean,
            value.get_bool() ? QStringLiteral("true") : QStringLiteral("false"), false};
    case boost::json::kind::array:
        return {pointer, Kind::empty, QStringLiteral("Empty list"), false};
    case boost::json::kind::object:
        break;
    }
    return {pointer, Kind::empty, QStringLiteral("Empty object"), false};
}

QString escapeOrvexResearchPointerToken(QStringView key)
{
    QString token = key.toString();
    // In the other order "a/b" would first become "a~1b" and then "a~01b", which names the key
    // "a~1b" instead.
    token.replace(u'~', QStringLiteral("~0"));
    token.replace(u'/', QStringLiteral("~1"));
    return token;
}

std::optional<json::Value> lookupOrvexResearchPointer(
    const json::Object &snapshot, const QString &pointer)
{
    // Accepts "/a~1b" and "/" (an empty key), refuses "a" for its missing slash and "/a~2" for its
    // unknown escape.
    static const QRegularExpression wellFormed(QStringLiteral("^(?:/(?:[^/~]|~[01])*)*$"));
    if (pointer.isEmpty())
        return json::Value(snapshot);
    if (!wellFormed.match(pointer).hasMatch())
        return std::nullopt;
    const json::Value *found = lookupOrvexResearchJsonPointer(snapshot, pointer);
    if (found == nullptr)
        return std::nullopt;
    return *found;
}

} // namespace orvex
