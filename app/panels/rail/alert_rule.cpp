/*
 * Turns the raw inputs of the alert form into a checked JSON rule and wraps that rule in the
 * operation that creates the alert. Input that breaks a rule is reported by throwing
 * AlertFormatError with a text meant for the user. The remaining functions read evaluation results
 * tolerantly, treating absent or oddly typed values as empty or unknown, and print evidence as
 * indented JSON.
 */
#include "app/panels/rail/alert_rule.h"

#include "app/models/decimal_text.h"

#include <QRegularExpression>

#include <cmath>

namespace orvex {

// The text is held as UTF-8 in the base class, and message() converts it back, so signs such as
// the dash in "2–50" survive.
AlertFormatError::AlertFormatError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

QString AlertFormatError::message() const
{
    return QString::fromStdString(what());
}

// An unknown operator gives an empty string, which callers can test to fall back on the raw name.
QString alertOperatorSign(const QString &op)
{
    static const QHash<QString, QString> signs {{QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("lte"), QStringLiteral("≤")}, {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("gte"), QStringLiteral("≥")}, {QStringLiteral("eq"), QStringLiteral("=")},
        {QStringLiteral("ne"), QStringLiteral("≠")}};
    return signs.value(op);
}

// Drops characters from the end until the UTF-8 form fits. "ab≤" takes 5 bytes, as the sign needs
// three, so a limit of 4 leaves "ab". A limit of zero gives an empty string.
QString cutToUtf8Bytes(const QString &text, int bytes)
{
    QString cut = text;
    while (cut.toUtf8().size() > bytes && !cut.isEmpty()) {
        // A whole code point: both halves of a surrogate pair go together.
        const bool pair = cut.size() >= 2 && cut.back().isLowSurrogate()
            && cut.at(cut.size() - 2).isHighSurrogate();
        cut.chop(pair ? 2 : 1);
    }
    return cut;
}

boost::json::object singleComparisonAlert(const QString &op, const QString &valueText,
    const AlertMetric &metric, const QString &symbol, qint64 window)
{
    static const QRegularExpression symbolPattern(QStringLiteral("^[A-Z][A-Z0-9.-]{0,19}$"));
    // Outer blanks go first, then a single leading dollar sign: " $nvda " becomes NVDA, while
    // "$$NVDA" keeps one sign and fails the pattern.
    QString normalised = symbol.trimmed();
    if (normalised.startsWith(u'$'))
        normalised.remove(0, 1);
    normalised = normalised.toUpper();
    if (!symbolPattern.match(normalised).hasMatch())
        throw AlertFormatError(QStringLiteral("Enter a valid company symbol."));
    if (!metric.comparisons().contains(op))
        throw AlertFormatError(QStringLiteral("Choose a comparison supported by this metric."));
    boost::json::value value;
    if (metric.kind == u"number") {
        bool ok = false;
        const double number = valueText.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(number))
            throw AlertFormatError(QStringLiteral("Enter a finite numeric value."));
        value = number;
    } else if (metric.kind == u"boolean") {
        if (valueText != u"true" && valueText != u"false")
            throw AlertFormatError(QStringLiteral("Choose true or false."));
        value = valueText == u"true";
    } else if (metric.kind == u"text") {
        const QString text = valueText.trimmed();
        // Measured in UTF-8 bytes after trimming: 30 characters of three bytes each count as 90.
        if (text.toUtf8().size() > kAlertTextValueBytes)
            throw AlertFormatError(QStringLiteral("Enter text up to 80 bytes."));
        value = text.toStdString();
    } else
        throw AlertFormatError(QStringLiteral("This metric type is not supported."));
    // The window matters only for metrics that take one; for others any value passes, including
    // the -1 the composer sends for unreadable text, and it is left out of the rule.
    if (metric.window && (window < 2 || window > metric.maxWindow))
        throw AlertFormatError(QStringLiteral("Use 2–%1 trading sessions.").arg(metric.maxWindow));
    // Uses the value as typed: NVDA, a label Close, lt and 120 give "NVDA Close < 120". A long
    // name is shortened, not refused.
    const QString name = cutToUtf8Bytes(
        QStringList {normalised, metric.label, alertOperatorSign(op), valueText}.join(u' '),
        kAlertNameBytes);
    boost::json::object left {
        {"symbol", normalised.toStdString()}, {"metric", metric.id.toStdString()}};
    if (metric.window)
        left["window"] = window;
    // The composer's note describes two of these values in words, 1440 minutes as one day and no
    // initial notification as a baseline first, so change them together. Boost.JSON makes an
    // object of a braced list only if every element is a pair starting with a string.
    return {
        {"version", 1},
        {"name", name.toStdString()},
        {"next_action",
            QStringLiteral("Review %1 and the latest %2 evidence.")
                .arg(normalised, metric.label)
                .toStdString()},
        {"cooldown_minutes", 1440},
        {"notify_on_initial", false},
        {"condition",
            {{"kind", "compare"}, {"left", std::move(left)}, {"operator", op.toStdString()},
                {"value", std::move(value)}}},
    };
}

