/*
 * Builds two kinds of feed card, the news digest and the note anniversary, together with the texts
 * they show. The digest's meta line turns payload codes into labels through the constant tables
 * below and leaves out what is missing or unknown; its open link comes from `digestLink`. The
 * anniversary card adds a quoted preview and a change figure only when the payload has them. Both
 * builders return a new widget under `parent` and keep no reference to the card.
 */
#include "app/dashboard/dashboard_card_parts.h"
#include "app/dashboard/dashboard_cards.h"
#include "app/dashboard/news_cards.h"
#include "app/ui/stock_row.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cmath>

namespace orvex {

namespace {

constexpr char32_t kDigestGlyph = 0xE8AF; // question_answer
constexpr char32_t kNoteGlyph = 0xE3C9; // edit

struct DigestLabel {
    const char *value;
    const char *label;
};

constexpr DigestLabel kSentiments[] {
    {"VERY_BEARISH", "Very bearish"},
    {"BEARISH", "Bearish"},
    {"NEUTRAL", "Neutral"},
    {"BULLISH", "Bullish"},
    {"VERY_BULLISH", "Very bullish"},
};

constexpr DigestLabel kImpacts[] {
    {"LOW", "Low impact"},
    {"MEDIUM", "Medium impact"},
    {"HIGH", "High impact"},
    {"CRITICAL", "Critical impact"},
};

constexpr DigestLabel kTheses[] {
    {"IMPROVING", "Thesis improving"},
    {"UNCHANGED", "Thesis unchanged"},
    {"DETERIORATING", "Thesis deteriorating"},
};

// Looks a payload code up in one of the tables, whose size is deduced from the argument. A missing
// key becomes an empty string, which matches no entry, so missing and unknown codes both give
// `nullopt` and the caller drops that part. The comparison is case-sensitive: "bullish" finds
// nothing.
template<std::size_t N>
std::optional<QString> labelOf(
    const json::Object &payload, std::string_view key, const DigestLabel (&labels)[N])
{
    const QString value = json::stringAt(payload, key).value_or(QString());
    for (const DigestLabel &entry : labels) {
        if (value == QLatin1String(entry.value))
            return QString::fromLatin1(entry.label);
    }
    return std::nullopt;
}

// Uses the same codes as `kTheses`. The pill is built only for a code in that table, so on screen
// the muted colour stands for UNCHANGED.
ColorGetter thesisColor(const json::Object &payload)
{
    const QString value = json::stringAt(payload, "thesis_change").value_or(QString());
    if (value == u"IMPROVING")
        return &positive;
    if (value == u"DETERIORATING")
        return &negative;
    return &muted;
}

} // namespace

// Turns a day count into words and passes other text through: "7d" gives "7 days", "1d" gives "1
// day" and "24h" stays "24h". A null, non-string or empty value gives an empty string, which
// `digestMetaLine` leaves out.
QString digestWindow(const json::Value *value)
{
    if (value == nullptr || !value->is_string() || value->get_string().empty())
        return {};
    const QString text = json::toQString(value->get_string());
    // Static, so the pattern is set up once and not for each card.
    static const QRegularExpression dayCount(QStringLiteral("^(\\d+)d$"));
    const QRegularExpressionMatch match = dayCount.match(text);
    if (!match.hasMatch())
        return text;
    const QString digits = match.captured(1);
    return digits == u"1" ? QStringLiteral("1 day") : digits + QStringLiteral(" days");
}

// Only the first part is certain; the others join when the payload supports them. A full line
// reads "AI summary · Bullish · High impact · 12 articles · 7 days".
QString digestMetaLine(const DashboardCard &card)
{
    const json::Object &payload = card.payload;
    QStringList parts {QStringLiteral("AI summary")};
    if (auto sentiment = labelOf(payload, "sentiment", kSentiments))
        parts << *sentiment;
    if (auto impact = labelOf(payload, "impact", kImpacts))
        parts << *impact;
    if (const std::optional<double> analyzed = json::number(payload, "articles_analyzed")) {
        // The fraction is cut before the test and the plural choice, so 0.9 adds no part and 1.7
        // reads "1 article".
        const double count = std::trunc(*analyzed);
        if (count > 0) {
            parts << QStringLiteral("%1 %2").arg(QString::number(count, 'f', 0),
                count == 1 ? QStringLiteral("article") : QStringLiteral("articles"));
        }
    }
    if (const QString window = digestWindow(json::find(payload, "lookback")); !window.isEmpty())
        parts << window;
    return parts.join(u" · ");
}

// The card's own link wins; otherwise the symbol leads to its stock page, so "ABC" gives
// "/stock/ABC". With neither the result is empty and the digest has no open caption.
QString digestLink(const DashboardCard &card)
{
    if (!card.link.isEmpty())
        return card.link;
    const QString symbol = card.symbol.value_or(QString());
    return symbol.isEmpty() ? QString() : QStringLiteral("/stock/") + symbol;
}

// Wraps the text in curly quotation marks. Missing or empty text gives `nullopt`, so an empty pair
// of quotes is not drawn.
std::optional<QString> notePreview(const json::Value *value)
{
    const std::optional<QString> text = json::nonEmptyText(value);
    if (!text)
        return std::nullopt;
    return QStringLiteral("\u201C") + *text + QStringLiteral("\u201D");
}

QWidget *buildNewsDigest(
    const DashboardCard &card, const DashboardCardScope &scope, QWidget *parent)
{
    const QString symbol = card.symbol.value_or(QString());
    const QString link = digestLink(card);

    auto *content = new QWidget(parent);
    content->setObjectName(QStringLiteral("dashboard-digest-") + card.id);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new IconGlyph(kDigestGlyph, 16, &accent));
    header->addWidget(new StyledText(card.title, {14, 600}, &ink), 1);
    // An unrecognised thesis code leaves the pill out altogether, and the title then takes the
    // whole header.
    if (auto thesis = labelOf(card.payload, "thesis_change", kTheses)) {
        header->addWidget(withKey(new DashboardPill(*thesis, thesisColor(card.payload)),
            QStringLiteral("dashboard-digest-thesis-") + card.id));
    }
    column->addLayout(header);

