/*
 * Writes Markdown blocks into a QTextDocument and, when the Markdown changes, rewrites only from
 * the first changed block on. A Builder adds text at the end of the document through one cursor
 * and records for each top-level block where its text starts and how many tables and boxes came
 * before it. An update compares the new blocks with the previous build, cuts the document at the
 * first difference and lets a new Builder go on from those records. Each build or update is
 * wrapped in a single edit block, and the build it returns is the input for the next update.
 */
#include "app/ui/research_markdown_document.h"

#include "app/ui/long_run_breaker.h"
#include "app/ui/palette.h"
#include "app/ui/research_markdown_change.h"
#include "app/ui/research_markdown_formats.h"
#include "app/ui/research_markdown_objects.h"
#include "app/ui/research_markdown_policy.h"
#include "app/ui/selection_text.h"
#include "app/ui/text_style.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

namespace orvex {

namespace {

// Serves for one run: blocks, then finish, which moves the records out. It keeps references to the
// document and the options, so both must outlive it.
class Builder {
public:
    Builder(QTextDocument &document, const ResearchDocumentOptions &options)
        : _document(document), _options(options), _cursor(&document)
    {
    }

    // Goes on after the first `kept` blocks of `previous`, which the document still holds.
    Builder(QTextDocument &document, const ResearchDocumentOptions &options,
        const ResearchDocumentBuild &previous, qsizetype kept)
        : Builder(document, options)
    {
        _build.blocks = previous.blocks.first(kept);
        _build.firstTextBlocks = previous.firstTextBlocks.first(kept);
        _build.tablesBefore = previous.tablesBefore.first(kept);
        _build.boxesBefore = previous.boxesBefore.first(kept);
        // Box numbers go on from where the first replaced block began. If the kept blocks hold two
        // boxes, the next quote becomes box 3, the number a full build would give it.
        _boxCount
            = kept < previous.boxesBefore.size() ? previous.boxesBefore[kept] : previous.boxCount;
        _groupCount = int(kept);
        _cursor.movePosition(QTextCursor::End);
        // The document already has text, so the next element is inserted after it, with a gap, and
        // does not take over the first text block.
        _fresh = false;
        _first = false;
    }

    void blocks(const QList<MarkdownBlock> &blocks)
    {
        for (const MarkdownBlock &block : blocks) {
            // Groups are numbered from 1 by top-level block, so the number equals the block's
            // place in the list plus one. All text blocks of one element share it.
            _group = ++_groupCount;
            _gapBefore = !_first;
            _first = false;
            _build.blocks.append(block);
            // An empty document still has one text block, which the first text written takes over;
            // later text goes into the block after the cursor's. An element that writes nothing,
            // such as an empty list, therefore records the same number as the one after it.
            _build.firstTextBlocks.append(_fresh ? 0 : _cursor.blockNumber() + 1);
            // Both counts are taken before the element is written, so that they tell what to go
            // back to when it is replaced.
            _build.tablesBefore.append(ResearchObjectPainter::of(_document).tableCount());
            _build.boxesBefore.append(_boxCount);
            topLevel(block);
        }
    }

private:
    // What nested elements inherit. It is passed down as a copy, so an inner quote or list cannot
    // alter the box or the indent of what follows it.
    struct Context {
        qreal indent = 0;
        int box = 0;
        ResearchBox boxKind = ResearchBox::quote;
    };

    void topLevel(const MarkdownBlock &block) { element(block, Context()); }

