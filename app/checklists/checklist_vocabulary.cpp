/*
 * Keeps the fixed words of the checklist feature: the codes for evidence kinds, grades and
 * verdicts, the options for operators, metrics and tools, and the sentences for reason codes. Each
 * table is a function-local static, built once on first use and handed out by const reference, so
 * callers may keep the reference while the program runs. The two label functions turn a code into
 * display text and fall back to the code itself, reshaped or not, when they do not know it.
 */
#include "app/checklists/checklist_vocabulary.h"

#include <QHash>

namespace orvex {

const QStringList &checklistCellKinds()
{
    // These codes are capitalised, unlike the grades and verdicts, and contains() is
    // case-sensitive: "fact" would not be found. "Fact" is also the default kind of a
    // ChecklistCell.
    static const QStringList kinds {
        QStringLiteral("Fact"), QStringLiteral("Estimate"), QStringLiteral("Judgment")};
    return kinds;
}

const QStringList &checklistGrades()
{
    // Listed from weakest to strongest. "no_evidence" is also the default grade of a
    // ChecklistItem, so the two must change together.
    static const QStringList grades {QStringLiteral("no_evidence"), QStringLiteral("some_evidence"),
        QStringLiteral("strong_evidence"), QStringLiteral("verified_truth")};
    return grades;
}

const QStringList &checklistVerdicts()
{
    // "unknown" comes first and is the default verdict of a ChecklistItem, so an unanswered
    // question already holds a listed value.
    static const QStringList verdicts {QStringLiteral("unknown"), QStringLiteral("pass"),
        QStringLiteral("fail"), QStringLiteral("mixed")};
    return verdicts;
}

// Only listed grades are reshaped: "verified_truth" becomes "verified truth", while an unlisted
// "top_tier" comes back unchanged.
QString checklistGradeLabel(const QString &grade)
{
    if (!checklistGrades().contains(grade))
        return grade;
    // replace() edits in place, so it works on a copy of the const argument.
    return QString(grade).replace(u'_', u' ');
}

const ChecklistChoices &checklistOperators()
{
    // Each entry pairs a code with its display text. The codes differ in whether the bound itself
    // counts: at exactly 5, "gte" 5 holds and "gt" 5 does not.
    static const ChecklistChoices operators {
        {QStringLiteral("gt"), QStringLiteral("Greater than")},
        {QStringLiteral("gte"), QStringLiteral("At least")},
        {QStringLiteral("lt"), QStringLiteral("Less than")},
        {QStringLiteral("lte"), QStringLiteral("At most")},
        {QStringLiteral("eq"), QStringLiteral("Equal to")},
    };
    return operators;
}

const ChecklistChoices &checklistMetrics()
{
    // Labels tell how a value is to be read where the key does not. The two "_vs_" metrics are
    // differences, so 0 means both sides are equal, whereas a label with a slash is a quotient,
    // where equal sides give 1. The second owner earnings entry also admits a free cash flow
    // proxy, which the "fcf_proxy_positive" reason below explains.
    static const ChecklistChoices metrics {
        {QStringLiteral("economic_moat_presence"),
            QStringLiteral("Economic moat present (1 = yes, 0 = no)")},
        {QStringLiteral("roic_vs_wacc"), QStringLiteral("ROIC minus cost of capital")},
        {QStringLiteral("owner_earnings_positive"), QStringLiteral("Owner earnings")},
        {QStringLiteral("owner_earnings_or_fcf_positive"),
            QStringLiteral("Owner earnings or conservative annual FCF proxy")},
        {QStringLiteral("interest_coverage"), QStringLiteral("Interest coverage")},
        {QStringLiteral("net_debt_to_ebitda"), QStringLiteral("Net debt / EBITDA")},
        {QStringLiteral("fcf_dividend_coverage"), QStringLiteral("Free cash flow / dividends")},
        {QStringLiteral("diluted_share_cagr"), QStringLiteral("Diluted share growth")},
        {QStringLiteral("quality_hard_gate"), QStringLiteral("Quality hard gate")},
        {QStringLiteral("fcf_yield_vs_cost_of_equity"),
            QStringLiteral("FCF yield minus cost of equity")},
    };
    return metrics;
}

const ChecklistChoices &checklistEvidenceTools()
{
    // The first string is the tool's identifier and must stay exact; only the second is wording
    // that can be changed freely.
    static const ChecklistChoices tools {
        {QStringLiteral("get_economic_moat"), QStringLiteral("Economic moat")},
        {QStringLiteral("get_company_profile"), QStringLiteral("Company profile")},
        {QStringLiteral("get_stock_tldr"), QStringLiteral("Company summary")},
        {QStringLiteral("get_orvex_quality_grade"), QStringLiteral("OrvexQuality")},
        {QStringLiteral("get_financial_ratios"), QStringLiteral("Financial ratios")},
        {QStringLiteral("get_historical_financials"), QStringLiteral("Financial history")},
        {QStringLiteral("get_owner_earnings"), QStringLiteral("Owner earnings")},
        {QStringLiteral("get_weighted_cost_of_capital"), QStringLiteral("Cost of capital")},
        {QStringLiteral("get_dividends"), QStringLiteral("Dividends")},
        {QStringLiteral("get_cash_flow_statements"), QStringLiteral("Cash flow statements")},
        {QStringLiteral("search_web"), QStringLiteral("Web sources")},
    };
    return tools;
}

// Unlike checklistGradeLabel(), this reshapes codes it does not know: "stale_data" would read
// "stale data", so a new code still shows as words.
QString checklistReasonLabel(const QString &code)
{
    // Codes are looked up exactly. "no_evidence" is a grade as well, but here it explains a
    // missing verdict. "model_verdict" and "model_proposal" share one sentence, so an edit to
    // either belongs in both.
    static const QHash<QString, QString> sentences {
        {QStringLiteral("no_cells"),
            QStringLiteral("No usable evidence was saved for this answer.")},
        {QStringLiteral("no_evidence"),
            QStringLiteral("There is not enough saved evidence to propose a verdict.")},
        {QStringLiteral("orvextolvin_fact"),
            QStringLiteral("Stored OrvexTolvin facts support this answer.")},
        {QStringLiteral("primary_citation"), QStringLiteral("The answer cites a primary source.")},
        {QStringLiteral("two_domains"),
            QStringLiteral("The answer cites two independent source domains.")},
        {QStringLiteral("web_or_estimate"),
            QStringLiteral("The answer is supported by web evidence, estimates or judgment.")},
        {QStringLiteral("judgment_cap"),
            QStringLiteral("Judgment questions are capped at strong evidence.")},
        {QStringLiteral("human_pass_only"),
            QStringLiteral("A researcher must assess this question.")},
        {QStringLiteral("model_verdict"),
            QStringLiteral("The model proposed this verdict against the qualitative standard.")},
        {QStringLiteral("model_proposal"),
            QStringLiteral("The model proposed this verdict against the qualitative standard.")},
        {QStringLiteral("no_model_verdict"),
            QStringLiteral("The model did not propose a verdict.")},
        {QStringLiteral("clause_and_qualitative_disagree"),
            QStringLiteral("The numeric clause and qualitative assessment disagree.")},
        {QStringLiteral("fcf_proxy_positive"),
            QStringLiteral("Owner earnings are unavailable. Positive annual free cash flow after "
                           "all capex supports a conservative proxy; the maintenance/growth capex "
                           "split remains unknown.")},
    };
    // constFind() finds the entry in one lookup and leaves the shared table untouched; the end
    // test must come before the dereference.
    const auto found = sentences.constFind(code);
    return found != sentences.constEnd() ? *found : QString(code).replace(u'_', u' ');
}

} // namespace orvex
