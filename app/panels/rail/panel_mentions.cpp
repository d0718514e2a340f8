/*
 * Finds the mention being typed before the caret, lists what could complete it and writes the
 * choice into the text. activeMention() yields a token with position and query; the query filters
 * tickers or widget labels, and insertMention() uses the same token to replace what was typed. A
 * token is valid only for the text it was found in.
 */
#include "app/panels/rail/panel_mentions.h"

#include "app/panels/widgets/panel_widget_naming.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace orvex {

namespace {

const QRegularExpression &tickerPattern()
{
    // The sigil must open the text or follow a blank, so `US$ms` is no mention. After it comes a
    // letter or nothing: `$` and `$ms` match, `$50` does not, which leaves amounts of money alone.
    static const QRegularExpression pattern(QStringLiteral("(?:^|\\s)\\$([a-z][a-z0-9.-]*|)$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &widgetPattern()
{
    // Unlike a ticker, a widget mention may begin with a digit: `#2` matches.
    static const QRegularExpression pattern(
        QStringLiteral("(?:^|\\s)#([a-z0-9_-]*)$"), QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &tailPattern(MentionKind kind)
{
    static const QRegularExpression ticker(
        QStringLiteral("^[a-z0-9.-]*"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression widget(
        QStringLiteral("^[a-z0-9_-]*"), QRegularExpression::CaseInsensitiveOption);
    return kind == MentionKind::ticker ? ticker : widget;
}

std::optional<MentionToken> mentionAt(
    const QRegularExpression &pattern, const QString &text, int caret)
{
    if (caret < 0 || caret > text.size())
        return std::nullopt;
    // Only the text before the caret is searched. For `show $ms` with the caret at 8 the query is
    // `ms` and the start 8 - 2 - 1 = 5, the index of the sigil.
    const QRegularExpressionMatch match = pattern.match(text.left(caret));
    if (!match.hasMatch())
        return std::nullopt;
    const QString query = match.captured(1);
    return MentionToken {int(caret - query.size() - 1), caret, query};
}

} // namespace

QChar mentionSigil(MentionKind kind)
{
    return kind == MentionKind::ticker ? u'$' : u'#';
}

std::optional<MentionToken> tickerMentionAt(const QString &text, int caret)
{
    return mentionAt(tickerPattern(), text, caret);
}

std::optional<MentionToken> widgetMentionAt(const QString &text, int caret)
{
    return mentionAt(widgetPattern(), text, caret);
}

std::optional<ActiveMention> activeMention(const QString &text, int caret)
{
    const std::optional<MentionToken> widget = widgetMentionAt(text, caret);
    const std::optional<MentionToken> ticker = tickerMentionAt(text, caret);
    // For `$ms #co` with the caret at the end the ticker pattern cannot reach over the blank, so
    // the widget mention starting at 4 is returned.
    if (widget && (!ticker || widget->start >= ticker->start))
        return ActiveMention {MentionKind::widget, *widget};
    if (ticker)
        return ActiveMention {MentionKind::ticker, *ticker};
    return std::nullopt;
}

MentionInsertion insertMention(
    const QString &text, const MentionToken &token, const QString &value, MentionKind kind)
{
    QString rest = text.mid(token.end);
    // With the caret after `$m` in `$msf` the rest `sf` is dropped; otherwise MSFT would give
    // `$MSFT sf`.
    rest.remove(0, int(tailPattern(kind).match(rest).capturedLength()));
    const bool spaced = rest.startsWith(u' ');
    const QString piece = mentionSigil(kind) + value + (spaced ? QString() : QStringLiteral(" "));
    // `show $ms now` with the token 5 to 8 and MSFT becomes `show $MSFT now`; the blank was there
    // already, so the caret is 5 + 5 + 1 = 11. A blank added by `piece` is already counted in its
    // size.
    return {
        text.left(token.start) + piece + rest, int(token.start + piece.size() + (spaced ? 1 : 0))};
}

QList<MentionSuggestion> matchingTickers(
    const QList<PanelTickerMatch> &matches, const QString &query)
{
    const QString prefix = query.toUpper();
    QList<PanelTickerMatch> kept;
    QSet<QString> seen;
    for (const PanelTickerMatch &match : matches) {
        const QString symbol = match.symbol.toUpper();
        const bool listed = match.type == u"stock" || match.type == u"etf" || match.type == u"fund";
        // A symbol counts as seen only once accepted, so a match of another type does not hide a
        // listed one with the same symbol.
        if (!listed || !symbol.startsWith(prefix) || seen.contains(symbol))
            continue;
        seen.insert(symbol);
        kept.append(match);
    }
    // For `m`, the symbols MSFT, MS and MA come out as MA, MS, MSFT. Sorting comes before the cut
    // below, so the shortest symbols survive it.
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) {
        if (a.symbol.size() != b.symbol.size())
            return a.symbol.size() < b.symbol.size();
        return a.symbol.toUpper() < b.symbol.toUpper();
    });
    QList<MentionSuggestion> suggestions;
    for (const PanelTickerMatch &match : kept.mid(0, kMaxTickerSuggestions)) {
        const QString symbol = match.symbol.toUpper();
        suggestions.append({symbol, match.name.isEmpty() ? symbol : match.name});
    }
    return suggestions;
}

QList<MentionSuggestion> widgetMentionsOf(const PanelTab *tab)
{
    QList<MentionSuggestion> suggestions;
    if (!tab)
        return suggestions;
    // The label is what gets written after the sigil, so a widget without one cannot be mentioned.
    for (const PanelWidget &widget : tab->document().widgets())
        if (!widget.label().isEmpty())
            suggestions.append({widget.label(), panelWidgetTitle(widget)});
    return suggestions;
}

// Compares the value, not the title shown, and keeps the order given; an empty query keeps every
// suggestion.
QList<MentionSuggestion> matchingWidgets(
    const QList<MentionSuggestion> &suggestions, const QString &query)
{
    QList<MentionSuggestion> matching;
    const QString prefix = query.toLower();
    for (const MentionSuggestion &suggestion : suggestions)
        if (suggestion.value.toLower().startsWith(prefix))
            matching.append(suggestion);
    return matching;
}

} // namespace orvex
