/*
 * Turns Markdown source into a tree of MarkdownBlock values by way of cmark-gfm. The exported
 * function at the end sets up a parser, feeds it the text as UTF-8 and hands the finished node
 * tree to a Reader. The Reader descends through nested blocks by recursion, down to a fixed depth,
 * and through inline content with an iterator, counting elements so that reading can stop early.
 * Formulas are caught during inline parsing and travel as custom inline nodes, which the Reader
 * turns into blocks of their own in paragraphs and into code runs elsewhere.
 */
#include "app/ui/research_markdown_parse.h"

#include <QRegularExpression>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <cmark-gfm/node.h>

#include <memory>

namespace orvex {

namespace {

// cmark's getters give null for a string the node does not have; here that becomes an empty
// string, so callers append or compare it without a check.
QString fromUtf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// A formula node, or a code span of the formula where `parent` refuses
// formulas: the inline parser drops (and never frees) a node its parent cannot
// hold, as table cells do with custom inlines.
cmark_node *formulaNode(cmark_node *parent, const QByteArray &formula)
{
    cmark_mem *const mem = cmark_get_default_mem_allocator();
    if (cmark_node_can_contain_type(parent, CMARK_NODE_CUSTOM_INLINE)) {
        cmark_node *node = cmark_node_new_with_mem(CMARK_NODE_CUSTOM_INLINE, mem);
        // The node keeps a copy of the string, so the caller's byte array may go away. The
        // on-enter field is only a carrier here: isMath recognises the node by its type and the
        // readers take the formula from this field.
        cmark_node_set_on_enter(node, formula.constData());
        return node;
    }
    // With neither type allowed the result is null, on which matchMath rewinds and the dollars
    // stay ordinary text.
    if (!cmark_node_can_contain_type(parent, CMARK_NODE_CODE))
        return nullptr;
    cmark_node *node = cmark_node_new_with_mem(CMARK_NODE_CODE, mem);
    cmark_node_set_literal(node, formula.constData());
    return node;
}

// Formulas: the shortest text of at least one character between two $$ pairs,
// possibly across lines of one paragraph. Found by the inline parser, so code
// spans keep their dollars.
cmark_node *matchMath(cmark_syntax_extension *, cmark_parser *, cmark_node *parent, unsigned char c,
    cmark_inline_parser *inlineParser)
{
    const int start = cmark_inline_parser_get_offset(inlineParser);
    // Looking at a character moves the parser's offset, so every way out of this function sets it
    // again: back to the start when nothing matched, or just past the closing pair when a node was
    // made. A zero byte stands for the end of the text.
    const auto charAt = [&](int offset) -> char {
        cmark_inline_parser_set_offset(inlineParser, offset);
        return cmark_inline_parser_is_eof(inlineParser)
            ? '\0'
            : char(cmark_inline_parser_peek_char(inlineParser));
    };
    if (c != '$' || charAt(start + 1) != '$') {
        cmark_inline_parser_set_offset(inlineParser, start);
        return nullptr;
    }
    QByteArray formula;
    // The first character is taken without a test, which is what makes a formula at least one
    // character long. For $$x$$ starting at 0, x is read at 2, the closing pair is found at 3 and
    // 4, and parsing goes on at 5. For $$$$ the third dollar becomes content, no pair follows it,
    // and the text is no formula.
    formula.append(charAt(start + 2));
    for (int offset = start + 3;; ++offset) {
        const char current = charAt(offset);
        // An opening pair without a closing one is read to the end of the text before it is given
        // up, so many such pairs in a long paragraph cost their number times its length.
        if (current == '\0') {
            cmark_inline_parser_set_offset(inlineParser, start);
            return nullptr;
        }
        if (current == '$' && charAt(offset + 1) == '$') {
            cmark_node *node = formulaNode(parent, formula);
            cmark_inline_parser_set_offset(inlineParser, node ? offset + 2 : start);
            return node;
        }
        formula.append(current);
    }
}

cmark_syntax_extension *mathExtension()
{
    // Made on the first call and kept for the life of the process, as each parser it is attached
    // to refers to this one object.
    static cmark_syntax_extension *const extension = [] {
        cmark_syntax_extension *created = cmark_syntax_extension_new("research_math");
        // The list holds the character itself in place of a pointer. Registering it makes the
        // inline parser stop at each dollar and call matchMath; otherwise dollars would be taken
        // in with the text around them.
        cmark_llist *specials = cmark_llist_append(
            cmark_get_default_mem_allocator(), nullptr, reinterpret_cast<void *>(quintptr('$')));
        cmark_syntax_extension_set_special_inline_chars(created, specials);
        cmark_syntax_extension_set_match_inline_func(created, matchMath);
        return created;
    }();
    return extension;
}

// cmark objects must be freed by cmark's own functions. These deleters let unique_ptr do so on
// every path, including a walk that is left halfway.
struct ParserDeleter {
    void operator()(cmark_parser *parser) const { cmark_parser_free(parser); }
};
struct NodeDeleter {
    void operator()(cmark_node *node) const { cmark_node_free(node); }
};
struct IterDeleter {
    void operator()(cmark_iter *iter) const { cmark_iter_free(iter); }
};

// Tables and task items come from extensions and are told apart by type name: a task item has the
// same node type as a plain list item, and a table's type is assigned at run time.
bool hasTypeString(cmark_node *node, const char *name)
{
    return qstrcmp(cmark_node_get_type_string(node), name) == 0;
}

// The type alone is enough, as cmark itself does not make custom inlines from source text; they
// come from formulaNode.
bool isMath(cmark_node *node)
{
    return cmark_node_get_type(node) == CMARK_NODE_CUSTOM_INLINE;
}

// Plain text of a subtree, walked without recursion so that deep nesting costs
// no stack.
QString flatText(cmark_node *root)
{
    QString text;
    std::unique_ptr<cmark_iter, IterDeleter> iter(cmark_iter_new(root));
    for (cmark_event_type event; (event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE;) {
        cmark_node *node = cmark_iter_get_node(iter.get());
        if (event == CMARK_EVENT_EXIT) {
            // Ends each paragraph with a line break, so that two paragraphs in a flattened quote
            // or list do not run together. The last one is trimmed off at the end.
            if (cmark_node_get_type(node) == CMARK_NODE_PARAGRAPH)
                text += u'\n';
            continue;
        }
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
            text += u'\n';
            break;
        case CMARK_NODE_CUSTOM_INLINE:
            // The dollars are put back because flattened text shows a formula as its source, while
            // the node holds only what stood between them.
            text += QStringLiteral("$$") + fromUtf8(cmark_node_get_on_enter(node))
                + QStringLiteral("$$");
            break;
        default:
            text += fromUtf8(cmark_node_get_literal(node));
        }
    }
    return text.trimmed();
}

const QRegularExpression &stockPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\[\[stock:([A-Za-z0-9.^_-]+)\]\])"));
    return pattern;
}