    void element(const MarkdownBlock &block, const Context &context)
    {
        switch (block.kind) {
        case MarkdownBlock::Kind::paragraph:
            paragraph(block.inlines, context, bodyFormat(13));
            break;
        case MarkdownBlock::Kind::heading:
            paragraph(block.inlines, context, headingFormat(block.level), 100);
            break;
        case MarkdownBlock::Kind::codeBlock:
        case MarkdownBlock::Kind::math:
            boxedSource(block, context);
            break;
        case MarkdownBlock::Kind::quote: {
            Context inner = context;
            // Every quote gets a number of its own, so that two quotes in a row, or one within
            // another, stay separate boxes.
            inner.box = ++_boxCount;
            inner.boxKind = ResearchBox::quote;
            for (const MarkdownBlock &child : block.children)
                element(child, inner);
            break;
        }
        case MarkdownBlock::Kind::list:
            list(block, context);
            break;
        case MarkdownBlock::Kind::table:
            table(block);
            break;
        case MarkdownBlock::Kind::thematicBreak:
        case MarkdownBlock::Kind::footnotes: {
            QTextBlockFormat rule = blockFormat(context);
            rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength());
            // The rule is left out of its element's selection group. The change is made on a copy,
            // so the cached format keeps its group.
            rule.clearProperty(selectionGroupProperty);
            startBlock(rule, bodyFormat(6));
            // A thematic break has no children and ends with the rule; a footnotes block goes on
            // with its definitions, numbered by their level.
            for (const MarkdownBlock &definition : block.children)
                listItem(definition, context,
                    marker(
                        ResearchObject::listMarker, QStringLiteral("%1.").arg(definition.level)));
            break;
        }
        case MarkdownBlock::Kind::listItem:
        case MarkdownBlock::Kind::footnoteDefinition:
            listItem(block, context, {});
            break;
        }
    }

    QTextCharFormat headingFormat(int level)
    {
        switch (level) {
        case 1:
            return bodyFormat(15, 700);
        case 2:
            return bodyFormat(14, 700);
        case 3:
            return bodyFormat(14, 600);
        default:
            return bodyFormat(13, 600);
        }
    }

    // The format of the next block, made once per look: a format made afresh costs its
    // properties, and its hash at every insertion.
    QTextBlockFormat blockFormat(const Context &context, int lineHeight = 165, qreal textIndent = 0)
    {
        // This call uses up state: the gap goes to the first text block of a top-level element and
        // the padding to the first one of a box. Each text block must therefore ask for its format
        // once, right before it is started. The first paragraph of a quote that follows another
        // element gets both, padding plus gap.
        qreal top = 0;
        if (context.box && _boxStarted != context.box) {
            _boxStarted = context.box;
            top = kResearchBoxPadding;
        }
        if (_gapBefore) {
            top += kResearchBlockGap;
            _gapBefore = false;
        }
        // The group is part of the key, so text blocks share a format only within one top-level
        // element.
        const ResearchBlockLook look {
            context.indent, context.box, context.boxKind, _group, lineHeight, top, textIndent};
        return cached(_blockFormats, look, [&] { return researchBlockFormat(look); });
    }

    void startBlock(const QTextBlockFormat &format, const QTextCharFormat &charFormat)
    {
        // Within a text block the breaker carries on from run to run, so that a long word is
        // followed across a change of style; a new text block starts it anew.
        _breaker.reset();
        // Has to run before the insertion, while the cursor still stands in the last text block of
        // the box.
        closeBox(format.property(researchBoxProperty).toInt());
        // The empty text block of a new document is given the format instead of being followed by
        // another, which would leave a blank line at the top.
        if (_fresh) {
            _cursor.setBlockFormat(format);
            _cursor.setBlockCharFormat(charFormat);
            _cursor.setCharFormat(charFormat);
            _fresh = false;
        } else {
            _cursor.insertBlock(format, charFormat);
        }
        // Set before the edit's layout, which would otherwise drop them.
        if (_options.keepGlyphs)
            _cursor.block().layout()->setCacheEnabled(true);
    }

    // Leaves padding below a box once the blocks after it no longer belong to it.
    void closeBox(int nextBox)
    {
        // Nothing to do when no box is open or the next text block belongs to the same one. A box
        // number of 0 means no box.
        if (!_boxStarted || _boxStarted == nextBox)
            return;
        QTextBlockFormat last = _cursor.blockFormat();
        last.setBottomMargin(kResearchBoxPadding);
        _cursor.setBlockFormat(last);
        _boxStarted = 0;
    }

