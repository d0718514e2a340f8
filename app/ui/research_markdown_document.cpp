#include "app/ui/research_markdown_document.h"

#include "app/ui/palette.h"
#include "app/ui/research_markdown_policy.h"
#include "app/ui/selection_text.h"
#include "app/ui/text_style.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextObjectInterface>
#include <QTextTable>

namespace orvex {

namespace {

constexpr int kObjectType = QTextFormat::UserObject + 0x5f;
constexpr qreal kMarkerWidth = 22;
constexpr qreal kBlockGap = 10;
constexpr qreal kBoxPadding = 10;
constexpr qreal kQuoteBar = 3;
// The "image" glyph of the Material Icons font.
constexpr char16_t kImageIcon = 0xE3F4;

QFont researchFont(int pixelSize, int weight = 400, bool monospace = false)
{
    if (!monospace)
        return textFont({.size = qreal(pixelSize), .weight = weight});
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

QTextCharFormat textFormat(int pixelSize, int weight = 400, const QColor &color = ink())
{
    QTextCharFormat format;
    format.setFont(researchFont(pixelSize, weight));
    format.setForeground(color);
    return format;
}

// Draws stock chips, list markers and image buttons, reading the palette as it paints.
class ObjectPainter : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &format) override
    {
        const QString label = format.stringProperty(researchObjectLabelProperty);
        switch (ResearchObject(format.intProperty(researchObjectProperty))) {
        case ResearchObject::stockChip: {
            const QFontMetricsF metrics(researchFont(11));
            return {metrics.horizontalAdvance(label) + 14, metrics.height() + 6};
        }
        case ResearchObject::listMarker:
        case ResearchObject::taskMarker:
            return {kMarkerWidth, QFontMetricsF(researchFont(13)).height()};
        case ResearchObject::imageButton: {
            const QFontMetricsF metrics(researchFont(12, 600));
            return {metrics.horizontalAdvance(label) + 20 + 16 + 6, 26};
        }
        }
        return {};
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int,
        const QTextFormat &format) override
    {
        const QString label = format.stringProperty(researchObjectLabelProperty);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        switch (ResearchObject(format.intProperty(researchObjectProperty))) {
        case ResearchObject::stockChip:
            painter->setPen(QPen(line(), 1));
            painter->setBrush(surface());
            painter->drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
            painter->setFont(researchFont(11));
            painter->setPen(format.boolProperty(researchObjectDisabledProperty) ? muted() : ink());
            painter->drawText(rect, Qt::AlignCenter, label);
            break;
        case ResearchObject::listMarker: {
            const bool ordered = label != u"•";
            painter->setFont(researchFont(13));
            painter->setPen(ink());
            painter->drawText(rect.adjusted(0, 0, ordered ? -6 : 0, 0),
                Qt::AlignVCenter | (ordered ? Qt::AlignRight : Qt::AlignHCenter), label);
            break;
        }
        case ResearchObject::taskMarker: {
            const QRectF box(rect.center().x() - 6, rect.center().y() - 6, 12, 12);
            const bool checked = format.stringProperty(researchObjectValueProperty) == u"x";
            painter->setPen(QPen(checked ? accent() : muted(), 1));
            painter->setBrush(checked ? accent() : Qt::transparent);
            painter->drawRoundedRect(box, 2, 2);
            if (checked) {
                painter->setPen(QPen(onAccent(), 1.6));
                painter->drawPolyline(QList<QPointF> {box.topLeft() + QPointF(2.8, 6.2),
                    box.topLeft() + QPointF(5.2, 8.6), box.topLeft() + QPointF(9.4, 3.6)});
            }
            break;
        }
        case ResearchObject::imageButton: {
            painter->setPen(QPen(lineStrong(), 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
            QFont icons(QStringLiteral("Material Icons"));
            icons.setPixelSize(16);
            painter->setFont(icons);
            painter->setPen(accent());
            const QRectF iconRect(rect.left() + 10, rect.center().y() - 8, 16, 16);
            painter->drawText(iconRect, Qt::AlignCenter, QString(QChar(kImageIcon)));
            painter->setFont(researchFont(12, 600));
            painter->drawText(rect.adjusted(10 + 16 + 6, 0, -10, 0), Qt::AlignVCenter, label);
            break;
        }
        }
        painter->restore();
    }
};

QTextCharFormat objectFormat(
    ResearchObject kind, const QString &value, const QString &label, const QString &copyAs)
{
    QTextCharFormat format;
    format.setObjectType(kObjectType);
    format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    format.setProperty(researchObjectProperty, int(kind));
    format.setProperty(researchObjectValueProperty, value);
    format.setProperty(researchObjectLabelProperty, label);
    format.setProperty(selectionCopyAsProperty, copyAs);
    return format;
}

class Builder {
public:
    Builder(QTextDocument &document, const ResearchDocumentOptions &options)
        : _document(document), _options(options), _cursor(&document)
    {
    }

    void blocks(const QList<MarkdownBlock> &blocks)
    {
        for (const MarkdownBlock &block : blocks) {
            _group = ++_groupCount;
            _gapBefore = !_first;
            _first = false;
            topLevel(block);
        }
    }

private:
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
            paragraph(block.inlines, context, textFormat(13));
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
            rule.clearProperty(selectionGroupProperty);
            startBlock(rule, textFormat(6));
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

    static QTextCharFormat headingFormat(int level)
    {
        switch (level) {
        case 1:
            return textFormat(15, 700);
        case 2:
            return textFormat(14, 700);
        case 3:
            return textFormat(14, 600);
        default:
            return textFormat(13, 600);
        }
    }

    QTextBlockFormat blockFormat(const Context &context, int lineHeight = 165)
    {
        QTextBlockFormat format;
        format.setLineHeight(lineHeight, QTextBlockFormat::ProportionalHeight);
        format.setLeftMargin(context.indent);
        format.setProperty(selectionGroupProperty, _group);
        if (context.box) {
            format.setProperty(researchBoxProperty, context.box);
            format.setProperty(researchBoxKindProperty, int(context.boxKind));
            const bool quote = context.boxKind == ResearchBox::quote;
            format.setLeftMargin(context.indent + kBoxPadding + (quote ? kQuoteBar : 1));
            format.setRightMargin(kBoxPadding + (quote ? 0 : 1));
            if (_boxStarted != context.box) {
                _boxStarted = context.box;
                format.setTopMargin(kBoxPadding);
            }
        }
        if (_gapBefore) {
            format.setTopMargin(format.topMargin() + kBlockGap);
            _gapBefore = false;
        }
        return format;
    }

    void startBlock(const QTextBlockFormat &format, const QTextCharFormat &charFormat)
    {
        closeBox(format.property(researchBoxProperty).toInt());
        if (_fresh) {
            _cursor.setBlockFormat(format);
            _cursor.setBlockCharFormat(charFormat);
            _cursor.setCharFormat(charFormat);
            _fresh = false;
        } else {
            _cursor.insertBlock(format, charFormat);
        }
    }

    // Leaves padding below a box once the blocks after it no longer belong to it.
    void closeBox(int nextBox)
    {
        if (!_boxStarted || _boxStarted == nextBox)
            return;
        QTextBlockFormat last = _cursor.blockFormat();
        last.setBottomMargin(kBoxPadding);
        _cursor.setBlockFormat(last);
        _boxStarted = 0;
    }

    void paragraph(const MarkdownInlines &inlines, const Context &context,
        const QTextCharFormat &base, int lineHeight = 165, const QTextCharFormat *lead = nullptr)
    {
        startBlock(blockFormat(context, lineHeight), base);
        if (lead)
            _cursor.insertText(QString(QChar::ObjectReplacementCharacter), *lead);
        for (const MarkdownInline &run : inlines)
            inlineRun(run, base);
    }

    void inlineRun(const MarkdownInline &run, const QTextCharFormat &base)
    {
        QTextCharFormat format = base;
        if (run.strong)
            format.setFontWeight(qMax(700, base.fontWeight()));
        if (run.emphasis)
            format.setFontItalic(true);
        if (run.link) {
            format.setAnchor(true);
            format.setAnchorHref(*run.link);
            format.setForeground(accent());
            format.setFontUnderline(false);
        }
        switch (run.kind) {
        case MarkdownInline::Kind::text:
            _cursor.insertText(run.text, format);
            break;
        case MarkdownInline::Kind::code:
            format.setFont(researchFont(qMax(11, base.font().pixelSize() - 1), 400, true));
            format.setBackground(macSurface());
            _cursor.insertText(run.text, format);
            break;
        case MarkdownInline::Kind::softBreak:
            _cursor.insertText(QStringLiteral(" "), format);
            break;
        case MarkdownInline::Kind::lineBreak:
            _cursor.insertText(QString(QChar::LineSeparator), format);
            break;
        case MarkdownInline::Kind::footnoteReference:
            format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
            format.setForeground(accent());
            _cursor.insertText(run.text, format);
            break;
        case MarkdownInline::Kind::stock: {
            QTextCharFormat chip
                = objectFormat(ResearchObject::stockChip, run.text, run.text, run.text);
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
            _cursor.insertText(text, textFormat(12, 400, muted()));
            _cursor.setCharFormat(base);
        };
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
                objectFormat(ResearchObject::imageButton, address.toString(), label, label));
            break;
        }
        case ResearchImageState::Stage::loading:
            muted12(QStringLiteral("Loading image from %1…").arg(address.host()));
            break;
        case ResearchImageState::Stage::failed:
        case ResearchImageState::Stage::loaded:
            if (state.image.isNull()) {
                muted12(QStringLiteral("Image unavailable: %1").arg(run.text));
                break;
            }
            const QSizeF bound = QSizeF(kResearchImageMaxSize)
                                     .boundedTo(QSizeF(qMax(1, _options.availableWidth), 1e9))
                                     .boundedTo(QSizeF(state.image.size()));
            const QSizeF size = QSizeF(state.image.size()).scaled(bound, Qt::KeepAspectRatio);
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
        source.replace(u'\n', QChar::LineSeparator);
        _cursor.insertText(source, format);
    }

    QTextCharFormat marker(ResearchObject kind, const QString &text)
    {
        return objectFormat(kind, text, text, text + u' ');
    }

    void list(const MarkdownBlock &block, const Context &context)
    {
        int number = block.start;
        for (const MarkdownBlock &item : block.children) {
            if (item.task)
                listItem(item, context,
                    objectFormat(ResearchObject::taskMarker,
                        *item.task ? QStringLiteral("x") : QString(), QString(),
                        *item.task ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")));
            else
                listItem(item, context,
                    marker(ResearchObject::listMarker,
                        block.ordered ? QStringLiteral("%1.").arg(number) : QStringLiteral("•")));
            ++number;
        }
    }

    // An entry with a marker in the gutter: its first paragraph carries the marker, everything
    // else of it is indented to the text.
    void listItem(const MarkdownBlock &item, const Context &context,
        const std::optional<QTextCharFormat> &lead)
    {
        Context inner = context;
        inner.indent += kMarkerWidth;
        bool first = true;
        for (const MarkdownBlock &child : item.children) {
            if (first && child.kind == MarkdownBlock::Kind::paragraph && lead) {
                QTextBlockFormat format = blockFormat(inner);
                format.setTextIndent(-kMarkerWidth);
                startBlock(format, textFormat(13));
                _cursor.insertText(QString(QChar::ObjectReplacementCharacter), *lead);
                for (const MarkdownInline &run : child.inlines)
                    inlineRun(run, textFormat(13));
            } else {
                element(child, inner);
            }
            first = false;
        }
        if (item.children.isEmpty() && lead) {
            QTextBlockFormat format = blockFormat(inner);
            format.setTextIndent(-kMarkerWidth);
            startBlock(format, textFormat(13));
            _cursor.insertText(QString(QChar::ObjectReplacementCharacter), *lead);
        }
    }

    void table(const MarkdownBlock &block)
    {
        closeBox(0);
        const int rows = int(block.rows.size());
        const int columns = int(block.alignments.size());
        if (rows == 0 || columns == 0)
            return;
        QTextTableFormat format;
        format.setBorder(1);
        format.setBorderBrush(line());
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(true);
        format.setCellPadding(kBoxPadding);
        format.setCellSpacing(0);
        format.setHeaderRowCount(1);
        format.setTopMargin(_gapBefore ? kBlockGap : 0);
        format.setBottomMargin(kBlockGap);
        _gapBefore = false;
        if (_fresh) {
            // A table cannot replace the empty first block, only follow it.
            QTextBlockFormat none;
            none.setLineHeight(1, QTextBlockFormat::FixedHeight);
            _cursor.setBlockFormat(none);
        }
        QTextTable *table = _cursor.insertTable(rows, columns, format);
        for (int row = 0; row < rows; ++row) {
            const bool header = row == 0;
            for (int column = 0; column < columns; ++column) {
                QTextCursor cell = table->cellAt(row, column).firstCursorPosition();
                QTextBlockFormat cellFormat;
                cellFormat.setLineHeight(header ? 130 : 150, QTextBlockFormat::ProportionalHeight);
                cellFormat.setAlignment(alignment(block.alignments[column]));
                cellFormat.setProperty(selectionGroupProperty, _group);
                cellFormat.setProperty(selectionRowProperty, row);
                cell.setBlockFormat(cellFormat);
                std::swap(cell, _cursor);
                for (const MarkdownInline &run : block.rows[row][column])
                    inlineRun(run, textFormat(12, header ? 600 : 400));
                std::swap(cell, _cursor);
            }
        }
        _cursor.movePosition(QTextCursor::End);
        _fresh = true;
    }

    static Qt::Alignment alignment(MarkdownBlock::Alignment alignment)
    {
        switch (alignment) {
        case MarkdownBlock::Alignment::center:
            return Qt::AlignHCenter;
        case MarkdownBlock::Alignment::right:
            return Qt::AlignRight;
        default:
            return Qt::AlignLeft;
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
    int _boxStarted = 0;

public:
    void finish() { closeBox(0); }
};

void prepare(QTextDocument &document)
{
    document.clear();
    document.setDocumentMargin(0);
    document.setDefaultFont(researchFont(13));
    if (!document.findChild<ObjectPainter *>())
        document.documentLayout()->registerHandler(kObjectType, new ObjectPainter(&document));
}

} // namespace

void buildResearchDocument(QTextDocument &document, const QList<MarkdownBlock> &blocks,
    const ResearchDocumentOptions &options)
{
    prepare(document);
    Builder builder(document, options);
    builder.blocks(blocks);
    builder.finish();
}

void buildPlainResearchDocument(QTextDocument &document, const QString &text)
{
    prepare(document);
    QTextCursor cursor(&document);
    QTextBlockFormat format;
    format.setLineHeight(165, QTextBlockFormat::ProportionalHeight);
    format.setProperty(selectionGroupProperty, 1);
    cursor.setBlockFormat(format);
    appendPlainResearchText(document, text);
}

void appendPlainResearchText(QTextDocument &document, QString text)
{
    // One block with line separators lays out far faster than a block per line.
    text.replace(u'\n', QChar::LineSeparator);
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text, textFormat(13));
}

} // namespace orvex

#include "research_markdown_document.moc"
