/*
 * Turns the keys, ratings and figures of a moat analysis into what a card draws: labels, star
 * strings, colours, a status line and table rows. Keys are matched exactly, in lower case, and one
 * that is not recognised ends in the last return of its function, so a lookup still yields
 * something to draw. Colours travel as functions rather than values, which is why fixed shades are
 * wrapped in small functions or lambdas. pillarRow() takes its tag from pillarStatusTone(); the
 * other lookups stand alone.
 */
#include "app/stock/scores/economic_moat_tones.h"

#include "app/models/decimal_text.h"
#include "app/models/number_format.h"
#include "app/shared/card_tone.h"
#include "app/ui/flow_layout.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QPainter>

namespace orvex {

namespace {

QColor positiveBorder()
{
    return withAlpha(positive(), 0.4);
}
QColor negativeBorder()
{
    return withAlpha(negative(), 0.4);
}
QColor star()
{
    return QColor(0xFBBF24);
}
QColor white()
{
    return QColor(0xFFFFFF);
}

// An evidence quote behind a 2-pixel rule on its left.
class QuoteBox : public QWidget {
public:
    QuoteBox()
    {
        auto *column = new QVBoxLayout(this);
        // Of the 8 pixels on the left, paintEvent() fills the first 2, which leaves a gap of 6
        // before the text.
        column->setContentsMargins(8, 0, 0, 0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, 2, height()), lineStrong());
    }
};

} // namespace

QColor threatIcon()
{
    return pick(QColor(0xD97706), QColor(0xFBBF24));
}

QColor threatText()
{
    return pick(QColor(0x374151), QColor(0xD0D1CC));
}

MoatTone trajectoryTone(const QString &trajectory)
{
    if (trajectory == QLatin1String("widening"))
        return {QStringLiteral("▲ WIDENING"), {&positive, &positiveSurface, &positiveBorder}};
    if (trajectory == QLatin1String("narrowing"))
        return {QStringLiteral("▼ NARROWING"), {&negative, &negativeSurface, &negativeBorder}};
    // An empty or unknown trajectory also reads as stable.
    return {QStringLiteral("■ STABLE"), {&toneBlueText, &toneBlueBackground, &toneBlueBorder}};
}

// The shown word is not always the key: "moderate" reads SUPPORTING and "weak" reads MINOR. No
// tone here sets a border.
MoatTone pillarStatusTone(const QString &status)
{
    if (status == QLatin1String("strong"))
        return {QStringLiteral("STRONG"), {&positive, &positiveSurface}};
    if (status == QLatin1String("moderate"))
        return {QStringLiteral("SUPPORTING"), {&toneBlueText, &toneBlueBackground}};
    if (status == QLatin1String("weak"))
        return {QStringLiteral("MINOR"),
            {[] { return pick(QColor(0xB45309), QColor(0xFBBF24)); },
                [] { return pick(QColor(0xFEF3C7), QColor(0x2E2410)); }}};
    return {QStringLiteral("ABSENT"),
        {&muted, [] { return pick(QColor(0xF1F5F9), QColor(0x1F2422)); }}};
}

// Stars and colours follow the rating, while the title follows the label when there is one. A
// rating of "narrow" with an empty label gives three stars and NARROW ECONOMIC MOAT; "ungradable"
// with an empty label gives a dash for the stars and NO ECONOMIC MOAT.
RatingBadge ratingBadge(const QString &rating, const QString &label)
{
    QString title = label.toUpper();
    if (title.isEmpty())
        title = rating == QLatin1String("wide") ? QStringLiteral("WIDE ECONOMIC MOAT")
            : rating == QLatin1String("narrow") ? QStringLiteral("NARROW ECONOMIC MOAT")
                                                : QStringLiteral("NO ECONOMIC MOAT");
    if (rating == QLatin1String("wide"))
        return {QStringLiteral("★★★★★"), title, &star, [] { return QColor(0x1E3A8A); },
            [] { return QColor(0x3B82F6); }, &white};
    if (rating == QLatin1String("narrow"))
        return {QStringLiteral("★★★☆☆"), title, &star, [] { return QColor(0x0369A1); },
            [] { return QColor(0x38BDF8); }, &white};
    if (rating == QLatin1String("ungradable"))
        return {QStringLiteral("—"), title, &muted, &paper, &line, &muted};
    return {QStringLiteral("★☆☆☆☆"), title, &muted, &paper, &line, &muted};
}

