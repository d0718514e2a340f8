/*
 * Replaces figure placeholders in narrative text with values found in the JSON payload. The text
 * is cut into literal and figure parts; each placeholder's pointer is walked through the payload
 * and the object it reaches is formatted as a figure. A failed lookup becomes an unavailable
 * figure in the same position, so the sentence around it survives. The last function joins the
 * parts into Markdown for callers that need one string.
 */
#include "app/research/report/orvex_research_dossier_narrative.h"

#include "app/research/report/orvex_research_dossier_numbers.h"

#include <QRegularExpression>

namespace orvex {
namespace {

// A token of a pointer with "~1" and "~0" unescaped; nothing for any other "~" sequence.
std::optional<std::string> dossierPointerToken(std::string_view raw)
{
    std::string token;
    token.reserve(raw.size());
    for (std::size_t at = 0; at < raw.size(); ++at) {
        if (raw[at] != '~') {
            token += raw[at];
            continue;
        }
        // A "~" at the end or before another character makes the whole token invalid, not just
        // that character.
        if (at + 1 == raw.size() || (raw[at + 1] != '0' && raw[at + 1] != '1'))
            return std::nullopt;
        // Consuming both characters in one pass keeps unescaped output from being read again:
        // "a~1b" becomes "a/b", and "~01" becomes "~1", not "/".
        token += raw[++at] == '1' ? '/' : '~';
    }
    return token;
}

std::optional<std::size_t> dossierArrayIndex(std::string_view token, std::size_t size)
{
    // Indices are canonical decimals, so "0" passes and "01" doesn't. The limit of 18 digits keeps
    // the sum below from overflowing a 64-bit size.
    if (token.empty() || token.size() > 18 || (token.size() > 1 && token.front() == '0'))
        return std::nullopt;
    std::size_t index = 0;
    for (const char c : token) {
        if (c < '0' || c > '9')
            return std::nullopt;
        index = index * 10 + std::size_t(c - '0');
    }
    // For an array of 3, "2" is accepted and "3" is not, so the caller can index without another
    // check.
    if (index >= size)
        return std::nullopt;
    return index;
}

OrvexResearchNarrativePart dossierFigure(
    QString text, std::optional<QString> detail, bool available)
{
    return {std::move(text), std::move(detail), true, available};
}

OrvexResearchNarrativePart dossierResolveFigure(QStringView pointer, const json::Object &payload)
{
    const json::Value *target = lookupOrvexResearchJsonPointer(payload, pointer);
    // A pointer may name a claim instead of its figure. An object without its own "value" is then
    // swapped for its "numeric" object, one level deep.
    if (target != nullptr && target->is_object() && !target->get_object().contains("value")) {
        const auto *numeric = target->get_object().if_contains("numeric");
        if (numeric != nullptr && numeric->is_object())
            target = numeric;
    }
    // Both keys have to exist before the object counts as a figure. A bare number or a text at the
    // pointer is therefore reported as unavailable.
    if (target == nullptr || !target->is_object() || !target->get_object().contains("value")
        || !target->get_object().contains("unit"))
        return dossierFigure(QStringLiteral("figure unavailable"), std::nullopt, false);
    const auto &object = target->get_object();
    const auto value = json::stringAt(object, "value");
    // An empty value is as missing as an absent one; it must not read as an amount of zero.
    if (!value || value->trimmed().isEmpty()) {
        auto reason = json::stringAt(object, "missing_reason");
        if (reason && reason->isEmpty())
            reason.reset();
        return dossierFigure(QStringLiteral("not available"), std::move(reason), false);
    }
    const QString basis = json::stringAt(object, "basis").value_or(QString());
    const QString period = json::stringAt(object, "period").value_or(QString());
    QString text = formatOrvexResearchNumericValue(*value,
        json::stringAt(object, "unit").value_or(QString()), json::stringAt(object, "currency"),
        basis);
    std::optional<QString> detail;
    // When one of the two is empty, joining them yields the other without a stray comma. Basis
    // "reported" and period "Q2" give "reported, Q2".
    if (!basis.isEmpty() || !period.isEmpty())
        detail = basis.isEmpty() || period.isEmpty() ? basis + period
                                                     : basis + QStringLiteral(", ") + period;
    return dossierFigure(std::move(text), std::move(detail), true);
}

} // namespace

const json::Value *lookupOrvexResearchJsonPointer(const json::Object &root, QStringView pointer)
{
    // An empty pointer, which would name the whole document in JSON Pointer, is refused as well.
    if (!pointer.startsWith(u'/'))
        return nullptr;
    // The views taken in the loop point into this string, so it must outlive them.
    const std::string utf8 = pointer.mid(1).toUtf8().toStdString();
    const json::Object *object = &root;
    const json::Array *array = nullptr;
    const json::Value *current = nullptr;
    std::size_t start = 0;
    while (true) {
        // With no further slash, find returns npos and the minimum turns it into the end of the
        // text. Splitting happens before unescaping, so an escaped slash stays inside its token.
        const std::size_t end = std::min(utf8.find('/', start), utf8.size());
        const auto token = dossierPointerToken(std::string_view(utf8).substr(start, end - start));
        if (!token)
            return nullptr;
        if (object != nullptr) {
            current = object->if_contains(*token);
        } else if (array != nullptr) {
            const auto index = dossierArrayIndex(*token, array->size());
            current = index ? &(*array)[*index] : nullptr;
        } else {
            current = nullptr;
        }
        if (current == nullptr)
            return nullptr;
        if (end == utf8.size())
            return current;
        // For "/claims/0/statement" the walk goes from object to array to object and returns the
        // text. A scalar leaves both pointers null, so a token after it finds nothing.
        object = current->if_object();
        array = current->if_array();
        start = end + 1;
    }
}

QList<OrvexResearchNarrativePart> resolveOrvexResearchNarrative(
    const QString &text, const json::Object &payload)
{
    // A pointer has at most 200 characters after its first slash and contains no braces. A
    // placeholder outside these limits stays in the text as written.
    static const QRegularExpression figurePattern(
        QStringLiteral(R"(\{\{number:(/[^{}]{0,200})\}\})"));
    QList<OrvexResearchNarrativePart> parts;
    if (!text.contains(u"{{number:")) {
        parts.append({text});
        return parts;
    }
    // `literalStart` marks the end of the last placeholder. In "Up {{number:/a}} now" the literal
    // 0 to 3 is stored, then the figure, then the mark moves to 16 and " now" follows as the tail.
    qsizetype literalStart = 0;
    auto matches = figurePattern.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        if (match.capturedStart() > literalStart)
            parts.append({text.mid(literalStart, match.capturedStart() - literalStart)});
        parts.append(dossierResolveFigure(match.capturedView(1), payload));
        literalStart = match.capturedEnd();
    }
    if (literalStart < text.size() || parts.isEmpty())
        parts.append({text.mid(literalStart)});
    return parts;
}

QString resolveOrvexResearchNarrativeText(const QString &text, const json::Object &payload)
{
    QString markdown;
    markdown.reserve(text.size());
    // Available figures are bold and lose their basis and period here. Unavailable ones go in
    // brackets with the reason, as in "[not available: not reported]".
    for (const auto &part : resolveOrvexResearchNarrative(text, payload)) {
        if (!part.figure)
            markdown += part.text;
        else if (part.available)
            markdown += QStringLiteral("**") + part.text + QStringLiteral("**");
        else
            markdown += u'[' + part.text
                + (part.detail ? QStringLiteral(": ") + *part.detail : QString()) + u']';
    }
    return markdown;
}

} // namespace orvex
