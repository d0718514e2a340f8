/*
 * Builds the cards for an upcoming report, a reported quarter and an available transcript. The two
 * earnings kinds share `earningsOptions`, which fills the date, title and detail; each
 * `...Options` function adds its own texts, and the matching builder then attaches the widgets and
 * hands the options to a `DateCard`. The options functions take the time as an argument, while the
 * builders read the system clock. The transcript card is laid out by hand and does not use these
 * options.
 */
#include "app/dashboard/earnings_cards.h"

#include "app/dashboard/dashboard_card_parts.h"
#include "app/dashboard/dashboard_cards.h"
#include "app/dashboard/dashboard_dates.h"
#include "app/models/number_format.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"
#include "base/clock.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace orvex {

namespace {

constexpr char32_t kTranscriptGlyph = 0xE873; // description

const TextStyle kTitleStyle {14, 600};
const TextStyle kBodyStyle {12.5, 400};

using MoneyFormat = QString (*)(std::optional<double>);

// One figure of a reported quarter: its label, the actual, the surprise and the estimate.
QWidget *resultFigure(
    const QString &label, const json::Object &figure, MoneyFormat format, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new StyledText(label.toUpper(), {10.5, 700, 1}, &muted));
    column->addSpacing(4);

    auto *values = new QHBoxLayout;
    values->setSpacing(8);
    values->addWidget(new StyledText(format(json::number(figure, "actual")), {14, 600}, &ink), 0,
        Qt::AlignBottom);
    // The percentage is preferred and the verdict's label fills in when it is missing, but the
    // colour comes from the verdict either way. A figure with result "beat" is thus in the
    // positive colour whether it reads as a percentage or as "Beat".
    const std::optional<double> surprise = json::number(figure, "surprise_percent");
    const EarningsVerdict verdict = earningsVerdict(json::find(figure, "result"));
    auto *surpriseText
        = new StyledText(surprise ? percent(surprise) : verdict.label, {13, 600}, verdict.color);
    surpriseText->setObjectName(QStringLiteral("dashboard-result-surprise-") + label);
    values->addWidget(surpriseText, 0, Qt::AlignBottom);
    values->addStretch();
    column->addLayout(values);
    column->addSpacing(2);
    // A missing estimate is still passed to `format`, so the line stays and the formatter decides
    // what stands for the number.
    column->addWidget(
        new StyledText(QStringLiteral("vs %1 est").arg(format(json::number(figure, "estimate"))),
            {12, 400}, &muted));
    return box;
}

// The calendar-leaf card both earnings kinds share: its day, title and the detail parts of the
// date (after `datePrefix`) and the session.
DateCardOptions earningsOptions(
    const DashboardCard &card, const QDateTime &now, const QString &datePrefix)
{
    const json::Object &payload = card.payload;
    QStringList parts;
    // The prefix is tied to the date. Without a readable date "Reported " does not appear alone,
    // and the detail holds just the session, if there is one.
    if (auto day = shortDate(json::find(payload, "date")))
        parts << datePrefix + *day;
    if (auto session = earningsSessionLabel(json::find(payload, "session")))
        parts << *session;
    DateCardOptions options;
    options.date = cardCalendarDate(json::find(payload, "date"), card, now);
    options.title = card.title;
    options.kind = DateCardKind::earnings;
    options.detail = detailLine(parts);
    return options;
}

} // namespace

EarningsVerdict earningsVerdict(const json::Value *value)
{
    // A null or non-string value becomes an empty string and falls through to "In line". The match
    // is case-sensitive, so "Beat" as a code would also read "In line".
    const QString verdict
        = value && value->is_string() ? json::toQString(value->get_string()) : QString();
    if (verdict == u"beat")
        return {QStringLiteral("Beat"), &positive};
    if (verdict == u"miss")
        return {QStringLiteral("Miss"), &negative};
    if (verdict == u"mixed")
        return {QStringLiteral("Mixed"), &warningAmber};
    return {QStringLiteral("In line"), &muted};
}

QString revenueMoney(std::optional<double> value)
{
    if (!value)
        return missingFigure();
    // The sign is written first and the formatter gets the absolute value; otherwise the minus
    // would land behind the dollar. For -450 million it is given 450 million. Zero takes the
    // branch without a minus.
    return (*value < 0 ? QStringLiteral("-$") : QStringLiteral("$"))
        + compact(std::optional<double>(std::abs(*value)));
}

DateCardOptions earningsUpcomingOptions(const DashboardCard &card, const QDateTime &now)
{
    DateCardOptions options = earningsOptions(card, now, QString());
    if (!options.detail && card.body && !card.body->isEmpty())
        options.detail = card.body;
    return options;
}

DateCardOptions earningsResultOptions(const DashboardCard &card, const QDateTime &now)
{
    DateCardOptions options = earningsOptions(card, now, QStringLiteral("Reported "));
    options.badge = QStringLiteral("Earnings result");
    return options;
}

