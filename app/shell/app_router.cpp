/*
 * Parses an in-app link into a typed target. The text is checked for being a local path, split
 * into decoded segments and query values, and then handed by its first segment to the rules for
 * that kind of link. A link that breaks those rules becomes an external target, so callers need no
 * separate error path. Run and evidence ids come back lower-cased and symbols upper-cased, so
 * spellings that differ only in case give equal targets.
 */
#include "app/shell/app_router.h"

#include "app/shell/page_table.h"

#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace orvex {

namespace {

// Finds a match anywhere in `text`, so a pattern that must cover the whole of it needs its own ^
// and $.
bool matches(const char *pattern, const QString &text)
{
    return QRegularExpression(QString::fromLatin1(pattern)).match(text).hasMatch();
}

// Up to 15 characters, wide enough for "BRK.B", "^GSPC" and "GC=F".
bool isSymbol(const QString &text)
{
    return matches("^[A-Za-z0-9.^=\\-]{1,15}$", text);
}

bool isUuid(const QString &text)
{
    return matches(
        "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$", text);
}

const QStringList kStockSections {"chart", "metrics", "profile", "peers", "consensus", "executives",
    "statements", "financial_history", "ratios", "moat", "quality", "dividends", "transcripts"};
const QStringList kRunViews {
    "analysts", "debate", "proposal", "risks", "evidence", "provenance", "inspect"};

using Query = QMap<QString, QStringList>;

// The one value of the only parameter, when the query is exactly `name` once.
std::optional<QString> onlyParameter(const Query &query, const QString &name)
{
    // `?symbol=A&symbol=B` has one key with two values and is refused, as is any second parameter.
    if (query.size() != 1 || !query.contains(name) || query.value(name).size() != 1)
        return std::nullopt;
    return query.value(name).front();
}

// Expects the first segment to be checked already. Each shape fixes its segment count, and a query
// it does not name refuses the link.
std::optional<OrvexResearchTarget> researchTarget(const QStringList &segments, const Query &query)
{
    const qsizetype count = segments.size();
    if (count == 1)
        return query.isEmpty() ? std::optional(OrvexResearchTarget {}) : std::nullopt;
    const QString &second = segments.at(1);
    if (second == "new" && count == 2) {
        if (query.isEmpty())
            return OrvexResearchTarget {.startNew = true};
        const auto symbol = onlyParameter(query, "symbol");
        // Stricter than `isSymbol`: the first character must be a letter, so "^GSPC" is refused
        // here, while " brk.b " is trimmed and raised to "BRK.B".
        if (!symbol || !matches("^[A-Z][A-Z0-9.\\-]{0,14}$", symbol->trimmed().toUpper()))
            return std::nullopt;
        return OrvexResearchTarget {.startNew = true, .symbol = symbol->trimmed().toUpper()};
    }
    if (second == "compare" && count == 2) {
        const auto runs = onlyParameter(query, "runs");
        if (!runs)
            return std::nullopt;
        const QStringList parts = runs->split(',');
        // Compared in lower case, so a run cannot be paired with itself by writing its id in
        // capitals.
        if (parts.size() != 2 || !isUuid(parts[0]) || !isUuid(parts[1])
            || parts[0].toLower() == parts[1].toLower())
            return std::nullopt;
        return OrvexResearchTarget {
            .compareRuns = std::pair(parts[0].toLower(), parts[1].toLower())};
    }
    if (second != "runs" || count < 3 || !isUuid(segments.at(2)))
        return std::nullopt;
    OrvexResearchTarget target {.runId = segments.at(2).toLower()};
    if (count == 3 && query.isEmpty())
        return target;
    if (count == 4 && query.isEmpty() && kRunViews.contains(segments.at(3))) {
        target.view = segments.at(3);
        return target;
    }
    if (count == 5 && segments.at(3) == "evidence" && isUuid(segments.at(4))) {
        target.view = QStringLiteral("evidence");
        target.evidenceId = segments.at(4).toLower();
        if (query.isEmpty())
            return target;
        const auto pointer = onlyParameter(query, "pointer");
        // JSON Pointer form: empty, or parts that each start with a slash, with a tilde only as ~0
        // or ~1. "/a~1b/0" passes and "a/b" fails.
        if (!pointer || pointer->size() > 300 || !matches("^(?:/(?:[^/~]|~[01])*)*$", *pointer))
            return std::nullopt;
        target.pointer = *pointer;
        return target;
    }
    return std::nullopt;
}

std::optional<ChecklistsTarget> checklistsTarget(const QStringList &segments, const Query &query)
{
    if (segments.size() == 1) {
        if (query.isEmpty())
            return ChecklistsTarget {};
        const auto symbol = onlyParameter(query, "symbol");
        if (!symbol || !isSymbol(symbol->trimmed()))
            return std::nullopt;
        return ChecklistsTarget {.symbol = symbol->trimmed().toUpper()};
    }
    if (segments.size() == 3 && segments.at(1) == "runs" && isUuid(segments.at(2))
        && query.isEmpty())
        return ChecklistsTarget {.runId = segments.at(2).toLower()};
    return std::nullopt;
}

std::optional<StockTarget> stockTarget(const QStringList &segments, const QString &fragment)
{
    if (segments.size() < 2 || !isSymbol(segments.at(1)))
        return std::nullopt;
    StockTarget target {.symbol = segments.at(1).toUpper()};
    if (segments.size() == 2) {
        // An unknown fragment is dropped rather than refused: "/stock/AAPL#peers" opens a section,
        // "/stock/AAPL#other" just the stock.
        if (kStockSections.contains(fragment))
            target.section = fragment;
        return target;
    }
    // The one longer shape, as in "/stock/AAPL/transcripts/2024/3/analysis": year 2024, quarter 3.
    if (segments.size() != 6 || segments.at(2) != "transcripts" || segments.at(5) != "analysis")
        return std::nullopt;
    bool yearOk = false;
    bool quarterOk = false;
    const int year = segments.at(3).toInt(&yearOk);
    const int quarter = segments.at(4).toInt(&quarterOk);
    if (!yearOk || !quarterOk || year < 1990 || year > 2100 || quarter < 1 || quarter > 4)
        return std::nullopt;
    target.section = QStringLiteral("transcripts");
    target.year = year;
    target.quarter = quarter;
    target.analysis = true;
    return target;
}

DeepLinkTarget orExternal(const auto &target)
{
    if (target)
        return *target;
    return ExternalTarget {};
}

} // namespace