// Appends text, turning stock mentions into runs of their own.
void appendText(MarkdownInlines &out, const MarkdownInline &style, const QString &text)
{
    qsizetype from = 0;
    const auto append = [&](MarkdownInline::Kind kind, const QString &value) {
        if (value.isEmpty())
            return;
        MarkdownInline run = style;
        run.kind = kind;
        run.text = value;
        out.append(std::move(run));
    };
    if (!text.contains(QLatin1StringView("[[stock:"))) {
        append(MarkdownInline::Kind::text, text);
        return;
    }
    // For "Buy [[stock:ABC]] now" this gives the text "Buy ", the stock "ABC" and the text " now",
    // all in the given style. A mention with no symbol, or with a character outside the pattern,
    // does not match and stays text.
    for (auto it = stockPattern().globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        append(MarkdownInline::Kind::text, text.mid(from, match.capturedStart() - from));
        append(MarkdownInline::Kind::stock, match.captured(1));
        from = match.capturedEnd();
    }
    append(MarkdownInline::Kind::text, text.mid(from));
}

bool isBreak(const MarkdownInline &run)
{
    return run.kind == MarkdownInline::Kind::softBreak
        || run.kind == MarkdownInline::Kind::lineBreak;
}

// Drops breaks and white space at both ends of a paragraph's runs.
void trimEdges(MarkdownInlines &runs)
{
    // Removing one run may bare another that has to go, as with a break followed by blanks, so the
    // loop goes on until it meets visible text or another kind of run. White space inside code
    // runs is kept.
    while (!runs.isEmpty()) {
        MarkdownInline &first = runs.first();
        if (first.kind == MarkdownInline::Kind::text) {
            const auto kept = std::find_if(
                first.text.cbegin(), first.text.cend(), [](QChar c) { return !c.isSpace(); });
            first.text.remove(0, kept - first.text.cbegin());
        }
        if (!isBreak(first) && !(first.kind == MarkdownInline::Kind::text && first.text.isEmpty()))
            break;
        runs.removeFirst();
    }
    while (!runs.isEmpty()) {
        MarkdownInline &last = runs.last();
        if (last.kind == MarkdownInline::Kind::text) {
            while (!last.text.isEmpty() && last.text.back().isSpace())
                last.text.chop(1);
        }
        if (!isBreak(last) && !(last.kind == MarkdownInline::Kind::text && last.text.isEmpty()))
            break;
        runs.removeLast();
    }
}

