/*
 * Builds the widgets of a briefing in the feed: its badge, its ticker chips and the card that
 * holds them. The badge's wording and colours are chosen apart from the widget, so the choice can
 * be used without a window. The card is drawn once from the state it is given and does not follow
 * later changes; a new state needs a new card. Taps leave through the callbacks in
 * OrvexWireActions, which are called without a check and so must all be set.
 */
#include "app/markets/wire/orvex_wire_cards.h"

#include "app/markets/wire/orvex_wire_glyphs.h"
#include "app/shared/card_tone.h"
#include "app/shared/tap_box.h"
#include "app/ui/color_dot.h"
#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>

namespace orvex {

using namespace wire_glyphs;

namespace {

QColor generatingFill()
{
    return pick(QColor(0xFE, 0xFC, 0xE8), QColor(0x2B, 0x25, 0x12));
}
QColor generatingBorder()
{
    return pick(QColor(0xFE, 0xF0, 0x8A), QColor(0x57, 0x4A, 0x1A));
}
QColor generatingText()
{
    return pick(QColor(0xA1, 0x62, 0x07), warningAmber());
}
QColor failedFill()
{
    return pick(QColor(0xFE, 0xF2, 0xF2), negativeSurface());
}
QColor failedBorder()
{
    return pick(QColor(0xFE, 0xCA, 0xCA), errorBorder());
}

} // namespace

// The badge carries functions instead of finished colours, so pick runs each time a getter is
// called and not once when the badge is made.
OrvexWireBadge orvexWireBadge(const QString &type, const QString &status)
{
    // The state is tested before the type, so a morning briefing still being written reads
    // "Generating…" and not "Morning Briefing".
    if (status == QLatin1String("generating"))
        return {QStringLiteral("Generating…"), generatingFill, generatingBorder, generatingText};
    if (status == QLatin1String("failed"))
        return {QStringLiteral("Failed"), failedFill, failedBorder, &negative};
    const QString kind = type.toLower();
    if (kind == QLatin1String("morning"))
        return {QStringLiteral("Morning Briefing"),
            [] { return pick(QColor(0xFF, 0xF7, 0xED), QColor(0x33, 0x23, 0x1A)); }, nullptr,
            [] { return pick(QColor(0xC2, 0x41, 0x0C), QColor(0xF0, 0xA0, 0x70)); }};
    if (kind == QLatin1String("closing"))
        return {QStringLiteral("Closing Summary"),
            [] { return pick(QColor(0xF0, 0xFD, 0xF4), positiveSurface()); }, nullptr,
            [] { return pick(QColor(0x15, 0x80, 0x3D), positive()); }};
    if (kind == QLatin1String("changes"))
        return {QStringLiteral("Changes"),
            [] { return pick(QColor(0xEF, 0xF6, 0xFF), QColor(0x18, 0x24, 0x36)); }, nullptr,
            [] { return pick(QColor(0x1D, 0x4E, 0xD8), QColor(0x8A, 0xB4, 0xFA)); }};
    // Any other type, the empty one included, gets this neutral badge, so a new type from the
    // server still shows.
    return {QStringLiteral("Briefing"), &paper, nullptr, &ink};
}

QWidget *orvexWireTypeBadge(const QString &type, const QString &status)
{
    const OrvexWireBadge look = orvexWireBadge(type, status);
    auto *badge = new ToneBox(
        {.fill = look.fill, .border = look.border, .radius = 5, .padding = {8, 3, 8, 3}});
    badge->setObjectName(QStringLiteral("orvexwire-badge"));
    badge->column()->addWidget(new StyledText(look.label, {11, 600}, look.text));
    // Holds the badge to its own size; otherwise the layout around it could stretch the coloured
    // box.
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return badge;
}

QString orvexWireArchiveLabel(bool archiving, bool generationLocked)
{
    // The lock wins over a running archive, so with both flags set the label names what the user
    // has to wait for.
    if (generationLocked)
        return QStringLiteral("Archive after generation");
    return archiving ? QStringLiteral("Archiving…") : QStringLiteral("Archive");
}

QWidget *orvexWireTickerRow(qint64 id, const QStringList &tickers, const OrvexWireActions &actions)
{
    QList<QWidget *> chips;
    for (const QString &symbol : tickers) {
        // The tap comes long after this function has returned, so the handler holds its own copies
        // of the callback and the symbol. References to the actions or to the loop variable would
        // dangle by then.
        auto *chip = new TapBox({.fill = &paper, .padding = {8, 3, 8, 3}},
            [open = actions.openStock, symbol] { open(symbol); });
        // The id is part of the name because the same symbol can stand on several cards; the name
        // alone must find the right chip.
        chip->setObjectName(QStringLiteral("ticker-%1-%2").arg(id).arg(symbol));
        chip->column()->addWidget(new StyledText(symbol, {11, 700}, &accent));
        chips << chip;
    }
    return flowOf(chips, 6, 6);
}

QWidget *orvexWireArticleCard(const OrvexWireCardState &state, const OrvexWireActions &actions)
{
    const OrvexWireArticle &article = state.article;
    // The handler copies the article along with the callback, so the card does not depend on the
    // state object it was built from.
    auto *card = new TapBox(
        {.padding = {12, 12, 12, 12}}, [open = actions.open, article] { open(article); });
    card->setObjectName(QStringLiteral("article-card-%1").arg(article.id()));

    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    // The gap after the dot is added only together with the dot, so the badge of a read article
    // starts at the card's edge.
    if (article.unread()) {
        auto *dot = new ColorDot(8, &accent);
        dot->setObjectName(QStringLiteral("article-unread-%1").arg(article.id()));
        top->addWidget(dot);
        top->addSpacing(8);
    }
    top->addWidget(orvexWireTypeBadge(article.articleType(), article.status()));
    if (!article.generatedAtDisplay().isEmpty()) {
        top->addSpacing(10);
        top->addWidget(new IconGlyph(kClockGlyph, 13, &muted));
        top->addSpacing(4);
        top->addWidget(new StyledText(article.generatedAtDisplay(), {12, 400}, &muted));
    }
    // Takes up the free width, which pushes the archive button to the right end; without a button
    // the badge and time still stay left.
    top->addStretch(1);
    // An article that already has an archive time offers no button.
    if (!article.archivedAt()) {
        auto *archive = new KitButton(
            KitButton::Kind::text, orvexWireArchiveLabel(state.archiving, state.generationLocked));
        archive->setObjectName(QStringLiteral("archive-article-%1").arg(article.id()));
        archive->setForeground(&muted);
        archive->setGlyph(kArchiveGlyph, 14);
        archive->setBusy(state.archiving);
        // Disabled both while its request runs and while the article is being generated, so a
        // second click cannot send another request. The label above explains which of the two
        // applies.
        archive->setEnabled(!state.archiving && !state.generationLocked);
        // With the button as context, the connection and the copies it holds end when the button
        // is deleted.
        QObject::connect(archive, &QAbstractButton::clicked, archive,
            [archiveIt = actions.archive, article] { archiveIt(article); });
        top->addWidget(archive);
    }
    card->column()->addLayout(top);
    card->column()->addSpacing(10);
    auto *title = new StyledText(article.displayTitle(), {14, 600, -0.3}, &ink);
    title->setObjectName(QStringLiteral("article-title-%1").arg(article.id()));
    title->setMaxLines(3);
    card->column()->addWidget(title);
    card->column()->addSpacing(6);
    auto *summary = new StyledText(article.displaySummary(), {13, 400, 0, 1.45}, &muted);
    summary->setMaxLines(2);
    card->column()->addWidget(summary);
    // Space and row are added together, so a briefing without tickers ends right below its
    // summary.
    if (!article.tickers().isEmpty()) {
        card->column()->addSpacing(14);
        card->column()->addWidget(orvexWireTickerRow(article.id(), article.tickers(), actions));
    }
    return card;
}

} // namespace orvex
