#pragma once

#include "app/ui/research_markdown_document.h"

#include <QHash>
#include <QTextFormat>

#include <optional>

// The formats of a research document's blocks and runs. Each build makes one format per look: a
// format made afresh costs its properties, and its hash at every insertion.

namespace orvex {

inline constexpr qreal kResearchBlockGap = 10;
inline constexpr qreal kResearchBoxPadding = 10;
inline constexpr qreal kResearchQuoteBar = 3;

// The value kept under `key`, made the first time it is asked for.
template<typename Key, typename Value, typename Make>
const Value &cached(QHash<Key, Value> &cache, const Key &key, Make make)
{
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, make());
    return *it;
}

// What sets a block's format apart.
struct ResearchBlockLook {
    qreal indent;
    int box;
    ResearchBox boxKind;
    int group;
    int lineHeight;
    qreal top;
    qreal textIndent;

    bool operator==(const ResearchBlockLook &) const = default;
    friend size_t qHash(const ResearchBlockLook &look, size_t seed)
    {
        return qHashMulti(seed, look.indent, look.box, int(look.boxKind), look.group,
            look.lineHeight, look.top, look.textIndent);
    }
};

// What sets a run's format apart; runs go on body formats, told apart by size and weight.
struct ResearchRunLook {
    qreal pointSize;
    int weight;
    MarkdownInline::Kind kind;
    bool strong;
    bool emphasis;
    std::optional<QString> link;

    bool operator==(const ResearchRunLook &) const = default;
    friend size_t qHash(const ResearchRunLook &look, size_t seed)
    {
        return qHashMulti(seed, look.pointSize, look.weight, int(look.kind), look.strong,
            look.emphasis, look.link.has_value(), look.link.value_or(QString()));
    }
};

QTextBlockFormat researchBlockFormat(const ResearchBlockLook &look);

// A run on a body format: weight, slant, link, code and footnote marks.
QTextCharFormat researchRunFormat(const MarkdownInline &run, const QTextCharFormat &base);

} // namespace orvex