// Reads one document: the footnote numbers and the element count run on through all nested calls,
// so a second document needs a Reader of its own. Once the count passes its limit, the loops over
// blocks and rows stop, and what was read so far stays in the result.
class Reader {
public:
    // With `lines`, the source line (from 0) each block's node starts on.
    QList<MarkdownBlock> blocks(cmark_node *parent, int depth, QList<int> *lines = nullptr)
    {
        QList<MarkdownBlock> out;
        for (cmark_node *child = cmark_node_first_child(parent); child && !exhausted();
             child = cmark_node_next(child)) {
            // One node may add several entries or none: "a $$x$$ b" adds three, while a second
            // footnote definition joins the group already there. The resize below gives every new
            // entry the line of this node, so `lines` must come in empty to stay in step with the
            // blocks. Taking the larger of this line and the last keeps the list from ever going
            // down.
            appendBlock(out, child, depth);
            // A paragraph that a table split off has no line of its own: it is given the line
            // of the block before it.
            if (lines)
                lines->resize(out.size(),
                    qMax(cmark_node_get_start_line(child) - 1,
                        lines->isEmpty() ? 0 : lines->last()));
        }
        return out;
    }

    // More blocks, runs and table cells than a document is worth laying out:
    // reading stops.
    bool exhausted() const { return _elements > kResearchMarkdownMaxElements; }

private:
    int _footnoteCount = 0;
    qsizetype _elements = 0;
    // Off while table cells are read, so that a row counts once whatever its cells hold.
    bool _countRuns = true;

