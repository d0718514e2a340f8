/*
 * Builds the headline and briefing cards of the dashboard as Qt widget trees. For headlines, the
 * payload's list is parsed into DashboardHeadline values, each becomes the options of one NewsCard
 * row, and the rows are stacked under a title line. The market and favorites cards share that path
 * and differ only in glyph and in whether the symbol is passed on. The briefing reads its few
 * fields straight from the card instead. Inner widgets are made without a parent and come to
 * belong to the card's content widget through its layouts.
 */
#include "app/dashboard/news_cards.h"

#include "app/dashboard/dashboard_cards.h"
#include "app/models/reading_rules.h"
#include "app/ui/styled_text.h"
#include "base/clock.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kMarketNewsGlyph = 0xE80B; // public
constexpr char32_t kFavoriteNewsGlyph = 0xE838; // star
constexpr char32_t kMorningGlyph = 0xE430; // wb_sunny
constexpr char32_t kClosingGlyph = 0xE3A8; // brightness_3

const TextStyle kNewsTitleStyle {14, 600};
const TextStyle kNewsBodyStyle {12.5, 400};
const TextStyle kOverlineStyle {10.5, 700, 1};

// The 8 × 8 accent dot of an unread briefing.
class UnreadDot : public QWidget {
public:
    explicit UnreadDot(QWidget *parent = nullptr) : QWidget(parent) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without a pen the ellipse fills the 8 × 8 rectangle exactly; an outline would straddle
        // the edge and be clipped.
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent());
        painter.drawEllipse(QRectF(rect()));
    }
};

QWidget *titleRow(char32_t glyph, const QString &title)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new IconGlyph(glyph, 16, &accent));
    layout->addWidget(new StyledText(title, kNewsTitleStyle, &ink), 1);
    return row;
}

QWidget *headlinesCard(const DashboardCard &card, const DashboardCardScope &scope, char32_t glyph,
    bool showSymbol, QWidget *parent)
{
    auto *content = new QWidget(parent);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(titleRow(glyph, card.title));
    const QList<DashboardHeadline> headlines
        = DashboardHeadline::parseAll(json::find(card.payload, "headlines"));
    if (!headlines.isEmpty())
        column->addSpacing(6);
    // Read once, so that the rows of a card are all dated against the same moment.
    const QDateTime now = Clock::system().now();
    for (qsizetype at = 0; at < headlines.size(); ++at) {
        auto *row = new NewsCard(headlineRowOptions(headlines[at], scope, showSymbol, now));
        // The number counts kept headlines, not payload elements: if the second of three has no
        // title, the third is named with 1.
        row->setObjectName(QStringLiteral("dashboard-headline-%1-%2").arg(card.id).arg(at));
        column->addWidget(row);
    }
    return content;
}

std::optional<QString> trimmedNonEmpty(const json::Object &object, std::string_view key)
{
    return json::nonEmptyText(json::find(object, key));
}

} // namespace

QList<DashboardHeadline> DashboardHeadline::parseAll(const json::Value *value)
{
    QList<DashboardHeadline> headlines;
    for (const json::Object *element : json::objectElements(value)) {
        const std::optional<QString> title = trimmedNonEmpty(*element, "title");
        if (!title)
            continue;
        DashboardHeadline headline;
        headline.title = *title;
        // A missing address or source becomes empty text. An empty address does not stop the
        // headline from being listed; it only fails isOpenableArticleAddress later.
        headline.url = json::stringAt(*element, "url").value_or(QString());
        headline.source = json::stringAt(*element, "source").value_or(QString());
        headline.symbol = json::stringAt(*element, "symbol");
        // Empty text counts as no symbol, so users of the headline need to test only the optional.
        if (headline.symbol && headline.symbol->isEmpty())
            headline.symbol.reset();
        headline.publishedAt = parseDateTime(json::find(*element, "published_at"));
        headline.image = trimmedNonEmpty(*element, "image");
        headline.text = trimmedNonEmpty(*element, "text");
        // The summary stands in only when "text" gave nothing; when both are filled, "text" wins.
        if (!headline.text)
            headline.text = trimmedNonEmpty(*element, "summary");
        headlines.append(std::move(headline));
    }
    return headlines;
}

