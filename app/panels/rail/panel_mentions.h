#pragma once

#include "app/app_export.h"
#include "app/panels/panel_command_response.h"
#include "app/panels/panel_state.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvex {

enum class MentionKind { widget, ticker };

QChar mentionSigil(MentionKind kind);

// A mention being typed: the sigil's index, the caret that ended it and what follows the sigil.
struct MentionToken {
    int start = 0;
    int end = 0;
    QString query;
    bool operator==(const MentionToken &) const = default;
};

struct ActiveMention {
    MentionKind kind = MentionKind::widget;
    MentionToken token;
    bool operator==(const ActiveMention &) const = default;
};

struct MentionSuggestion {
    QString value;
    QString label;
    bool operator==(const MentionSuggestion &) const = default;
};

// The text after completing a mention, with the caret just past the blank that follows it.
struct MentionInsertion {
    QString text;
    int caret = 0;
    bool operator==(const MentionInsertion &) const = default;
};

ORVEX_APP_EXPORT std::optional<MentionToken> tickerMentionAt(const QString &text, int caret);
ORVEX_APP_EXPORT std::optional<MentionToken> widgetMentionAt(const QString &text, int caret);
// The mention whose sigil is nearest the caret; the widget one on a tie.
ORVEX_APP_EXPORT std::optional<ActiveMention> activeMention(const QString &text, int caret);
// Puts sigil and value in place of the token, swallowing the rest of the word after the caret.
ORVEX_APP_EXPORT MentionInsertion insertMention(
    const QString &text, const MentionToken &token, const QString &value, MentionKind kind);

inline constexpr int kMaxTickerSuggestions = 6;
// Stocks and funds whose symbol starts with the query, shortest symbols first, at most six.
ORVEX_APP_EXPORT QList<MentionSuggestion> matchingTickers(
    const QList<PanelTickerMatch> &matches, const QString &query);
ORVEX_APP_EXPORT QList<MentionSuggestion> widgetMentionsOf(const PanelTab *tab);
ORVEX_APP_EXPORT QList<MentionSuggestion> matchingWidgets(
    const QList<MentionSuggestion> &suggestions, const QString &query);

} // namespace orvex