    void paragraph(const MarkdownInlines &inlines, const Context &context,
        const QTextCharFormat &base, int lineHeight = 165, const QTextCharFormat *lead = nullptr)
    {
        startBlock(blockFormat(context, lineHeight), base);
        if (lead)
            _cursor.insertText(QString(QChar::ObjectReplacementCharacter), *lead);
        inlineRuns(inlines, base);
    }

    static bool isText(const MarkdownInline &run)
    {
        return run.kind == MarkdownInline::Kind::text
            || run.kind == MarkdownInline::Kind::softBreak;
    }

    // Consecutive text and soft breaks of one style go in as one piece: every insertion costs a
    // format lookup, and every piece the layout a shaping run of its own.
    void inlineRuns(const MarkdownInlines &runs, const QTextCharFormat &base)
    {
        for (qsizetype i = 0; i < runs.size();) {
            const MarkdownInline &first = runs[i];
            if (!isText(first)) {
                inlineRun(first, base);
                ++i;
                continue;
            }
            MarkdownInline merged = first;
            merged.kind = MarkdownInline::Kind::text;
            merged.text.clear();
            // The first run always passes its own test, so the index moves on at least once.
            // "one", a soft break and "two" in one style go in as "one two"; a bold run after them
            // starts a new piece.
            for (; i < runs.size() && isText(runs[i]) && runs[i].strong == first.strong
                 && runs[i].emphasis == first.emphasis && runs[i].link == first.link;
                 ++i)
                merged.text += runs[i].kind == MarkdownInline::Kind::softBreak ? QStringLiteral(" ")
                                                                               : runs[i].text;
            inlineRun(merged, base);
        }
    }

    // Text of a block, with a break, copied as nothing, in runs too long to break well.
    void insertText(const QString &text, const QTextCharFormat &format)
    {
        _breaker.feed(
            text,
            [&](QStringView piece) {
                // A piece as long as the text is the whole text, so the string can be passed on
                // without a copy.
                if (!piece.isEmpty())
                    _cursor.insertText(
                        piece.size() == text.size() ? text : piece.toString(), format);
            },
            [&] {
                QTextCharFormat gap = format;
                gap.setProperty(selectionCopyAsProperty, QString());
                _cursor.insertText(QString(LongRunBreaker::kBreak), gap);
            });
    }

    // The body formats, made once per document.
    QTextCharFormat bodyFormat(int pixelSize, int weight = 400)
    {
        // Size and weight make one key: 15 pixels at weight 700 gives 15700. Keys stay distinct
        // because the weights used are below 1000.
        return cached(_formats, pixelSize * 1000 + weight,
            [&] { return researchTextFormat(pixelSize, weight); });
    }

    // A run's format, made once per look like the block formats.
    const QTextCharFormat &runFormat(const MarkdownInline &run, const QTextCharFormat &base)
    {
        // The base format enters the key only by its size and weight. Bases that differ in
        // anything else, such as colour, would be given each other's run formats.
        const ResearchRunLook look {
            base.fontPointSize(), base.fontWeight(), run.kind, run.strong, run.emphasis, run.link};
        return cached(_runFormats, look, [&] { return researchRunFormat(run, base); });
    }

    void inlineRun(const MarkdownInline &run, const QTextCharFormat &base)
    {
        switch (run.kind) {
        case MarkdownInline::Kind::text:
        case MarkdownInline::Kind::code:
        case MarkdownInline::Kind::footnoteReference:
            insertText(run.text, runFormat(run, base));
            break;
        case MarkdownInline::Kind::softBreak:
            _cursor.insertText(QStringLiteral(" "), runFormat(run, base));
            break;
        case MarkdownInline::Kind::lineBreak:
            // A line separator breaks the line without starting a new text block, so the paragraph
            // keeps its margins and the recorded block numbers stay right.
            _cursor.insertText(QString(QChar::LineSeparator), runFormat(run, base));
            break;
        case MarkdownInline::Kind::stock: {
            QTextCharFormat chip
                = researchObjectFormat(ResearchObject::stockChip, run.text, run.text, run.text);
            chip.setProperty(researchObjectDisabledProperty, !_options.stockChipsEnabled);
            _cursor.insertText(QString(QChar::ObjectReplacementCharacter), chip);
            break;
        }
        case MarkdownInline::Kind::image:
            image(run, base);
            break;
        }
    }