QWidget *buildEarningsUpcoming(const DashboardCard &card, QWidget *parent)
{
    DateCardOptions options = earningsUpcomingOptions(card, Clock::system().now());
    // The pointer may be null when the payload has no such key. The block below dereferences it,
    // so it relies on `dayDistance` giving no text for a null value.
    const json::Value *daysUntil = json::find(card.payload, "days_until");
    if (const std::optional<QString> distance = dayDistance(daysUntil)) {
        // The colour follows the value as sent: 0.4 reads Today but is not today's report.
        const bool today = daysUntil->is_number() && daysUntil->to_number<double>() == 0;
        auto *pill = new DashboardPill(*distance, today ? &positive : &accent, 0, parent);
        pill->setObjectName(QStringLiteral("dashboard-earnings-distance"));
        options.trailingWidget = pill;
    }
    return new DateCard(std::move(options), parent);
}

QWidget *buildEarningsResult(const DashboardCard &card, QWidget *parent)
{
    DateCardOptions options = earningsResultOptions(card, Clock::system().now());
    // This is the verdict for the whole report, shown in the pill. Each figure below reads its own
    // "result", so the pill and a figure can differ in colour.
    const EarningsVerdict verdict = earningsVerdict(json::find(card.payload, "verdict"));
    auto *pill = new DashboardPill(verdict.label, verdict.color, 0, parent);
    pill->setObjectName(QStringLiteral("dashboard-result-verdict"));
    options.trailingWidget = pill;

    const QString symbol = card.symbol.value_or(QString());
    // Collects just the figures the payload has. The order of the two blocks below is the order on
    // the card: EPS, then revenue.
    QList<QWidget *> figures;
    if (const json::Object *eps = json::objectAt(card.payload, "eps")) {
        figures << resultFigure(QStringLiteral("EPS"), *eps, &formatRatioCurrency, parent);
        figures.last()->setObjectName(QStringLiteral("dashboard-result-eps-") + symbol);
    }
    if (const json::Object *revenue = json::objectAt(card.payload, "revenue")) {
        figures << resultFigure(QStringLiteral("Revenue"), *revenue, &revenueMoney, parent);
        figures.last()->setObjectName(QStringLiteral("dashboard-result-revenue-") + symbol);
    }
    // With no figures the footer is not created and `options.extra` keeps its default.
    if (!figures.isEmpty()) {
        auto *footer = new QWidget(parent);
        auto *flow = new FlowLayout(footer, 16, 8);
        // The figures were created under `parent`; adding them to the layout moves them under the
        // footer, which owns them from then on.
        for (QWidget *figure : figures)
            flow->addWidget(figure);
        options.extra = footer;
    }
    return new DateCard(std::move(options), parent);
}

QWidget *buildTranscriptAvailable(
    const DashboardCard &card, const DashboardOpen &open, QWidget *parent)
{
    const json::Object *analyze = json::objectAt(card.payload, "analyze");
    // Both a missing "analyze" object and a missing link inside it give an empty link, and the
    // button is then left out. The caption falls back to "Analyze" by itself, so a link without a
    // label still gets a button.
    const QString link = analyze ? json::stringAt(*analyze, "link").value_or(QString()) : QString();
    const QString caption = analyze
        ? json::stringAt(*analyze, "label").value_or(QStringLiteral("Analyze"))
        : QStringLiteral("Analyze");

    auto *content = new QWidget(parent);
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new DashboardIconDisc(kTranscriptGlyph), 0, Qt::AlignTop);
    row->addSpacing(12);
    auto *text = new QVBoxLayout;
    text->setSpacing(0);
    auto *title = new StyledText(card.title, kTitleStyle, &ink);
    title->setMaxLines(3);
    text->addWidget(title);
    if (card.body && !card.body->isEmpty()) {
        text->addSpacing(3);
        auto *body = new StyledText(*card.body, kBodyStyle, &muted);
        body->setMaxLines(4);
        text->addWidget(body);
    }
    text->addStretch();
    row->addLayout(text, 1);
    if (!link.isEmpty()) {
        row->addSpacing(10);
        auto *button = new KitButton(KitButton::Kind::filled, caption);
        button->setObjectName(QStringLiteral("dashboard-analyze-") + card.id);
        button->setColors(&accentTint, &accent);
        // Padded 14 × 10 around the caption; the kit's buttons pad 10 at the sides.
        button->setFixedButtonHeight(int(std::ceil(lineAdvance({12, 600}))) + 20);
        // Four more at each side turn the kit's 10 into 14, hence the 8. The height above works
        // the same way: a line of 14.4 is rounded up to 15 and becomes 35 with 10 above and below.
        button->setFixedWidth(button->sizeHint().width() + 8);
        // The lambda owns its copies, since the click comes after `card` and `open` may have gone.
        QObject::connect(button, &QAbstractButton::clicked, button,
            [open, link, webUrl = card.webUrl] { openFromTap(open, link, webUrl); });
        row->addWidget(button, 0, Qt::AlignTop);
    }
    return content;
}

} // namespace orvex
