/*
 * Holds the pure rules for starting a run: which text counts as a ticker, what a picker choice
 * stands for, and whether an answer is a new run. They keep no state of their own, so the
 * controller passes in the rows and flags they judge.
 */
#include "app/checklists/checklist_start_rules.h"

#include <QRegularExpression>

namespace orvex {

QString normalizeSingleSymbol(const QString &text)
{
    QString symbol = text.trimmed();
    // Only one sign is removed: "$$KO" becomes "$KO", which the symbol pattern rejects.
    if (symbol.startsWith(u'$'))
        symbol.remove(0, 1);
    return symbol.toUpper();
}

bool isChecklistSymbol(const QString &symbol)
{
    // One letter or digit, then up to 14 more characters that may include dots and hyphens:
    // "BRK.B" passes, ".B" does not.
    static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9][A-Z0-9.-]{0,14}$"));
    return pattern.match(symbol).hasMatch();
}

std::optional<QString> startTickerOf(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[,\\r\\n]+"));
    static const QRegularExpression whitespace(QStringLiteral("\\s"));
    QStringList parts;
    for (const QString &part : text.trimmed().split(separators)) {
        if (const QString trimmed = part.trimmed(); !trimmed.isEmpty())
            parts.append(trimmed);
    }
    // Empty parts are gone by now, so "KO," still yields "KO", while "KO, MSFT" has two parts and
    // yields none.
    if (parts.size() != 1)
        return std::nullopt;
    QString ticker = parts.first();
    if (ticker.startsWith(u'$'))
        ticker.remove(0, 1);
    ticker = ticker.toUpper();
    // Spaces do not split, so "KO MSFT" arrives as one part and is refused here.
    if (ticker.contains(whitespace) || !isChecklistSymbol(ticker))
        return std::nullopt;
    return ticker;
}

std::optional<ChecklistStartSource> ChecklistStartSource::fromChoice(const QString &choice)
{
    // The numbers passed to mid() are the prefix lengths, 5 for "list:" and 9 for "template:";
    // change them together.
    if (choice.startsWith(u"list:"))
        return ChecklistStartSource {true, choice.mid(5)};
    if (choice.startsWith(u"template:"))
        return ChecklistStartSource {false, choice.mid(9)};
    return std::nullopt;
}

bool hasActiveRunOfSource(const QList<ChecklistRunSummary> &existingRuns, const QString &symbol,
    const ChecklistStartSource &source)
{
    for (const ChecklistRunSummary &run : existingRuns) {
        const bool active = run.status == u"pending" || run.status == u"in_progress";
        const bool sameSource
            = source.isList ? run.listId == source.id : run.sourceTemplateId == source.id;
        if (active && sameSource && run.symbol.toUpper() == symbol)
            return true;
    }
    return false;
}

bool isFreshlyCreatedRun(const ChecklistRunView &run,
    const QList<ChecklistRunSummary> &existingRuns, bool activeRunOfSourceShown)
{
    // An open run of the same source was already listed, so the answer is taken to be that run.
    if (activeRunOfSourceShown)
        return false;
    for (const ChecklistRunSummary &existing : existingRuns) {
        if (existing.id == run.id)
            return false;
    }
    // Any progress, be it a start time or an answered question, rules out a new run.
    return run.status == u"pending" && run.counts.answered == 0 && !run.startedAt;
}

} // namespace orvex
