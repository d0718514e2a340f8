/*
 * Turns descriptions of a block's look and of an inline run into Qt formats. Results depend only
 * on the arguments and the current palette, so formats made under another palette keep its
 * colours. Group and box ids travel as custom properties beside the ordinary margins.
 */
#include "app/ui/research_markdown_formats.h"

#include "app/ui/palette.h"
#include "app/ui/research_markdown_objects.h"
#include "app/ui/selection_text.h"

namespace orvex {

QTextBlockFormat researchBlockFormat(const ResearchBlockLook &look)
{
    QTextBlockFormat format;
    format.setLineHeight(look.lineHeight, QTextBlockFormat::ProportionalHeight);
    format.setLeftMargin(look.indent);
    format.setProperty(selectionGroupProperty, look.group);
    // Box id 0 means no box. At indent 0 a quote gets margins of 13 left and 10 right, leaving
    // room for its bar; other boxes get 11 on both sides, one for the border.
    if (look.box) {
        format.setProperty(researchBoxProperty, look.box);
        format.setProperty(researchBoxKindProperty, int(look.boxKind));
        const bool quote = look.boxKind == ResearchBox::quote;
        format.setLeftMargin(look.indent + kResearchBoxPadding + (quote ? kResearchQuoteBar : 1));
        format.setRightMargin(kResearchBoxPadding + (quote ? 0 : 1));
    }
    if (look.top != 0)
        format.setTopMargin(look.top);
    if (look.textIndent != 0)
        format.setTextIndent(look.textIndent);
    return format;
}

QTextCharFormat researchRunFormat(const MarkdownInline &run, const QTextCharFormat &base)
{
    QTextCharFormat format = base;
    // A base already heavier than 700 keeps its weight.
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
    if (run.kind == MarkdownInline::Kind::code) {
        // One pixel below the base but never under 11: a base of 13 gives 12, a base of 11 stays
        // 11.
        format.setFont(researchFont(qMax(11, base.font().pixelSize() - 1), 400, true));
        format.setBackground(macSurface());
    } else if (run.kind == MarkdownInline::Kind::footnoteReference) {
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        format.setForeground(accent());
    }
    return format;
}

} // namespace orvex
