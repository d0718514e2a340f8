/*
 * Converts between stored checklist questions and the text-based drafts an editor works on, and
 * checks the result before it may be saved. Going to a draft turns numbers into text; going back
 * parses that text without reporting errors, so an unreadable threshold becomes NaN and unreadable
 * periods become 0. Validation runs on the converted questions and turns those values into
 * messages, so conversion has to come first. The snapshot is taken from the drafts themselves and
 * lets two editor states be compared as plain text.
 */
#include "app/checklists/checklist_draft.h"

#include "app/checklists/checklist_vocabulary.h"

#include <QRegularExpression>

#include <boost/json.hpp>

#include <cmath>
#include <limits>

namespace orvex {

namespace {

bool isOperatorKey(const QString &key)
{
    for (const auto &[operatorKey, label] : checklistOperators()) {
        if (operatorKey == key)
            return true;
    }
    return false;
}

// Whole numbers below 1e15 in size print without decimals or exponent, so 2.0 gives "2"; the bound
// also keeps the cast to qint64 in range. Others take the shortest form that reads back as the
// same double. NaN and infinity give an empty text, which parsedThreshold turns into NaN again.
QString thresholdText(double threshold)
{
    if (!std::isfinite(threshold))
        return {};
    if (threshold == std::trunc(threshold) && std::abs(threshold) < 1e15)
        return QString::number(static_cast<qint64>(threshold));
    return QString::number(threshold, 'g', QLocale::FloatingPointShortest);
}

// Text such as "abc" or "inf" yields NaN instead of an error; questionFailure later reports it as
// a missing numeric threshold.
double parsedThreshold(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : std::numeric_limits<double>::quiet_NaN();
}

// Counts Unicode code points, so a character stored as a surrogate pair counts once where size()
// would count two.
qsizetype codePoints(const QString &text)
{
    return text.toUcs4().size();
}

bool hasOnlyKnownPlaceholders(const QString &text)
{
    static const QRegularExpression group(QStringLiteral("\\{([^}]*)\\}"));
    for (auto it = group.globalMatch(text); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (name != u"TICKER" && name != u"COMPANY")
            return false;
    }
    // The pattern above matches closed groups only. A lone brace is caught here: "{TICKER" forms
    // no group, survives the removal and fails the text.
    QString rest = text;
    rest.remove(QStringLiteral("{TICKER}")).remove(QStringLiteral("{COMPANY}"));
    return !rest.contains(u'{') && !rest.contains(u'}');
}

// Returns the first broken rule, so the order of the checks decides which message is shown.
// `position` is 1-based because it appears in that message.
std::optional<QString> questionFailure(const ChecklistQuestion &question, qsizetype position)
{
    const QString n = QString::number(position);
    if (question.text.trimmed().isEmpty() || codePoints(question.text) > 4000)
        return QStringLiteral("Question %1 must contain 1 to 4,000 characters.").arg(n);
    if (codePoints(question.passStandard.qualitative) > 1000)
        return QStringLiteral("Pass standard %1 must contain at most 1,000 characters.").arg(n);
    if (!hasOnlyKnownPlaceholders(question.text))
        return QStringLiteral("Question %1 supports only {TICKER} and {COMPANY} placeholders.")
            .arg(n);
    const auto &clause = question.passStandard.clause;
    if (!clause)
        return std::nullopt;
    if (!std::isfinite(clause->threshold))
        return QStringLiteral("Question %1 needs a numeric threshold.").arg(n);
    const auto &window = clause->window;
    // Periods typed as something other than a whole number arrive as 0 and fail the lower bound.
    if (window && (window->periods < 1 || window->periods > 50 || window->unit != u"fy"))
        return QStringLiteral("Question %1 fiscal periods must be 1 to 50.").arg(n);
    return std::nullopt;
}

} // namespace

ChecklistQuestionDraft ChecklistQuestionDraft::fromQuestion(const ChecklistQuestion &question)
{
    ChecklistQuestionDraft draft;
    draft.kind = question.kind == u"judgment" ? QStringLiteral("judgment") : QStringLiteral("fact");
    draft.text = question.text;
    draft.passStandard = question.passStandard.qualitative;
    draft.humanPassOnly = question.humanPassOnly;
    draft.evidence = question.expectedEvidence;
    if (const auto &clause = question.passStandard.clause) {
        if (!clause->metric.isEmpty())
            draft.metric = clause->metric;
        // An operator outside the known set is replaced by "gt", so the draft holds a key that
        // checklistOperators() offers.
        draft.op = isOperatorKey(clause->op) ? clause->op : QStringLiteral("gt");
        draft.threshold = thresholdText(clause->threshold);
        // Only the period count is carried into the draft; toQuestion writes the unit as "fy".
        if (clause->window)
            draft.periods = QString::number(clause->window->periods);
    }
    return draft;
}

ChecklistQuestion ChecklistQuestionDraft::toQuestion(qint64 ordinal) const
{
    ChecklistQuestion question = ChecklistQuestion::empty(ordinal);
    question.kind = kind == u"judgment" ? QStringLiteral("judgment") : QStringLiteral("fact");
    question.text = text;
    question.passStandard.qualitative = passStandard;
    question.expectedEvidence = evidence;
    question.humanPassOnly = humanPassOnly;
    if (metric && !metric->isEmpty()) {
        ChecklistClause clause {*metric, op, parsedThreshold(threshold), std::nullopt};
        // Blank periods mean a rule without a window, while "3" gives a window of three "fy"
        // periods.
        if (const QString trimmed = periods.trimmed(); !trimmed.isEmpty())
            clause.window = ChecklistWindow {trimmed.toLongLong(), QStringLiteral("fy")};
        question.passStandard.clause = clause;
    }
    return question;
}

ChecklistQuestionDraft ChecklistQuestionDraft::withMetric(const QString &key) const
{
    ChecklistQuestionDraft draft = *this;
    if (key.isEmpty()) {
        draft.metric.reset();
        return draft;
    }
    // Defaults apply only when a rule is switched on. Changing from one metric to another keeps
    // the operator and threshold, so "lt" and "5" stay.
    if (!draft.metric) {
        draft.op = QStringLiteral("gt");
        if (draft.threshold.trimmed().isEmpty())
            draft.threshold = QStringLiteral("0");
    }
    draft.metric = key;
    return draft;
}

ChecklistQuestionDraft ChecklistQuestionDraft::withEvidence(const QString &tool, bool chosen) const
{
    ChecklistQuestionDraft draft = *this;
    // Choosing a tool twice leaves one entry, and a new one goes to the end.
    if (!chosen)
        draft.evidence.removeAll(tool);
    else if (!draft.evidence.contains(tool))
        draft.evidence.append(tool);
    return draft;
}

QList<ChecklistQuestion> checklistQuestionsFromDrafts(const QList<ChecklistQuestionDraft> &drafts)
{
    QList<ChecklistQuestion> questions;
    questions.reserve(drafts.size());
    // Ordinals come from the list position, so removing or swapping drafts leaves no gaps in the
    // numbering.
    for (qsizetype i = 0; i < drafts.size(); ++i)
        questions.append(drafts[i].toQuestion(i + 1));
    return questions;
}

QString checklistDraftSnapshot(const QString &title, const QList<ChecklistQuestionDraft> &drafts)
{
    // JSON quoting keeps neighbouring fields apart: "ab" followed by "" cannot be mistaken for "a"
    // followed by "b".
    const auto text = [](const QString &value) { return boost::json::value(value.toStdString()); };
    boost::json::array snapshot {text(title)};
    for (const ChecklistQuestionDraft &draft : drafts) {
        boost::json::value metric = nullptr;
        if (draft.metric)
            metric = text(*draft.metric);
        snapshot.push_back(boost::json::array {text(draft.kind), text(draft.text),
            text(draft.passStandard), draft.humanPassOnly, metric, text(draft.op),
            text(draft.threshold), text(draft.periods), text(draft.evidence.join(u','))});
    }
    return QString::fromStdString(boost::json::serialize(snapshot));
}

std::optional<QString> validateChecklistDraft(
    const QString &title, const QList<ChecklistQuestion> &questions)
{
    // The name is measured after trimming, so surrounding spaces do not count toward the 200. A
    // list without questions passes.
    const QString trimmedTitle = title.trimmed();
    if (trimmedTitle.isEmpty() || codePoints(trimmedTitle) > 200)
        return QStringLiteral("Give your list a name.");
    if (questions.size() > maxChecklistQuestions)
        return QStringLiteral("A list can contain up to 50 questions.");
    for (qsizetype i = 0; i < questions.size(); ++i) {
        if (auto failure = questionFailure(questions[i], i + 1))
            return failure;
    }
    return std::nullopt;
}

} // namespace orvex
