/*
 * Builds the widgets that report layers are composed of: a framed card, a block of Markdown prose
 * and a bulleted list made of such prose. All content is laid out in the constructors. Prose
 * resolves its figures against the payload first, then picks a light paragraph widget or the full
 * Markdown view, whose links go to the handlers in the context.
 */
#include "app/research/report/orvex_research_dossier_blocks.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/report/orvex_research_dossier_narrative.h"
#include "app/ui/box_painting.h"
#include "app/ui/research_markdown_parse.h"
#include "app/ui/research_paragraph.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace orvex {

OrvexResearchSectionCard::OrvexResearchSectionCard(const QString &title, const QString &subtitle,
    QWidget *child, const QString &key, QWidget *parent)
    : QWidget(parent)
{
    if (!key.isEmpty())
        setObjectName(key);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    auto *heading = new StyledText(title, {14, 700}, &ink);
    heading->setMaxLines(4);
    column->addWidget(heading);
    if (!subtitle.isEmpty()) {
        column->addSpacing(2);
        auto *caption = new StyledText(subtitle, {12, 400}, &muted);
        caption->setMaxLines(4);
        column->addWidget(caption);
    }
    // Added even when there is no child, so such a card keeps this gap below its heading.
    column->addSpacing(12);
    if (child != nullptr)
        column->addWidget(child);
}

void OrvexResearchSectionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Painted by the card itself, so the child widgets appear on top of it.
    paintCardDecoration(painter, QRectF(rect()));
}

// Figures are resolved before trimming, so the tests below see the final text. Trimming also keeps
// a trailing blank line from counting as a block break: "Sales rose.\n\n" is still one paragraph.
OrvexResearchProse::OrvexResearchProse(const QString &text, const json::Object &payload,
    const OrvexResearchProseContext &context, QWidget *parent)
    : QWidget(parent), _markdown(resolveOrvexResearchNarrativeText(text, payload).trimmed())
{
    // The text takes the width it is given, up to the measure, and wraps within it.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (_markdown.isEmpty()) {
        // An explicitly hidden widget stays hidden when its parent is shown, and a layout reserves
        // no space for it.
        hide();
        return;
    }
    setMaximumWidth(kOrvexResearchTextWidth);
    // Most report texts are one plain paragraph: those need no text view of their own. A blank
    // line always starts another block.
    if (!_markdown.contains(QStringLiteral("\n\n"))) {
        // The context's reader is preferred when one is set. If reading yields nothing, or the
        // blocks are more than a paragraph widget can show, control falls through to the full
        // view.
        const auto blocks = context.markdown.read ? context.markdown.read(_markdown)
                                                  : parseResearchMarkdown(_markdown);
        if (blocks && ResearchParagraph::canShow(*blocks)) {
            column->addWidget(new ResearchParagraph(*blocks));
            return;
        }
    }
    // The handlers are copied into the lambdas, since a link may be clicked long after the
    // caller's context is gone.
    auto openSource = [open = context.openEvidence](const QString &reference) {
        if (open)
            open(reference);
    };
    auto openStock = [open = context.openStock](const QString &symbol) {
        if (open)
            open(symbol);
    };
    column->addWidget(new ResearchMarkdown(_markdown, std::move(openSource), std::move(openStock),
        false, context.markdown, context.clock));
}

OrvexResearchBulletList::OrvexResearchBulletList(const QStringList &items,
    const json::Object &payload, const OrvexResearchProseContext &context, QWidget *parent)
    : QWidget(parent)
{
    auto *column = builderColumn(this, 8);
    if (items.isEmpty()) {
        hide();
        return;
    }
    // The limit covers the whole row, so the bullet and the 8 pixel gap come out of the 680 and
    // the text gets less.
    setMaximumWidth(kOrvexResearchTextWidth);
    for (const auto &item : items) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto *bullet = new QVBoxLayout;
        bullet->setContentsMargins(0, 0, 0, 0);
        bullet->addWidget(new StyledText(QStringLiteral("\u2022"), {13, 700}, &ink));
        // The stretch pushes the bullet to the top, next to the first line of an item that wraps.
        bullet->addStretch();
        row->addLayout(bullet);
        row->addWidget(new OrvexResearchProse(item, payload, context), 1);
        column->addLayout(row);
    }
}

} // namespace orvex

#include "moc_orvex_research_dossier_blocks.cpp"