DeepLinkTarget parseDeepLink(const QString &link)
{
    const QString text = link.trimmed();
    // A leading double slash would name another host, not a path.
    if (!text.startsWith('/') || text.startsWith(QLatin1String("//")))
        return ExternalTarget {};
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !url.scheme().isEmpty() || !url.authority().isEmpty())
        return ExternalTarget {};
    // Decoding comes before the split, so "%5EGSPC" arrives as "^GSPC"; empty parts vanish, so
    // "/stock//AAPL/" equals "/stock/AAPL".
    const QStringList segments = url.path(QUrl::FullyDecoded).split('/', Qt::SkipEmptyParts);
    if (segments.isEmpty())
        return ExternalTarget {};
    Query query;
    // Repeats are collected, not overwritten, so that `onlyParameter` can refuse them.
    for (const auto &[name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        query[name].append(value);
    const QString fragment = url.fragment(QUrl::FullyDecoded);

    const QString &first = segments.front();
    const AppPageInfo *page = pageForLink(first);
    if (!page)
        return ExternalTarget {};
    if (page->plainLink) {
        // Query and fragment are ignored for a plain page; an extra segment is not.
        if (segments.size() != 1)
            return ExternalTarget {};
        return PageTarget {page->page};
    }
    if (first == "orvexresearch")
        return orExternal(researchTarget(segments, query));
    if (first == "checklists")
        return orExternal(checklistsTarget(segments, query));
    if (first == "orvexwire") {
        bool ok = false;
        // `ok` stays false unless there are exactly two segments and the second is a number, so
        // one test covers both.
        const qint64 id = segments.size() == 2 ? segments.at(1).toLongLong(&ok) : 0;
        if (!ok || id <= 0)
            return ExternalTarget {};
        return OrvexWireTarget {id};
    }
    if (first == "commodity") {
        if (segments.size() != 2 || !query.isEmpty() || !isSymbol(segments.at(1)))
            return ExternalTarget {};
        return CommodityTarget {segments.at(1).toUpper()};
    }
    if (first == "stock")
        return orExternal(stockTarget(segments, fragment));
    return ExternalTarget {};
}

AppPage pageOpenedBy(const DeepLinkTarget &target)
{
    // Any target but the first two kinds falls through to the article page, so this is meant for
    // the three item kinds only. The page table must know all three words, since the result is
    // dereferenced at once.
    const char *segment = std::holds_alternative<OrvexResearchTarget>(target) ? "orvexresearch"
        : std::holds_alternative<ChecklistsTarget>(target)                    ? "checklists"
                                                                              : "orvexwire";
    return pageForLink(QString::fromLatin1(segment))->page;
}

} // namespace orvex