    void appendBlock(QList<MarkdownBlock> &out, cmark_node *node, int depth)
    {
        ++_elements;
        MarkdownBlock block;
        // The recursion ends here: all that lies deeper becomes one piece of plain text. A list
        // and its item take a level each, so a list nested in a list uses two.
        if (depth > kResearchMarkdownMaxDepth) {
            block.inlines = {{.text = flatText(node)}};
            out.append(std::move(block));
            return;
        }
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_PARAGRAPH:
            // Returns instead of falling through to the append below, as a paragraph may give
            // several blocks or none.
            appendParagraphs(out, node);
            return;
        case CMARK_NODE_HEADING:
            block.kind = MarkdownBlock::Kind::heading;
            block.level = cmark_node_get_heading_level(node);
            block.inlines = inlines(node);
            break;
        case CMARK_NODE_CODE_BLOCK:
            block.kind = MarkdownBlock::Kind::codeBlock;
            block.literal = fromUtf8(cmark_node_get_literal(node));
            // cmark ends the literal with the line break of the last code line. Only that one
            // goes, so blank lines at the end of the code are kept.
            if (block.literal.endsWith(u'\n'))
                block.literal.chop(1);
            break;
        case CMARK_NODE_HTML_BLOCK:
            block.inlines = {{.text = fromUtf8(cmark_node_get_literal(node)).trimmed()}};
            break;
        case CMARK_NODE_BLOCK_QUOTE:
            block.kind = MarkdownBlock::Kind::quote;
            block.children = blocks(node, depth + 1);
            break;
        case CMARK_NODE_LIST:
            block.kind = MarkdownBlock::Kind::list;
            block.ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
            block.start = block.ordered ? cmark_node_get_list_start(node) : 1;
            block.children = blocks(node, depth + 1);
            break;
        case CMARK_NODE_ITEM:
            block.kind = MarkdownBlock::Kind::listItem;
            if (hasTypeString(node, "tasklist"))
                block.task = cmark_gfm_extensions_get_tasklist_item_checked(node);
            block.children = blocks(node, depth + 1);
            break;
        case CMARK_NODE_THEMATIC_BREAK:
            block.kind = MarkdownBlock::Kind::thematicBreak;
            break;
        case CMARK_NODE_FOOTNOTE_DEFINITION:
            block.kind = MarkdownBlock::Kind::footnoteDefinition;
            // The level of a definition is its footnote number, counted from 1, from which the
            // document builder makes its marker.
            block.level = ++_footnoteCount;
            block.children = blocks(node, depth + 1);
            // Definitions come last, in the order of their first reference.
            if (out.isEmpty() || out.last().kind != MarkdownBlock::Kind::footnotes)
                out.append(MarkdownBlock {.kind = MarkdownBlock::Kind::footnotes});
            out.last().children.append(std::move(block));
            return;
        default:
            if (hasTypeString(node, "table")) {
                readTable(block, node);
                break;
            }
            block.inlines = {{.text = flatText(node)}};
        }
        out.append(std::move(block));
    }

    void readTable(MarkdownBlock &block, cmark_node *table)
    {
        block.kind = MarkdownBlock::Kind::table;
        const int columns = cmark_gfm_extensions_get_table_columns(table);
        const uint8_t *alignments = cmark_gfm_extensions_get_table_alignments(table);
        for (int column = 0; column < columns; ++column) {
            // The array holds one letter per column; a column without a letter, or a missing
            // array, means no alignment.
            switch (alignments ? alignments[column] : 0) {
            case 'l':
                block.alignments.append(MarkdownBlock::Alignment::left);
                break;
            case 'c':
                block.alignments.append(MarkdownBlock::Alignment::center);
                break;
            case 'r':
                block.alignments.append(MarkdownBlock::Alignment::right);
                break;
            default:
                block.alignments.append(MarkdownBlock::Alignment::none);
            }
        }
        for (cmark_node *row = cmark_node_first_child(table); row && !exhausted();
             row = cmark_node_next(row)) {
            // A row is one block of the document; its cells are laid out only when on
            // screen.
            ++_elements;
            QList<MarkdownInlines> cells;
            _countRuns = false;
            for (cmark_node *cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell))
                cells.append(inlines(cell));
            _countRuns = true;
            // Fills short rows with empty cells, so that each row has a cell for every entry in
            // `alignments`.
            while (cells.size() < columns)
                cells.append(MarkdownInlines());
            block.rows.append(std::move(cells));
        }
    }

    // A paragraph, split around its formulas, which become blocks of their own.
    void appendParagraphs(QList<MarkdownBlock> &out, cmark_node *paragraph)
    {
        MarkdownBlock current;
        const auto flush = [&] {
            // Space next to a formula belongs to neither side.
            trimEdges(current.inlines);
            // A formula at the start or end of a paragraph, or two in a row, would otherwise leave
            // empty paragraphs: "$$x$$" alone gives just the math block.
            if (!current.inlines.isEmpty())
                out.append(std::move(current));
            // Starts afresh whether the block was moved out or held nothing but blanks.
            current = {};
        };
        collectInlines(paragraph, current.inlines, [&](const QString &formula) {
            flush();
            out.append(MarkdownBlock {.kind = MarkdownBlock::Kind::math, .literal = formula});
        });
        flush();
    }

    MarkdownInlines inlines(cmark_node *parent)
    {
        MarkdownInlines out;
        // Formulas inside headings and table cells stay inline as their source.
        collectInlines(parent, out, [&](const QString &formula) {
            // The run holds the formula without its dollars. A table cell reaches the same result
            // by another way: formulaNode has already made its formula a code node.
            out.append(MarkdownInline {.kind = MarkdownInline::Kind::code, .text = formula});
        });
        return out;
    }

    // Walks the inline content without recursion, carrying emphasis and link
    // state.
    template<typename OnMath>
    void collectInlines(cmark_node *parent, MarkdownInlines &out, OnMath onMath)
    {
        MarkdownInline style;
        // Counters rather than flags, as emphasis can nest: in *a _b_ c* the count goes 1, 2, 1,
        // 0, so c is still emphasised after the inner pair ends.
        int emphasis = 0;
        int strong = 0;
        QList<std::optional<QString>> links;
        std::unique_ptr<cmark_iter, IterDeleter> iter(cmark_iter_new(parent));
        for (cmark_event_type event; (event = cmark_iter_next(iter.get())) != CMARK_EVENT_DONE;) {
            cmark_node *node = cmark_iter_get_node(iter.get());
            if (node == parent)
                continue;
            const bool entering = event == CMARK_EVENT_ENTER;
            // Text and soft breaks of one style go into the document as one piece:
            // only what changes the style or adds an object counts.
            const cmark_node_type type = cmark_node_get_type(node);
            // The count goes up only when the tests before it hold, so their order matters.
            // Leaving here keeps the runs collected so far and leaves the Reader exhausted.
            if (entering && _countRuns && type != CMARK_NODE_TEXT && type != CMARK_NODE_SOFTBREAK
                && ++_elements > kResearchMarkdownMaxElements)
                break;
            const int step = entering ? 1 : -1;
            switch (cmark_node_get_type(node)) {
            case CMARK_NODE_EMPH:
                style.emphasis = (emphasis += step) > 0;
                break;
            case CMARK_NODE_STRONG:
                style.strong = (strong += step) > 0;
                break;
            case CMARK_NODE_LINK:
                if (entering)
                    links.append(fromUtf8(cmark_node_get_url(node)));
                else
                    links.removeLast();
                style.link = links.isEmpty() ? std::nullopt : links.last();
                break;
            case CMARK_NODE_IMAGE: {
                MarkdownInline image = style;
                image.kind = MarkdownInline::Kind::image;
                image.link = fromUtf8(cmark_node_get_url(node));
                image.text = imageLabel(node);
                out.append(std::move(image));
                // Jumps over the image's children, whose text imageLabel has already taken, so
                // that the alternative text does not appear a second time as plain text. The reset
                // also uses up the exit event, so the image is added once.
                cmark_iter_reset(iter.get(), node, CMARK_EVENT_EXIT);
                break;
            }
            case CMARK_NODE_TEXT:
            case CMARK_NODE_HTML_INLINE:
                // Inline HTML goes in as text with its tags visible, just like the literal of an
                // HTML block.
                appendText(out, style, fromUtf8(cmark_node_get_literal(node)));
                break;
            case CMARK_NODE_CODE: {
                MarkdownInline code = style;
                code.kind = MarkdownInline::Kind::code;
                code.text = fromUtf8(cmark_node_get_literal(node));
                out.append(std::move(code));
                break;
            }
            case CMARK_NODE_SOFTBREAK:
            case CMARK_NODE_LINEBREAK: {
                MarkdownInline lineBreak = style;
                lineBreak.kind = cmark_node_get_type(node) == CMARK_NODE_SOFTBREAK
                    ? MarkdownInline::Kind::softBreak
                    : MarkdownInline::Kind::lineBreak;
                out.append(std::move(lineBreak));
                break;
            }
            case CMARK_NODE_FOOTNOTE_REFERENCE: {
                // The iterator reports this node on entering and on leaving, unlike text or code,
                // so without the check each reference would appear twice. The same holds for
                // formulas below.
                if (!entering)
                    break;
                MarkdownInline reference = style;
                reference.kind = MarkdownInline::Kind::footnoteReference;
                reference.text = fromUtf8(cmark_node_get_literal(node));
                out.append(std::move(reference));
                break;
            }
            default:
                if (entering && isMath(node))
                    onMath(fromUtf8(cmark_node_get_on_enter(node)));
            }
        }
    }

    // The alternative text when given (an empty one included), else the title,
    // else a default.
    static QString imageLabel(cmark_node *image)
    {
        if (cmark_node_first_child(image))
            return flatText(image);
        const QString title = fromUtf8(cmark_node_get_title(image));
        return title.isEmpty() ? QStringLiteral("Report image") : title;
    }
};

} // namespace

} // namespace orvex

