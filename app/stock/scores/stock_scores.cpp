/*
 * Reads the overview's score fields into four display rows and builds a card of clickable rows
 * from them. stockScoreRows does the reading: textAt and labelOf turn unusable fields into empty
 * optionals, and each row picks its fallback text from those. StockScoresCard::setState compares
 * its inputs with the ones it last stored and, on a change, builds a new body with one
 * ScoreRowButton for each row. A click hands the row's id to the callback given to the card, so
 * the ids are the contract between the rows and whoever handles the selection.
 */
#include "app/stock/scores/stock_scores.h"

#include "app/models/decimal_text.h"
#include "app/models/number_format.h"
#include "app/stock/page/card_slot.h"
#include "app/ui/market_status_indicator.h"
#include "app/ui/palette.h"
#include "app/ui/section_card.h"
#include "app/ui/stock_row.h"
#include "app/ui/styled_text.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QHash>
#include <QPainter>

namespace orvex {

namespace {

// Gives the field as trimmed text. Missing, null and blank values all become empty, so callers
// test just one case. A value that is not a string is serialized, so the number 7 reads as "7".
std::optional<QString> textAt(const json::Object &data, std::string_view key)
{
    const json::Value *value = json::find(data, key);
    if (!value || value->is_null())
        return std::nullopt;
    const QString text = (value->is_string() ? json::toQString(value->get_string())
                                             : json::toQString(boost::json::serialize(*value)))
                             .trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<QString> labelOf(
    const json::Object &data, std::string_view key, const QHash<QString, QString> &labels)
{
    const auto text = textAt(data, key);
    if (!text)
        return std::nullopt;
    // The lookup is exact, including case. A word outside the table counts as missing, so an
    // unfamiliar server value leads to the row's fallback instead of appearing raw.
    const auto found = labels.constFind(*text);
    return found == labels.cend() ? std::nullopt : std::optional<QString>(*found);
}

QString oneDecimal(std::optional<double> value)
{
    return value ? fixedDecimal(*value, 1) : missingFigure();
}

// Joins a figure and its optional addition with a blank: "7.5" and "WIDE" give "7.5 WIDE", while
// "7.5" alone stays as it is.
QString joined(const QString &first, const std::optional<QString> &second)
{
    return second ? first + QLatin1Char(' ') + *second : first;
}

const QHash<QString, QString> &signalLabels()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid; the tables below work the same way.
    static const QHash<QString, QString> labels {
        {QStringLiteral("undervalued"), QStringLiteral("Undervalued")},
        {QStringLiteral("fair_value"), QStringLiteral("Fair value")},
        {QStringLiteral("overvalued"), QStringLiteral("Overvalued")}};
    return labels;
}

const QHash<QString, QString> &moatRatings()
{
    static const QHash<QString, QString> labels {{QStringLiteral("wide"), QStringLiteral("WIDE")},
        {QStringLiteral("narrow"), QStringLiteral("NARROW")},
        {QStringLiteral("none"), QStringLiteral("NO MOAT")},
        {QStringLiteral("ungradable"), QStringLiteral("NOT GRADED")}};
    return labels;
}

const QHash<QString, QString> &trajectories()
{
    static const QHash<QString, QString> labels {
        {QStringLiteral("widening"), QStringLiteral("Widening trajectory")},
        {QStringLiteral("stable"), QStringLiteral("Stable trajectory")},
        {QStringLiteral("narrowing"), QStringLiteral("Narrowing trajectory")}};
    return labels;
}

const QHash<QString, QString> &dividendTiers()
{
    static const QHash<QString, QString> labels {
        {QStringLiteral("fortress"), QStringLiteral("FORTRESS")},
        {QStringLiteral("reliable"), QStringLiteral("RELIABLE")},
        {QStringLiteral("steady"), QStringLiteral("STEADY")},
        {QStringLiteral("adequate"), QStringLiteral("ADEQUATE")},
        {QStringLiteral("fragile"), QStringLiteral("FRAGILE")},
        {QStringLiteral("at_risk"), QStringLiteral("AT RISK")},
        {QStringLiteral("ungradable"), QStringLiteral("NOT GRADED")}};
    return labels;
}

// The accent label on the faint teal tint under a score.
class TierTag : public QWidget {
public:
    explicit TierTag(const QString &label)
    {
        setObjectName(QStringLiteral("score-tier-tag"));
        setFixedHeight(16);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(4, 0, 4, 0);
        auto *text = new StyledText(label, {10, 700, 0.4, 1.2}, &accent);
        text->setAlignment(Qt::AlignCenter);
        row->addWidget(text);
        // Maximum stops the tag from growing past its size hint, so the tint hugs the label
        // instead of filling the column.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(faintTeal());
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
    }
};

StyledText *valueText(const QString &text)
{
    auto *value = new StyledText(text, {14, 600, -0.2}, &ink);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The row limits the width of its value area, so the tooltip offers the whole text; the
    // placeholder has nothing to add and gets none.
    if (text != missingFigure())
        value->setToolTip(text);
    return value;
}

// A row that scrolls the page to its score's card; paper under the pointer.
class ScoreRowButton : public QAbstractButton {
public:
    ScoreRowButton(
        const StockScoreRow &row, bool last, std::function<void(const QString &)> onSelect)
        : _last(last)
    {
        // The id goes into the object names of the row, its subtitle and its value, so each can be
        // found separately.
        setObjectName(QStringLiteral("score-row-") + row.id);
        // The texts are child widgets and the button itself has no text, so the accessible name
        // has to be put together here.
        setAccessibleName(row.title + QLatin1Char(' ') + row.summary);
        // Makes Qt repaint the row when the pointer enters or leaves, which the underMouse test in
        // paintEvent depends on.
        setAttribute(Qt::WA_Hover);
        // Without a callback the row is disabled and does not react to clicks. This matters
        // because calling an empty std::function throws.
        setEnabled(bool(onSelect));
        if (onSelect)
            setCursor(Qt::PointingHandCursor);
        // The id and the callback are copied into the lambda, as `row` refers to an element of a
        // list that is gone once setState returns.
        connect(this, &QAbstractButton::clicked, this, [onSelect, id = row.id] { onSelect(id); });
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 8, 10, 8);
        layout->setSpacing(8);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new StyledText(row.title.toUpper(), {10, 600, 0.6}, &muted));
        auto *subtitle = new StyledText(row.subtitle, {11, 400}, &muted);
        subtitle->setObjectName(QStringLiteral("score-subtitle-") + row.id);
        texts->addWidget(subtitle);
        layout->addLayout(texts, 1);
        _value = new QWidget;
        _value->setObjectName(QStringLiteral("score-value-") + row.id);
        // The quality row sets letter and score side by side, even when the letter is missing; the
        // other rows stack the value, its tag and the change below each other.
        if (row.letter || row.id == QLatin1String("quality")) {
            auto *line = new QHBoxLayout(_value);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(4);
            if (row.letter)
                line->addWidget(new StyledText(*row.letter, {15, 700}, &accent));
            // A letter without a score stands alone, with no placeholder beside it. With neither,
            // the placeholder is still added so the row is not blank.
            if (row.value != missingFigure() || !row.letter)
                line->addWidget(valueText(row.value));
        } else {
            auto *column = new QVBoxLayout(_value);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(2);
            column->addWidget(valueText(row.value), 0, Qt::AlignRight);
            if (row.tag)
                column->addWidget(new TierTag(*row.tag), 0, Qt::AlignRight);
            if (row.upsidePercent)
                column->addWidget(new ChangeLabel(*row.upsidePercent, 2), 0, Qt::AlignRight);
        }
        layout->addWidget(_value, 0, Qt::AlignVCenter | Qt::AlignRight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // A disabled row gets no highlight, so it does not look clickable.
        if (isEnabled() && underMouse())
            painter.fillRect(rect(), paper());
        if (!_last)
            painter.fillRect(QRect(0, height() - 1, width(), 1), line());
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QAbstractButton::resizeEvent(event);
        // Caps the value at 60% of the width inside the 10-pixel side margins, leaving the rest to
        // the texts: a 320-wide row gives 300 * 0.6 = 180.
        _value->setMaximumWidth(int((width() - 20) * 0.6));
    }

private:
    QWidget *_value;
    bool _last;
};

} // namespace