    void image(const MarkdownInline &run, const QTextCharFormat &base)
    {
        const QUrl address(run.link.value_or(QString()));
        const auto muted12 = [&](const QString &text) {
            _cursor.insertText(text, researchTextFormat(12, 400, muted()));
            // Goes back to the paragraph's format, as the cursor would otherwise keep the muted
            // one.
            _cursor.setCharFormat(base);
        };
        // Checked before the image's state is asked for, so a refused address leaves only a note
        // with the image's label.
        if (!isSafeResearchImage(address)) {
            muted12(QStringLiteral("[Image blocked: %1]").arg(run.text));
            return;
        }
        const ResearchImageState state
            = _options.imageState ? _options.imageState(address) : ResearchImageState();
        switch (state.stage) {
        case ResearchImageState::Stage::notRequested: {
            const QString label = QStringLiteral("Load image from %1").arg(address.host());
            _cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                researchObjectFormat(
                    ResearchObject::imageButton, address.toString(), label, label));
            break;
        }
        case ResearchImageState::Stage::loading:
            muted12(QStringLiteral("Loading image from %1…").arg(address.host()));
            break;
        case ResearchImageState::Stage::failed:
        case ResearchImageState::Stage::loaded:
            // The image decides, not the stage: without one, both stages show the same note.
            if (state.image.isNull()) {
                muted12(QStringLiteral("Image unavailable: %1").arg(run.text));
                break;
            }
            // The smallest of the maximum size, the width at hand and the image's own size, so a
            // picture is never enlarged. If the maximum does not limit it, a 1200 by 400 image in
            // a width of 600 gets a bound of 600 by 400 and is shown at 600 by 200. The 1e9 leaves
            // the height free, and a width of zero or less counts as 1.
            const QSizeF bound = QSizeF(kResearchImageMaxSize)
                                     .boundedTo(QSizeF(qMax(1, _options.availableWidth), 1e9))
                                     .boundedTo(QSizeF(state.image.size()));
            const QSizeF size = QSizeF(state.image.size()).scaled(bound, Qt::KeepAspectRatio);
            // Registered under the address that the picture names, before the picture is inserted,
            // so that the layout finds the image.
            _document.addResource(QTextDocument::ImageResource, address, state.image);
            QTextImageFormat picture;
            picture.setName(address.toString());
            picture.setWidth(size.width());
            picture.setHeight(size.height());
            picture.setToolTip(run.text);
            picture.setProperty(selectionCopyAsProperty, run.text);
            keepLineHeightAroundPicture(base);
            _cursor.insertImage(picture);
        }
    }

    // A proportional line height would stretch the picture's line too: text lines keep their
    // spacing as a minimum instead.
    void keepLineHeightAroundPicture(const QTextCharFormat &base)
    {
        QTextBlockFormat block = _cursor.blockFormat();
        if (block.lineHeightType() != QTextBlockFormat::ProportionalHeight)
            return;
        // A font height of 20 at 165 percent becomes a minimum of 33. A second picture in the same
        // paragraph finds the type already changed and returns above.
        const qreal lineHeight = QFontMetricsF(base.font()).height() * block.lineHeight() / 100;
        block.setLineHeight(lineHeight, QTextBlockFormat::MinimumHeight);
        _cursor.setBlockFormat(block);
    }

    void boxedSource(const MarkdownBlock &block, const Context &context)
    {
        Context inner = context;
        inner.box = ++_boxCount;
        inner.boxKind
            = block.kind == MarkdownBlock::Kind::math ? ResearchBox::math : ResearchBox::code;
        QTextCharFormat format;
        format.setFont(researchFont(inner.boxKind == ResearchBox::math ? 13 : 12, 400, true));
        format.setForeground(ink());
        startBlock(blockFormat(inner, 140), format);
        QString source = block.literal;
        // Inserted newlines would each start a text block without this box's handling. Line
        // separators keep the whole source in one text block.
        source.replace(u'\n', QChar::LineSeparator);
        insertText(source, format);
    }

