/*
 * Builds the whole reader as a new widget tree from one state value and does not update it in
 * place, so a changed state means calling orvexWireReader again and replacing the old tree.
 * Actions row, header, body and companies are stacked in one column. Click handlers keep their own
 * copies of the callbacks and of the article or symbol, because the buttons live on after the
 * references given to the builder are gone.
 */
#include "app/markets/wire/orvex_wire_reader.h"

#include "app/markets/wire/orvex_wire_glyphs.h"
#include "app/shared/card_tone.h"
#include "app/shared/page_parts.h"
#include "app/shared/referenced_companies.h"
#include "app/shared/tap_box.h"
#include "app/ui/clean_markdown.h"
#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>

namespace orvex {

using namespace wire_glyphs;

namespace {

// The size arrives as an int and is cast because a brace initializer refuses a narrowing
// conversion from int to floating point. The box has no parent yet, so the caller has to place it
// in a layout.
QWidget *messageBox(const QString &text, const ToneBox::Style &style, ColorGetter color, int size)
{
    auto *box = new ToneBox(style);
    box->column()->addWidget(wrappedText(text, {qreal(size), 400}, color));
    return box;
}

QWidget *actionsRow(const OrvexWireReaderState &state, const OrvexWireActions &actions,
    const std::function<void()> &close)
{
    const OrvexWireArticle &article = state.detail.article();
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto *back = new KitButton(KitButton::Kind::outlined, QStringLiteral("Back to OrvexWire"));
    back->setObjectName(QStringLiteral("reader-back-button"));
    back->setGlyph(kBackGlyph, 16);
    back->setFixedButtonHeight(36);
    // The button is also the context object, so the connection ends with it. The connection keeps
    // a copy of close, which must hold a callable, since calling an empty std::function throws.
    QObject::connect(back, &QAbstractButton::clicked, back, close);
    row->addWidget(back);
    row->addStretch(1);
    // The archive time alone decides: unset gives the button, set gives a chip without a handler,
    // so an archived briefing offers no second archive.
    if (!article.archivedAt()) {
        auto *archive = new KitButton(KitButton::Kind::filled,
            orvexWireArchiveLabel(state.archiving, state.generationLocked));
        archive->setObjectName(QStringLiteral("reader-archive-button"));
        archive->setGlyph(kArchiveGlyph, 16);
        archive->setFixedButtonHeight(36);
        archive->setBusy(state.archiving);
        archive->setEnabled(!state.archiving && !state.generationLocked);
        QObject::connect(archive, &QAbstractButton::clicked, archive,
            [archiveIt = actions.archive, article] { archiveIt(article); });
        row->addWidget(archive);
    } else {
        auto *chip = new ToneBox({.fill = &paper, .radius = 6, .padding = {10, 6, 10, 6}});
        chip->setObjectName(QStringLiteral("reader-archived-chip"));
        auto *inner = new QHBoxLayout;
        inner->setSpacing(6);
        inner->addWidget(new IconGlyph(kArchivedGlyph, 14, &muted));
        inner->addWidget(new StyledText(QStringLiteral("Archived"), {12, 600}, &muted));
        chip->column()->addLayout(inner);
        row->addWidget(chip);
    }
    return holder;
}

QWidget *headerCard(const OrvexWireArticle &article, const OrvexWireActions &actions)
{
    auto *card = new ToneBox({.padding = {16, 16, 16, 16}});
    auto *meta = new QHBoxLayout;
    meta->setSpacing(0);
    meta->addWidget(orvexWireTypeBadge(article.articleType(), article.status()));
    if (!article.generatedAtDisplay().isEmpty()) {
        meta->addSpacing(10);
        meta->addWidget(new IconGlyph(kClockGlyph, 14, &muted));
        meta->addSpacing(5);
        meta->addWidget(new StyledText(article.generatedAtDisplay(), {13, 400}, &muted));
    }
    meta->addStretch(1);
    card->column()->addLayout(meta);
    card->column()->addSpacing(14);
    StyledText *title = wrappedText(article.displayTitle(), {15, 700, -0.6, 1.25}, &ink, 6);
    title->setObjectName(QStringLiteral("reader-title"));
    card->column()->addWidget(title);
    if (!article.tickers().isEmpty()) {
        card->column()->addSpacing(16);
        QList<QWidget *> chips;
        for (const QString &symbol : article.tickers()) {
            // The lambda copies the symbol because the loop variable is only a reference to a list
            // element, which the chip may outlive.
            auto *chip = new TapBox(
                {.fill = &faintTeal, .border = nullptr, .radius = 6, .padding = {10, 4, 10, 4}},
                [open = actions.openStock, symbol] { open(symbol); });
            // The prefix differs from the one given to the companies card, so a lookup by object
            // name tells the two apart for the same symbol.
            chip->setObjectName(QStringLiteral("reader-header-ticker-") + symbol);
            chip->column()->addWidget(new StyledText(symbol, {12, 700}, &accent));
            chips << chip;
        }
        card->column()->addWidget(flowOf(chips, 8, 8));
    }
    return card;
}

// Takes the first case that fits, so the order is the rule. A load with no content yet shows the
// ring; with content already there the load stays silent and the checks go on. An error hides
// content that did arrive, and so does a generating or failed status.
QWidget *body(const OrvexWireReaderState &state, const OrvexWireActions &actions, Clock &clock)
{
    const OrvexWireArticle &article = state.detail.article();
    const QString content = article.contentHtml().value_or(QString());
    if (state.loading && content.isEmpty())
        return paddedProgressRing();
    if (state.error)
        return messageBox(QStringLiteral("Failed to load complete article: ") + *state.error,
            {.fill = &negativeSurface,
                .border = [] { return pick(QColor(0xF5, 0xC6, 0xC6), errorBorder()); },
                .padding = {12, 12, 12, 12}},
            &negative, 13);
    if (article.isGenerating())
        return messageBox(
            QStringLiteral("This market briefing is still being synthesized. Please "
                           "check back in a few moments."),
            {.fill = [] { return pick(QColor(0xFE, 0xFC, 0xE8), QColor(0x2B, 0x25, 0x12)); },
                .border = [] { return pick(QColor(0xFE, 0xF0, 0x8A), QColor(0x57, 0x4A, 0x1A)); },
                .padding = {12, 12, 12, 12}},
            [] { return pick(QColor(0xA1, 0x62, 0x07), warningAmber()); }, 14);
    if (article.isFailed())
        return messageBox(QStringLiteral("This market briefing could not be generated. Please "
                                         "check other briefings."),
            {.fill = [] { return pick(QColor(0xFE, 0xF2, 0xF2), negativeSurface()); },
                .border = [] { return pick(QColor(0xFE, 0xCA, 0xCA), errorBorder()); },
                .padding = {12, 12, 12, 12}},
            &negative, 14);
    auto *box = new ToneBox({.padding = {16, 16, 16, 16}});
    // A briefing that passed the checks above but has missing or empty content falls back to its
    // summary.
    box->column()->addWidget(
        makeCleanMarkdownView(content.isEmpty() ? article.displaySummary() : content,
            CleanMarkdownRules::briefing, actions.openStock, nullptr, clock));
    return box;
}

} // namespace

// The result has no parent, so the caller owns it until it is placed in a layout or scroll area.
QWidget *orvexWireReader(const OrvexWireReaderState &state, const OrvexWireActions &actions,
    const std::function<void()> &close, Clock &clock)
{
    const OrvexWireArticle &article = state.detail.article();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("orvexwire-reader"));
    content->setMaximumWidth(860);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(actionsRow(state, actions, close));
    column->addSpacing(16);
    column->addWidget(headerCard(article, actions));
    column->addSpacing(12);
    column->addWidget(body(state, actions, clock));
    // Depends on the tickers alone, so the card also appears under a progress ring or an error
    // message.
    if (!article.tickers().isEmpty()) {
        column->addSpacing(12);
        column->addWidget(referencedCompaniesCard(
            article.tickers(), QStringLiteral("reader-ticker-"), actions.openStock));
    }
    // Takes up the spare height so that a short briefing stays packed at the top.
    column->addStretch(1);
    return content;
}

} // namespace orvex