bool isOpenableArticleAddress(const QString &text)
{
    // Strict parsing rejects malformed text instead of repairing it, as Qt's tolerant default
    // would. The host test then drops texts such as "https:abc", which have a scheme but name no
    // server.
    const QUrl address(text, QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty())
        return false;
    // The scheme as written: QUrl lower-cases it.
    return text.startsWith(u"https:") || text.startsWith(u"http:");
}

NewsCardOptions headlineRowOptions(const DashboardHeadline &headline,
    const DashboardCardScope &scope, bool showSymbol, const QDateTime &now)
{
    NewsCardOptions options;
    options.title = headline.title;
    options.summary = headline.text;
    options.source = headline.source;
    if (showSymbol)
        options.symbol = headline.symbol;
    options.published = headline.publishedAt;
    options.imageUrl = headline.image;
    options.openLabel = QStringLiteral("Read article");
    options.variant = NewsCardVariant::row;
    options.now = now;
    // onTap stays unset unless the address is openable and the scope offers a way to open it,
    // because calling an empty std::function would throw.
    if (isOpenableArticleAddress(headline.url) && scope.openArticle) {
        // Captures copies, since the tap comes long after this call: the headline list in
        // headlinesCard is gone by then, and the scope is only borrowed.
        options.onTap = [openArticle = scope.openArticle, headline] {
            openArticle(headline.url, headline.title,
                headline.source.isEmpty() ? std::nullopt : std::optional<QString>(headline.source));
        };
    }
    return options;
}

QWidget *buildMarketHeadlines(
    const DashboardCard &card, const DashboardCardScope &scope, QWidget *parent)
{
    return headlinesCard(card, scope, kMarketNewsGlyph, true, parent);
}

QWidget *buildFavoriteHeadlines(
    const DashboardCard &card, const DashboardCardScope &scope, QWidget *parent)
{
    return headlinesCard(card, scope, kFavoriteNewsGlyph, false, parent);
}

QWidget *buildOrvexWireBriefing(
    const DashboardCard &card, const DashboardCardScope &, QWidget *parent)
{
    // An empty optional never equals the text, so a payload without "article_type", or with any
    // value but exactly "closing", gets the morning glyph and overline.
    const bool closing = json::stringAt(card.payload, "article_type") == QStringLiteral("closing");
    // Only a JSON true marks the briefing as read; when the field is missing, the dot is shown.
    const bool unread = !json::isTrue(card.payload, "read");

    auto *content = new QWidget(parent);
    content->setObjectName(QStringLiteral("dashboard-briefing-") + card.id);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(
        new IconGlyph(closing ? kClosingGlyph : kMorningGlyph, 16, &accent), 0, Qt::AlignTop);
    row->addSpacing(12);

    // This layout has no widget of its own yet. The texts put into it are handed to content when
    // row->addLayout runs below.
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(new StyledText(closing ? QStringLiteral("ORVEXWIRE CLOSING BRIEFING")
                                             : QStringLiteral("ORVEXWIRE MORNING BRIEFING"),
        kOverlineStyle, &muted));
    column->addSpacing(4);
    auto *title = new StyledText(card.title, kNewsTitleStyle, &ink);
    title->setMaxLines(2);
    column->addWidget(title);
    if (card.body && !card.body->isEmpty()) {
        column->addSpacing(3);
        auto *body = new StyledText(*card.body, kNewsBodyStyle, &muted);
        body->setMaxLines(6);
        column->addWidget(body);
    }
    // Takes up spare height, so the texts stay together at the top beside the glyph.
    column->addStretch();
    row->addLayout(column, 1);

    if (unread) {
        row->addSpacing(10);
        auto *dot = new UnreadDot;
        dot->setObjectName(QStringLiteral("dashboard-briefing-unread-") + card.id);
        dot->setToolTip(QStringLiteral("Unread"));
        // The wrapper lowers the dot by 4 px, and its stretch holds the dot up there instead of
        // letting it be centred in the row's height.
        auto *pushedDown = new QVBoxLayout;
        pushedDown->setContentsMargins(0, 4, 0, 0);
        pushedDown->addWidget(dot);
        pushedDown->addStretch();
        row->addLayout(pushedDown);
    }
    return content;
}

} // namespace orvex