// Returns the four rows in a fixed order whatever the data holds, so an empty object still gives a
// full card of fallbacks. `fallbackPrice` is used just for the valuation row, when the data brings
// no price of its own.
QList<StockScoreRow> stockScoreRows(const json::Object &data, std::optional<double> fallbackPrice)
{
    QList<StockScoreRow> rows;

    const auto letter = textAt(data, "orvex_quality_letter");
    const auto quality = json::number(data, "orvex_quality_score");
    QStringList qualityParts;
    if (letter)
        qualityParts.append(*letter);
    if (quality)
        qualityParts.append(oneDecimal(quality));
    // The summary joins the parts that exist, such as "A 87.5", while the value holds the score
    // alone because the letter travels in its own field and is drawn separately.
    rows.append({QStringLiteral("quality"), QStringLiteral("OrvexQuality"),
        QStringLiteral("Six-pillar quality grade"),
        qualityParts.isEmpty() ? missingFigure() : qualityParts.join(QLatin1Char(' ')),
        quality ? oneDecimal(quality) : missingFigure(), letter});

    const auto moatScore = json::number(data, "moat_score");
    const auto moatRating = labelOf(data, "moat_rating", moatRatings());
    const auto trajectory = labelOf(data, "moat_trajectory", trajectories());
    // The subtitle has three stages: the trajectory if known, a neutral caption if there is at
    // least a rating or a score, and otherwise a note that there is no rating.
    rows.append({QStringLiteral("moat"), QStringLiteral("Economic Moat"),
        trajectory ? *trajectory
                   : (moatRating || moatScore ? QStringLiteral("Moat trajectory")
                                              : QStringLiteral("No moat rating")),
        joined(oneDecimal(moatScore), moatRating), oneDecimal(moatScore), std::nullopt,
        moatRating});

    const auto fair = json::number(data, "orvexval_display_fair_value");
    const auto upside = json::number(data, "orvexval_display_upside");
    const auto currency = textAt(data, "orvexval_display_currency");
    const auto signal = labelOf(data, "orvexval_display_signal", signalLabels());
    auto price = json::number(data, "orvexval_valuation_price");
    if (!price)
        price = fallbackPrice;
    // A missing currency is treated as USD and formatted by money. Other currencies put the code
    // behind the number, so 12.5 in EUR reads "12.50 EUR".
    QString fairText = missingFigure();
    if (fair)
        fairText = !currency || *currency == QLatin1String("USD")
            ? money(fair)
            : fixedDecimal(*fair, 2) + QLatin1Char(' ') + *currency;
    // The upside arrives as a fraction and is multiplied by 100 for both the spoken summary and
    // the change label: 0.25 becomes 25. The row carries no tag; its signal goes into the
    // subtitle.
    rows.append({QStringLiteral("valuation"), QStringLiteral("OrvexVal fair value"),
        signal ? *signal + QStringLiteral(" vs. ") + money(price)
               : QStringLiteral("Fair value estimate"),
        joined(fairText, upside ? std::optional<QString>(percent(*upside * 100)) : std::nullopt),
        fairText, std::nullopt, std::nullopt,
        upside ? std::optional<double>(*upside * 100) : std::nullopt});

    const auto dividend = json::number(data, "dividend_score");
    const auto tier = labelOf(data, "dividend_tier_key", dividendTiers());
    // Also a fraction: 0.0345 reads "Yield 3.45%". A yield of 0 is present and reads "Yield
    // 0.00%"; the fallback is for a missing one.
    const auto yield = json::number(data, "forward_dividend_yield");
    rows.append({QStringLiteral("dividends"), QStringLiteral("OrvexDividend"),
        yield ? QStringLiteral("Yield ") + fixedDecimal(*yield * 100, 2) + QLatin1Char('%')
              : QStringLiteral("No dividend yield"),
        joined(oneDecimal(dividend), tier), oneDecimal(dividend), std::nullopt, tier});
    return rows;
}