// `blocks` must point to a list, whose content is replaced; `lines` may be null. The result is
// false when the document went over the element limit, and `blocks` then holds only the part read
// up to there. C++ types cross this C-named function, so caller and library must agree on their
// layout.
extern "C" Q_DECL_EXPORT bool orvex_read_research_markdown(
    const QString &source, bool tables, QList<orvex::MarkdownBlock> *blocks, QList<int> *lines)
{
    using namespace orvex;
    // Has to come before the extensions are looked up by name below, which finds only registered
    // ones.
    cmark_gfm_core_extensions_ensure_registered();
    std::unique_ptr<cmark_parser, ParserDeleter> parser(
        cmark_parser_new(CMARK_OPT_FOOTNOTES | CMARK_OPT_VALIDATE_UTF8));
    cmark_parser_attach_syntax_extension(parser.get(), cmark_find_syntax_extension("tasklist"));
    // Without this extension the lines of a table are read as ordinary paragraph text, which
    // avoids the table parser's cost on very wide or large tables.
    if (tables)
        cmark_parser_attach_syntax_extension(parser.get(), cmark_find_syntax_extension("table"));
    cmark_parser_attach_syntax_extension(parser.get(), mathExtension());
    const QByteArray utf8 = source.toUtf8();
    cmark_parser_feed(parser.get(), utf8.constData(), size_t(utf8.size()));
    std::unique_ptr<cmark_node, NodeDeleter> document(cmark_parser_finish(parser.get()));
    // The inline parser leaves brackets as text nodes of their own. Joining neighbours puts a
    // mention such as [[stock:ABC]] into one literal, without which appendText could not find it.
    cmark_consolidate_text_nodes(document.get());
    Reader reader;
    *blocks = reader.blocks(document.get(), 0, lines);
    return !reader.exhausted();
}
