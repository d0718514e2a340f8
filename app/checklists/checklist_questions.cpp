/*
 * Maps checklist records to and from JSON. Parsing works from the outside in: a list reads its
 * document, which reads questions, their pass standards, clauses and windows. Unusable optional
 * parts are dropped while the record around them survives, and list elements that lack required
 * fields are skipped. A key that should hold a list but holds another non-null type makes
 * readRecords throw, which fails the whole answer.
 */
#include "app/checklists/checklist_questions.h"

#include "app/checklists/checklist_json.h"
#include "app/core/json_read.h"

#include <QHash>

#include <cmath>

namespace orvex {

using namespace checklist_json;

std::optional<ChecklistWindow> ChecklistWindow::tryParse(const boost::json::value *value)
{
    if (!value || !value->is_object())
        return std::nullopt;
    const Object &fields = value->get_object();
    const std::optional<qint64> periods = readPositive(field(fields, "periods"));
    // The second test matters for fractions: 0.5 is above 0 but is truncated to 0 periods.
    if (!periods || *periods <= 0)
        return std::nullopt;
    // A missing or blank unit reads as "fy"; another unit is kept as sent.
    return ChecklistWindow {
        *periods, readOptionalText(field(fields, "unit")).value_or(QStringLiteral("fy"))};
}

boost::json::object ChecklistWindow::toJson() const
{
    return {{"periods", periods}, {"unit", json::toStdString(unit)}};
}

// Metric, operator and a numeric threshold are required, and without one of them there is no
// clause. A bad window costs only the window. The operator is not compared with the known ones
// here; ChecklistQuestionDraft::fromQuestion does that.
std::optional<ChecklistClause> ChecklistClause::tryParse(const boost::json::value *value)
{
    if (!value || !value->is_object())
        return std::nullopt;
    const Object &fields = value->get_object();
    const std::optional<QString> metric = readOptionalText(field(fields, "metric"));
    const std::optional<QString> op = readOptionalText(field(fields, "op"));
    const Value *threshold = field(fields, "threshold");
    if (!metric || !op || !threshold || !threshold->is_number())
        return std::nullopt;
    return ChecklistClause {*metric, *op, threshold->to_number<double>(),
        ChecklistWindow::tryParse(field(fields, "window"))};
}

boost::json::object ChecklistClause::toJson() const
{
    boost::json::object out {{"metric", json::toStdString(metric)}, {"op", json::toStdString(op)},
        {"threshold", threshold}};
    // The key is left out when there is no window, unlike the clause of a pass standard, which is
    // written as null.
    if (window)
        out["window"] = window->toJson();
    return out;
}

// NaN never equals itself under ==, so a defaulted comparison would make a clause with an
// unreadable threshold differ from its own copy.
bool ChecklistClause::operator==(const ChecklistClause &other) const
{
    const bool sameThreshold
        = threshold == other.threshold || (std::isnan(threshold) && std::isnan(other.threshold));
    return metric == other.metric && op == other.op && sameThreshold && window == other.window;
}

size_t qHash(const ChecklistClause &clause, size_t seed)
{
    // Every NaN hashes alike, as they compare alike.
    const double threshold = std::isnan(clause.threshold) ? NAN : clause.threshold;
    // NaN is hashed as 0.0 plus a flag, so equal clauses hash alike while NaN and a real 0 still
    // feed different values in. A clause without a window contributes 0 periods and an empty unit.
    return qHashMulti(seed, clause.metric, clause.op, std::isnan(threshold) ? 0.0 : threshold,
        std::isnan(threshold), clause.window ? clause.window->periods : 0,
        clause.window ? clause.window->unit : QString());
}

ChecklistPassStandard ChecklistPassStandard::fromJson(const boost::json::object &object)
{
    return {
        readText(field(object, "qualitative")), ChecklistClause::tryParse(field(object, "clause"))};
}

boost::json::object ChecklistPassStandard::toJson() const
{
    boost::json::object out {{"qualitative", json::toStdString(qualitative)}};
    out["clause"] = clause ? boost::json::value(clause->toJson()) : boost::json::value(nullptr);
    return out;
}

// Sets just the ordinal and leaves the defaults, including an empty text that
// validateChecklistDraft refuses until it is filled in.
ChecklistQuestion ChecklistQuestion::empty(qint64 ordinal)
{
    ChecklistQuestion question;
    question.ordinal = ordinal;
    return question;
}

std::optional<ChecklistQuestion> ChecklistQuestion::tryParse(
    const boost::json::value &value, qint64 fallbackOrdinal)
{
    if (!value.is_object())
        return std::nullopt;
    const Object &fields = value.get_object();
    // A number given as the ordinal counts even when it is 0 or less: such a question is dropped.
    const Value *given = field(fields, "ordinal");
    // Clamping first keeps the cast within qint64, and -1 is low enough because anything not above
    // 0 is dropped below. So 2.7 becomes 2, while 0.5 becomes 0 and -5 becomes -1, and both drop
    // the question. An ordinal sent as a string, such as "3", uses the fallback.
    const qint64 ordinal = given && given->is_number() && std::isfinite(given->to_number<double>())
        ? qint64(std::trunc(std::clamp(given->to_number<double>(), -1.0, 9.0e18)))
        : fallbackOrdinal;
    const Value *questionText = field(fields, "text");
    // The text must be a string but may be empty; such a question is kept.
    if (ordinal <= 0 || !questionText || !questionText->is_string())
        return std::nullopt;
    const Value *kind = field(fields, "kind");
    ChecklistQuestion question;
    question.ordinal = ordinal;
    // Any kind other than "judgment" reads as "fact", so the field holds one of two values after
    // parsing.
    question.kind = kind && kind->is_string() && kind->get_string() == "judgment"
        ? QStringLiteral("judgment")
        : QStringLiteral("fact");
    question.text = readText(questionText);
    // A missing or wrongly typed standard is read as an empty object, giving no qualitative text
    // and no clause.
    question.passStandard
        = ChecklistPassStandard::fromJson(readObject(field(fields, "pass_standard")));
    question.expectedEvidence = readStrings(field(fields, "expected_evidence"));
    question.humanPassOnly = readFlag(field(fields, "human_pass_only"));
    return question;
}

boost::json::object ChecklistQuestion::toJson() const
{
    boost::json::array evidence;
    for (const QString &tool : expectedEvidence)
        evidence.emplace_back(json::toStdString(tool));
    return {{"ordinal", ordinal}, {"kind", json::toStdString(kind)},
        {"text", json::toStdString(text)}, {"pass_standard", passStandard.toJson()},
        {"expected_evidence", std::move(evidence)}, {"human_pass_only", humanPassOnly}};
}

ChecklistDocument ChecklistDocument::fromJson(const boost::json::object &object)
{
    ChecklistDocument document;
    document.title = readText(field(object, "title"));
    qint64 position = 0;
    document.questions = readRecords<ChecklistQuestion>(
        field(object, "questions"), [&position](const Value &element) {
            // The position advances for skipped elements too: if the second of three is
            // unreadable, a third without its own ordinal still gets 3. Ordinals may therefore
            // have gaps, which withNormalizedOrdinals() closes.
            return ChecklistQuestion::tryParse(element, ++position);
        });
    document.companyArchetype = readOptionalText(field(object, "company_archetype"));
    return document;
}

// An empty title or archetype is left out, but the questions key is written even for an empty
// list.
boost::json::object ChecklistDocument::toJson() const
{
    boost::json::object out;
    if (!title.isEmpty())
        out["title"] = json::toStdString(title);
    boost::json::array items;
    for (const ChecklistQuestion &question : questions)
        items.emplace_back(question.toJson());
    out["questions"] = std::move(items);
    if (companyArchetype && !companyArchetype->isEmpty())
        out["company_archetype"] = json::toStdString(*companyArchetype);
    return out;
}

// Works on a copy and overwrites the ordinals by position, so 2, 5, 9 become 1, 2, 3 and this
// document stays unchanged.
ChecklistDocument ChecklistDocument::withNormalizedOrdinals() const
{
    ChecklistDocument copy = *this;
    for (qsizetype index = 0; index < copy.questions.size(); ++index)
        copy.questions[index].ordinal = index + 1;
    return copy;
}

QList<ChecklistTemplate> ChecklistTemplate::listFrom(const boost::json::value *value)
{
    return readRecords<
        ChecklistTemplate>(value, [](const Value &element) -> std::optional<ChecklistTemplate> {
        if (!element.is_object())
            return std::nullopt;
        const Object &fields = element.get_object();
        // The version must be a positive number for the template to be accepted, though it is not
        // stored.
        if (!readOptionalText(field(fields, "id")) || !readOptionalText(field(fields, "title"))
            || !readPositive(field(fields, "version")))
            return std::nullopt;
        return ChecklistTemplate {readText(field(fields, "id")), readText(field(fields, "title"))};
    });
}

// Performs no checks of its own: missing fields become empty texts and an empty document.
// listFrom() adds the test for a usable id and title.
ChecklistList ChecklistList::fromJson(const boost::json::object &object)
{
    return {readText(field(object, "id")), readText(field(object, "title")),
        ChecklistDocument::fromJson(readObject(field(object, "document_json")))};
}

QList<ChecklistList> ChecklistList::listFrom(const boost::json::value *value)
{
    return readRecords<ChecklistList>(
        value, [](const Value &element) -> std::optional<ChecklistList> {
            if (!element.is_object())
                return std::nullopt;
            const Object &fields = element.get_object();
            if (!readOptionalText(field(fields, "id")) || !readOptionalText(field(fields, "title")))
                return std::nullopt;
            return ChecklistList::fromJson(fields);
        });
}

} // namespace orvex
