/*
 * Turns an Ask's live state and stored JSON into the text and sources that cards and boards show.
 * The functions keep no state between calls. For text they try sources in a fixed order, live text
 * first, then the turn's partial text, then stored messages from newest to oldest; the board
 * version also decides whether the result counts as a preview. Markdown is flattened by two
 * helpers that call each other for nested blocks.
 */
#include "app/panels/ask/panel_ask_view.h"

#include "app/core/json_read.h"
#include "app/panels/ask/panel_ask_coordinator.h"
#include "app/ui/research_markdown_parse.h"

#include <QRegularExpression>

namespace orvex {

namespace {

constexpr qsizetype kBoardSourceLimit = 100;

QString inlinesText(const MarkdownInlines &inlines)
{
    QString text;
    for (const MarkdownInline &run : inlines)
        text += run.kind == MarkdownInline::Kind::lineBreak ? QStringLiteral("\n")
            : run.kind == MarkdownInline::Kind::softBreak   ? QStringLiteral("\n")
                                                            : run.text;
    return text;
}

QString blockText(const MarkdownBlock &block);

// Blocks stand on lines of their own, nested ones too: list items ran into each other.
QString blocksText(const QList<MarkdownBlock> &blocks)
{
    QStringList parts;
    for (const MarkdownBlock &block : blocks)
        if (QString part = blockText(block); !part.isEmpty())
            parts << part;
    return parts.join(u'\n');
}

// Gathers a block's own text, then its literal for code and math, then table cells, then its
// children. Cells "A" and "B" give "A B ", and rows follow on the same line.
QString blockText(const MarkdownBlock &block)
{
    QString text = inlinesText(block.inlines);
    if (block.kind == MarkdownBlock::Kind::codeBlock || block.kind == MarkdownBlock::Kind::math)
        text += block.literal;
    for (const QList<MarkdownInlines> &row : block.rows)
        for (const MarkdownInlines &cell : row)
            text += inlinesText(cell) + u' ';
    return text + blocksText(block.children);
}

} // namespace

QString panelAskPreview(const QString &text)
{
    static const QRegularExpression stockLink(
        QStringLiteral("\\[\\[stock:([A-Za-z0-9.^_-]+)\\]\\]"));
    // Cut before parsing, so a very long answer costs no more than the limit.
    QString source = text.left(kPanelAskPreviewLimit);
    // "[[stock:ABC.D]] rose" becomes "ABC.D rose" before the Markdown parser can see the brackets.
    source.replace(stockLink, QStringLiteral("\\1"));
    const std::optional<QList<MarkdownBlock>> blocks = parseResearchMarkdown(source);
    // Text the parser does not accept is shown as its source, with stock links already replaced.
    if (!blocks)
        return source.trimmed();
    return blocksText(*blocks).trimmed();
}

// The order is the rule: an error hides a running stream, and a running stream hides the stored
// status, which may still be that of the previous turn.
QString panelAskCardStatus(const PanelAskEntry &entry)
{
    if (entry.error())
        return QStringLiteral("Research needs attention");
    if (entry.streaming())
        return QStringLiteral("Researching…");
    if (entry.turn() && entry.turn()->contains("status"))
        return askTextForm(*entry.turn(), "status");
    return QStringLiteral("Ask");
}

QString panelAskCardText(const PanelAskEntry &entry)
{
    const QString live = entry.controller().snapshot().text;
    if (!live.isEmpty())
        return live;
    // The key's presence decides, so stored messages are not consulted even when the partial text
    // is empty.
    if (entry.turn() && entry.turn()->contains("partial_text"))
        return askTextForm(*entry.turn(), "partial_text");
    for (auto message = entry.messages().crbegin(); message != entry.messages().crend(); ++message)
        if (askTextForm(*message, "role") == u"assistant")
            return askTextForm(*message, "content");
    return {};
}

// An absent or null id or turn_status does not count against a message. {"role": "assistant",
// "content": "Hi"} is saved, while the same message with id "partial-3" or a turn_status other
// than "completed" is not.
bool isSavedAskMessage(const boost::json::object &message)
{
    const boost::json::value *content = message.if_contains("content");
    const boost::json::value *id = message.if_contains("id");
    const boost::json::value *status = message.if_contains("turn_status");
    return askTextForm(message, "role") == u"assistant" && content && content->is_string()
        && (!id || id->is_null() || !askTextForm(message, "id").startsWith(u"partial-"))
        && (!status || status->is_null() || askTextForm(message, "turn_status") == u"completed");
}

// Picks the newest saved answer and, apart from it, a candidate that may be newer. With "Old"
// saved and "New" streaming, the result is "New" marked as preview; once persistence is saved,
// "New" is no longer one. Without a candidate the saved answer is shown, unmarked.
BoardNarrativeText boardNarrativeText(const AskThreadSnapshot &snapshot,
    const std::optional<boost::json::object> &turn, const QList<boost::json::object> &messages)
{
    QString saved;
    for (auto message = messages.crbegin(); message != messages.crend(); ++message)
        if (isSavedAskMessage(*message)) {
            saved = askTextForm(*message, "content");
            break;
        }
    QString preview = snapshot.text;
    // Live text wins as it stands; the empty branch keeps the fallbacks below from replacing it.
    if (!preview.isEmpty())
        ;
    else if (turn && turn->contains("partial_text"))
        preview = askTextForm(*turn, "partial_text");
    else if (saved.isEmpty())
        for (auto message = messages.crbegin(); message != messages.crend(); ++message)
            if (askTextForm(*message, "role") == u"assistant" && !isSavedAskMessage(*message)) {
                preview = askTextForm(*message, "content");
                break;
            }
    // A completed turn does not settle the text while a stream runs, since that status can belong
    // to the turn before.
    const bool settled = snapshot.persistence == AskPersistence::saved
        || (!snapshot.streaming && turn && askTextForm(*turn, "status") == u"completed");
    return {preview.isEmpty() ? saved : preview, !preview.isEmpty() && !settled};
}

QList<boost::json::object> boardSources(const boost::json::value *value)
{
    QList<boost::json::object> sources;
    if (!value || !value->is_array())
        return sources;
    for (const boost::json::value &item : value->get_array()) {
        // Counts the objects kept, so skipped items of other types do not use up the limit.
        if (sources.size() == kBoardSourceLimit)
            break;
        if (item.is_object())
            sources.append(item.get_object());
    }
    return sources;
}

// Matches either id field and returns the first hit. An unknown id yields an object with that id
// and a note, so callers have something to draw.
boost::json::object boardSource(const QString &id, const QList<boost::json::object> &sources)
{
    for (const boost::json::object &source : sources)
        if (askTextForm(source, "id") == id || askTextForm(source, "source_id") == id)
            return source;
    return {
        {"source_id", json::toStdString(id)}, {"note", "Saved source details are unavailable."}};
}

} // namespace orvex