    QTextCharFormat marker(ResearchObject kind, const QString &text)
    {
        // The copied form has a space after it, so that a copied entry reads "1. text".
        return researchObjectFormat(kind, text, text, text + u' ');
    }

    void list(const MarkdownBlock &block, const Context &context)
    {
        int number = block.start;
        for (const MarkdownBlock &item : block.children) {
            // The optional tells whether this is a task at all, its value whether it is done.
            if (item.task)
                listItem(item, context,
                    researchObjectFormat(ResearchObject::taskMarker,
                        *item.task ? QStringLiteral("x") : QString(), QString(),
                        *item.task ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")));
            else
                listItem(item, context,
                    marker(ResearchObject::listMarker,
                        block.ordered ? QStringLiteral("%1.").arg(number) : QStringLiteral("•")));
            // Tasks count too: in an ordered list from 3 whose second item is a task, the third
            // item is numbered 5.
            ++number;
        }
    }

    // An entry with a marker in the gutter: its first paragraph carries the marker, everything
    // else of it is indented to the text.
    void listItem(const MarkdownBlock &item, const Context &context,
        const std::optional<QTextCharFormat> &lead)
    {
        Context inner = context;
        inner.indent += kResearchMarkerWidth;
        bool first = true;
        for (const MarkdownBlock &child : item.children) {
            if (first && child.kind == MarkdownBlock::Kind::paragraph && lead) {
                // The negative text indent pulls the first line back by the marker's width, so the
                // marker stands at the outer indent while wrapped lines align with the text.
                startBlock(blockFormat(inner, 165, -kResearchMarkerWidth), bodyFormat(13));
                _cursor.insertText(QString(QChar::ObjectReplacementCharacter), *lead);
                inlineRuns(child.inlines, bodyFormat(13));
            } else {
                element(child, inner);
            }
            first = false;
        }
        // An empty item has no paragraph to carry its marker, so it gets a text block holding the
        // marker alone.
        if (item.children.isEmpty() && lead) {
            startBlock(blockFormat(inner, 165, -kResearchMarkerWidth), bodyFormat(13));
            _cursor.insertText(QString(QChar::ObjectReplacementCharacter), *lead);
        }
    }

    // Each row is one block holding the row as an inline object, so rows select and copy as
    // lines and only rows on screen are drawn.
    void table(const MarkdownBlock &block)
    {
        // Rows are written outside any box, so a box that is still open must get its bottom
        // padding now.
        closeBox(0);
        if (block.rows.isEmpty() || block.alignments.isEmpty())
            return;
        ResearchObjectPainter &painter = ResearchObjectPainter::of(_document);
        auto rows = std::make_unique<ResearchTable>(
            block, ResearchTable::Options {_options.stockChipsEnabled, _options.imageState});
        ResearchTable &table = *rows;
        // The painter takes over the table, which stays at the same address, so the reference
        // above remains good for the loop. The index goes into each row's format, from which the
        // row's table is found again.
        const int index = painter.addTable(std::move(rows));
        QTextCharFormat glue;
        // A font of size 1 keeps the text around the object from adding height to the row.
        glue.setFont(researchFont(1));
        for (int row = 0; row < table.rowCount(); ++row) {
            // The default context leaves out the indent and box of a surrounding list or quote.
            // The gap before the table goes to its first row, as blockFormat uses it up there.
            QTextBlockFormat format = blockFormat(Context(), 100);
            if (row == table.rowCount() - 1)
                format.setBottomMargin(kResearchBlockGap);
            startBlock(format, glue);
            QTextCharFormat object = researchObjectFormat(
                ResearchObject::tableRow, QString(), QString(), table.copyText(row));
            object.setProperty(researchTableProperty, index);
            object.setProperty(researchTableRowProperty, row);
            _cursor.insertText(QString(QChar::ObjectReplacementCharacter), object);
        }
    }

    QTextDocument &_document;
    const ResearchDocumentOptions &_options;
    QTextCursor _cursor;
    bool _fresh = true;
    bool _first = true;
    bool _gapBefore = false;
    int _group = 0;
    int _groupCount = 0;
    int _boxCount = 0;
    // The box last given its top padding and not yet closed, 0 for none.
    int _boxStarted = 0;
    LongRunBreaker _breaker;
    QHash<int, QTextCharFormat> _formats;
    QHash<ResearchBlockLook, QTextBlockFormat> _blockFormats;
    QHash<ResearchRunLook, QTextCharFormat> _runFormats;
    ResearchDocumentBuild _build;

public:
    ResearchDocumentBuild finish()
    {
        // No further text block will close the last box, so it gets its padding here.
        closeBox(0);
        _build.boxCount = _boxCount;
        return std::move(_build);
    }
};

} // namespace

ResearchDocumentBuild buildResearchDocument(QTextDocument &document,
    const QList<MarkdownBlock> &blocks, const ResearchDocumentOptions &options)
{
    prepareResearchDocument(document);
    // One edit: the layout runs once, at the end.
    QTextCursor edit(&document);
    // Edit blocks belong to the document, so this one also covers the changes made through the
    // Builder's own cursor.
    edit.beginEditBlock();
    Builder builder(document, options);
    builder.blocks(blocks);
    ResearchDocumentBuild build = builder.finish();
    edit.endEditBlock();
    return build;
}

ResearchDocumentBuild updateResearchDocument(QTextDocument &document,
    const ResearchDocumentBuild &previous, const QList<MarkdownBlock> &blocks,
    const ResearchDocumentOptions &options)
{
    // Counts the equal blocks at the start. Going from A B C to A B D E keeps two: C is removed, D
    // and E are written.
    qsizetype kept = 0;
    while (kept < blocks.size() && kept < previous.blocks.size()
        && blocks[kept] == previous.blocks[kept])
        ++kept;
    if (kept == blocks.size() && kept == previous.blocks.size())
        return previous;
    // The first changed block must start a text block after the kept ones: the document's first
    // block cannot be taken out.
    const int firstChanged
        = kept < previous.blocks.size() ? previous.firstTextBlocks[kept] : document.blockCount();
    // The second test also covers kept blocks that wrote no text, after which the first changed
    // one still begins in the first text block.
    if (kept == 0 || firstChanged == 0)
        return buildResearchDocument(document, blocks, options);
    QTextCursor edit(&document);
    edit.beginEditBlock();
    // Where the edit starts when text is only added. The character count includes the last block's
    // end, so a document holding "abc" counts 4 and this gives 3.
    int editedFrom = document.characterCount() - 1;
    std::optional<TextBlockContent> before;
    if (firstChanged < document.blockCount()) {
        // Taken before the removal below, as afterwards the old text is gone.
        before.emplace(document.findBlockByNumber(firstChanged));
        // One position before the text block lies the break that separates it from the kept text.
        // It is removed too, and the Builder's first insertion makes a new one; if it stayed, an
        // empty text block would remain.
        editedFrom = document.findBlockByNumber(firstChanged).position() - 1;
        edit.setPosition(editedFrom);
        edit.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        edit.removeSelectedText();
        // The new tables then take the indexes of the removed ones, following on from those in the
        // kept blocks.
        ResearchObjectPainter::of(document).dropTablesFrom(previous.tablesBefore[kept]);
    }
    // Made only after the removal, as its constructor moves the cursor to the end of the document,
    // which must be the end of the kept text.
    Builder builder(document, options, previous, kept);
    builder.blocks(blocks.sliced(kept));
    ResearchDocumentBuild build = builder.finish();
    // A block that grew at its end keeps its first lines: the edit counts from the break before
    // its first changed word.
    const QTextBlock rebuilt = document.findBlockByNumber(firstChanged);
    // If "one two" at position 50 grows to "one twofold", the changed word starts at 4 and the
    // edit counts from 53, the space before it. A result of 0 keeps the earlier value, the break
    // before the text block.
    if (const int word = before && rebuilt.isValid() ? firstChangedWord(rebuilt, *before) : 0)
        editedFrom = rebuilt.position() + word - 1;
    build.editedFrom = editedFrom;
    edit.endEditBlock();
    return build;
}

} // namespace orvex