StockScoresCard::StockScoresCard(std::function<void(const QString &)> onSelect, QWidget *parent)
    : QWidget(parent), _onSelect(std::move(onSelect))
{
    setObjectName(QStringLiteral("stock-scores-card"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Fills the card at once with placeholder rows, so it has content before any data arrives.
    // `_onSelect` is already set by then, which the rows need.
    setState({}, std::nullopt, std::nullopt);
}

void StockScoresCard::setState(const json::Object &data, const std::optional<QString> &updatedAt,
    std::optional<double> fallbackPrice)
{
    // The page refreshes on every quote; the rows only change with their inputs.
    if (_card && data == _data && updatedAt == _updatedAt && fallbackPrice == _fallbackPrice)
        return;
    // The copies are what the next call compares against. In the constructor's call the inputs
    // equal the default fields, and the null `_card` is what lets that first build through.
    _data = data;
    _updatedAt = updatedAt;
    _fallbackPrice = fallbackPrice;
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QList<StockScoreRow> rows = stockScoreRows(data, fallbackPrice);
    // The last row, which draws no divider, is recognised by its address. The loop must therefore
    // go by reference over this same list; a copied element would never match.
    for (const StockScoreRow &row : rows)
        column->addWidget(new ScoreRowButton(row, &row == &rows.last(), _onSelect));
    swapCard(this, _card,
        new SectionCard(QStringLiteral("OrvexTolvin Scores"), body,
            {.subtitle = updatedTime(updatedAt), .padding = {}}));
}

} // namespace orvex

#include "moc_stock_scores.cpp"