    // The gap is added together with the body, so a card without one has no double spacing before
    // the footer.
    if (card.body && !card.body->isEmpty()) {
        column->addSpacing(8);
        auto *body = new StyledText(*card.body, {13.5, 400, 0, 1.35}, &ink);
        body->setMaxLines(40);
        column->addWidget(withKey(body, QStringLiteral("dashboard-digest-body-") + card.id));
    }

    column->addSpacing(8);
    auto *footer = new QHBoxLayout;
    footer->setSpacing(0);
    // The stretch factor of 1 lets the meta line fill the row and pushes the open caption to the
    // right edge.
    footer->addWidget(withKey(new StyledText(digestMetaLine(card), {11.5, 400}, &muted),
                          QStringLiteral("dashboard-digest-meta-") + card.id),
        1);
    if (!link.isEmpty()) {
        // A card can carry a link without a symbol, hence the general caption for that case.
        auto *caption = new StyledText(
            symbol.isEmpty() ? QStringLiteral("Open stock") : QStringLiteral("Open ") + symbol,
            {12.5, 600}, &accent);
        // The tap works on copies of the open action, link and web address, because `card` and
        // `scope` are references that may be gone when it fires.
        auto *open = new DashboardInkArea(caption, 4, QMargins(6, 3, 6, 3),
            [open = scope.open, link, webUrl = card.webUrl] { openFromTap(open, link, webUrl); });
        footer->addWidget(withKey(open, QStringLiteral("dashboard-digest-open-") + card.id));
    }
    column->addLayout(footer);
    return content;
}

// The scope is unused here, since this card has no tap target of its own.
QWidget *buildNoteAnniversary(
    const DashboardCard &card, const DashboardCardScope &, QWidget *parent)
{
    const std::optional<double> change = json::number(card.payload, "change_percent");
    const std::optional<QString> preview = notePreview(json::find(card.payload, "note_preview"));

    auto *content = new QWidget(parent);
    content->setObjectName(QStringLiteral("dashboard-note-") + card.id);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new DashboardIconDisc(kNoteGlyph), 0, Qt::AlignTop);
    row->addSpacing(12);

    auto *text = new QVBoxLayout;
    text->setSpacing(0);
    auto *title = new StyledText(card.title, {14, 600}, &ink);
    title->setMaxLines(3);
    text->addWidget(title);
    if (preview) {
        text->addSpacing(4);
        auto *quote = new StyledText(*preview, {12.5, 400, 0, 1.35, true}, &muted);
        quote->setMaxLines(2);
        text->addWidget(withKey(quote, QStringLiteral("dashboard-note-preview")));
    }
    // Keeps the title and preview at the top when the row is taller than they are.
    text->addStretch();
    row->addLayout(text, 1);

    // Tests presence, not value: a change of 0 is still shown, and only a missing number drops the
    // column with its caption.
    if (change) {
        row->addSpacing(10);
        auto *since = new QVBoxLayout;
        since->setSpacing(3);
        since->addWidget(
            withKey(new ChangeLabel(change, 2), QStringLiteral("dashboard-note-change")), 0,
            Qt::AlignRight);
        since->addWidget(
            new StyledText(QStringLiteral("since then"), {11, 400}, &muted), 0, Qt::AlignRight);
        since->addStretch();
        row->addLayout(since);
    }
    return content;
}

} // namespace orvex