// Expects the shape built by singleComparisonAlert; at() and as_object() throw if a level is
// absent or of another type. The rule travels as serialized text, not as a nested object.
boost::json::object createAlertOperation(const boost::json::object &rule)
{
    const boost::json::value &symbol
        = rule.at("condition").as_object().at("left").as_object().at("symbol");
    return {{"op", "create_alert"}, {"kind", "data"}, {"symbols", boost::json::array {symbol}},
        {"rule_json", boost::json::serialize(rule)}};
}

// Returns a copy, so keep it in a named variable while pointers into it are in use.
boost::json::object alertMap(const boost::json::value *value)
{
    return value && value->is_object() ? value->get_object() : boost::json::object();
}

QString alertMatchLabel(const boost::json::value *value)
{
    if (value && value->is_bool())
        return value->get_bool() ? QStringLiteral("Matches") : QStringLiteral("Not matched");
    return QStringLiteral("Waiting for data");
}

namespace {

// Writes two spaces per level: for {"a":[1,2.5]} the key stands at two, the numbers at four and
// the closing bracket at two again. Empty objects and arrays skip both branches and come out as {}
// and [].
void writeIndented(std::string &out, const boost::json::value &item, int depth)
{
    const auto newLine = [&out](int level) {
        out += '\n';
        out.append(std::size_t(level) * 2, ' ');
    };
    if (const auto *object = item.if_object(); object && !object->empty()) {
        out += '{';
        bool first = true;
        for (const auto &entry : *object) {
            out += first ? "" : ",";
            first = false;
            newLine(depth + 1);
            // The key goes through the serializer to get its quotes and escapes.
            out += boost::json::serialize(boost::json::string(entry.key()));
            out += ": ";
            writeIndented(out, entry.value(), depth + 1);
        }
        newLine(depth);
        out += '}';
        return;
    }
    if (const auto *array = item.if_array(); array && !array->empty()) {
        out += '[';
        bool first = true;
        for (const boost::json::value &element : *array) {
            out += first ? "" : ",";
            first = false;
            newLine(depth + 1);
            writeIndented(out, element, depth + 1);
        }
        newLine(depth);
        out += ']';
        return;
    }
    // Numbers as JSON texts write them (Boost writes 5.5 as 5.5E0).
    if (item.is_double()) {
        ShortestNumberBuffer buffer;
        out += shortestNumberText(item.get_double(), buffer);
        return;
    }
    out += boost::json::serialize(item);
}

} // namespace

// The result has no trailing line break, and empty evidence gives {}.
QString indentedAlertEvidence(const boost::json::object &evidence)
{
    std::string out;
    writeIndented(out, evidence, 0);
    return QString::fromStdString(out);
}

} // namespace orvex