QString spreadLine(const QString &display)
{
    // The search is case-sensitive and comes first, so a finished line is not given the word
    // twice.
    if (display.contains(QLatin1String("SPREAD")))
        return display;
    if (display == missingFigure())
        return QStringLiteral("— SPREAD");
    return display + QStringLiteral(" SPREAD");
}

// The order decides which line wins: an error hides a running generation, which in turn hides a
// stall. The last line is for when none of the three holds.
MoatStatus moatStatus(const EconomicMoatController &moat)
{
    if (moat.error())
        return {63509, &muted,
            QStringLiteral("Economic moat analysis could not be loaded (") + *moat.error()
                + QStringLiteral(").")};
    if (moat.generating())
        return {63488, &accent, QStringLiteral("Generating moat analysis…")};
    if (moat.stalled())
        return {63509, &muted,
            QStringLiteral("Economic moat analysis for ") + moat.symbol()
                + QStringLiteral(" is still generating, check back shortly.")};
    return {63509, &muted,
        QStringLiteral("No structural economic moat analysis available for ") + moat.symbol()
            + QLatin1Char('.')};
}

// The number of cells depends on `scored`, two without and three with, so the table that takes the
// row needs matching columns. The label cell and the detail are made without a parent; whoever
// takes the row has to take them over.
CompactTableRow pillarRow(const EconomicMoatData &data, const MoatPillar &pillar, bool scored)
{
    auto *labelCell = new QWidget;
    auto *flow = new FlowLayout(labelCell, 6, 4);
    auto *label = CompactTable::text(pillar.label, {.maxLines = 2, .strong = true});
    flow->addWidget(label);
    if (data.primarySources.contains(pillar.key))
        flow->addWidget(new CompactTag(QStringLiteral("PRIMARY DRIVER"), &accent, &faintTeal));
    const MoatTone status = pillarStatusTone(pillar.status);
    QList<QWidget *> cells {
        labelCell, new CompactTag(status.label, status.tone.text, status.tone.background)};
    // A pillar without a score still gets a cell, so the rows of one table stay equally long.
    if (scored)
        cells.append(
            CompactTable::text(pillar.score ? fixedDecimal(*pillar.score, 0) : missingFigure(),
                {.numeric = true, .strong = true}));
    QWidget *detail = nullptr;
    // Trimming makes a quote of only spaces count as none; the summary is tested as it came.
    const QString quote = pillar.evidenceQuote.value_or(QString()).trimmed();
    if (!pillar.summary.isEmpty() || !quote.isEmpty()) {
        detail = new QWidget;
        auto *column = new QVBoxLayout(detail);
        column->setContentsMargins(10, 6, 10, 6);
        column->setSpacing(4);
        if (!pillar.summary.isEmpty()) {
            auto *summary = new StyledText(pillar.summary, {11, 400, 0, 1.4}, &muted);
            summary->setMaxLines(20);
            column->addWidget(summary);
        }
        if (!quote.isEmpty()) {
            auto *box = new QuoteBox;
            auto *text = new StyledText(
                QStringLiteral("“") + quote + QStringLiteral("”"), {11, 400, 0, 1.4}, &ink);
            text->setMaxLines(20);
            box->layout()->addWidget(text);
            column->addWidget(box);
        }
    }
    return {cells, QStringLiteral("moat-pillar-") + pillar.key, {}, detail};
}

} // namespace orvex
