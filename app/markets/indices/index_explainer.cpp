/*
 * Explains one index in a small modal dialog. indexExplainer picks fixed texts by exact symbol, or
 * builds a generic sentence from the quote's name and symbol, and showIndexExplainer lays them out
 * and blocks until the reader closes the dialog. The fact box appears only when the content has
 * rows, which the generic text lacks. Both local widget classes paint their own rounded
 * background, taking the palette colours afresh at every paint.
 */
#include "app/markets/indices/index_explainer.h"

#include "app/markets/indices/index_widgets.h"
#include "app/ui/box_painting.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace orvex {

namespace {

using Rows = QList<std::pair<QString, QString>>;

// The object name is set here, while the layout and the content are added by showIndexExplainer.
class ExplainerFrame : public QDialog {
public:
    explicit ExplainerFrame(QWidget *parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("index-explainer"));
        setMaximumWidth(480);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(surface());
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }
};

class FactBox : public QWidget {
public:
    explicit FactBox(const Rows &rows)
    {
        setObjectName(QStringLiteral("index-explainer-facts"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(14, 10, 14, 10);
        column->setSpacing(0);
        for (const auto &[label, value] : rows) {
            // Inside this loop the local name hides the palette's line(), which paintEvent uses
            // for the border.
            auto *line = new QHBoxLayout;
            line->setContentsMargins(0, 4, 0, 4);
            line->setSpacing(12);
            line->addWidget(indexText(label, &ink, 12, 600));
            // The stretch of 1 gives the value all the width the label leaves, so values line up
            // at the right edge.
            line->addWidget(indexText(value, &muted, 12, 400, Qt::AlignRight), 1);
            column->addLayout(line);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintBox(painter, QRectF(rect()), paper(), line(), 3);
    }
};

} // namespace

IndexExplainer indexExplainer(const MarketIndexQuote &quote)
{
    // Joins the two ends of a range, as in "15 – 20".
    const QString dash = QStringLiteral(" \u2013 ");
    // The bounds 15, 20, 30 and 40 are the ones vixBand uses, so change both together or the table
    // will contradict the band named in the volatility note. There a price on a bound belongs to
    // the higher band: 20 is elevated.
    if (quote.symbol == QLatin1String("^VIX"))
        return {QStringLiteral("CBOE Volatility Index"), quote.symbol,
            QStringLiteral("The market's expected 30-day volatility \u2014 often called \"the fear "
                           "gauge.\" VIX is not a price, but the market's consensus forecast of "
                           "how much the S&P 500 will move (up or down) over the next 30 days, "
                           "expressed as an annualized percentage."),
            Rows {{QStringLiteral("Below 15"), QStringLiteral("Calm / complacent market regime")},
                {QStringLiteral("15") + dash + QStringLiteral("20"),
                    QStringLiteral("Normal historical volatility")},
                {QStringLiteral("20") + dash + QStringLiteral("30"),
                    QStringLiteral("Elevated / choppy market")},
                {QStringLiteral("30") + dash + QStringLiteral("40"),
                    QStringLiteral("Stressed / correction territory")},
                {QStringLiteral("Above 40"), QStringLiteral("Crisis regime (2008, March 2020)")}}};
    if (quote.symbol == QLatin1String("^TNX"))
        return {QStringLiteral("10-Year Treasury Yield"), quote.symbol,
            QStringLiteral("The benchmark 10-year US Treasury note yield. It serves as the primary "
                           "benchmark for global risk-free interest rates, mortgages, corporate "
                           "lending, and DCF equity valuation."),
            Rows {{QStringLiteral("Asset class"), QStringLiteral("Fixed Income / Government Debt")},
                {QStringLiteral("Maturity"), QStringLiteral("10 Years")},
                {QStringLiteral("Significance"),
                    QStringLiteral("Global discount rate & valuation benchmark")}}};
    // The three rows repeat the largest weights from the description, so an edit to one has to be
    // made in the other. The six weights add up to 100%.
    if (quote.symbol == QLatin1String("DX-Y.NYB"))
        return {QStringLiteral("U.S. Dollar Index (DXY)"), quote.symbol,
            QStringLiteral("Measures the general international value of the US dollar by "
                           "benchmarking it against a trade-weighted geometric basket of foreign "
                           "currencies: Euro (57.6%), Japanese Yen (13.6%), Pound Sterling "
                           "(11.9%), Canadian Dollar (9.1%), Swedish Krona (4.2%), and Swiss "
                           "Franc (3.6%)."),
            Rows {{QStringLiteral("Top Component"), QStringLiteral("EUR (57.6%)")},
                {QStringLiteral("Second Component"), QStringLiteral("JPY (13.6%)")},
                {QStringLiteral("Third Component"), QStringLiteral("GBP (11.9%)")}}};
    // The empty last member is what makes the dialog leave out the fact box and the gap above it.
    return {quote.name, quote.symbol,
        quote.name + QStringLiteral(" (") + quote.symbol
            + QStringLiteral(") is a major market index tracking price and performance trends."),
        {}};
}

void showIndexExplainer(QWidget *parent, const MarketIndexQuote &quote)
{
    // The texts are held here by value, so nothing in the dialog reads the quote again while exec
    // runs its own event loop.
    const IndexExplainer content = indexExplainer(quote);
    // The dialog lives on the stack, and the widgets placed in its layouts become its children.
    // They are destroyed with it on return, so no separate clean-up is needed.
    ExplainerFrame dialog(parent);
    auto *column = new QVBoxLayout(&dialog);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    // Keeps the dialog from being made smaller than its content needs.
    column->setSizeConstraint(QLayout::SetMinimumSize);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new IndexPill(content.symbol, &faintTeal, &accent, 700));
    header->addWidget(indexText(QStringLiteral("Investor education"), &muted, 12));
    header->addStretch(1);
    auto *close = new KitIconButton(0xE5CD, &muted);
    close->setObjectName(QStringLiteral("index-explainer-close"));
    close->setToolTip(QStringLiteral("Close"));
    // Closing here and "Got it" below end exec with different results, but the result is not read,
    // so both simply dismiss the dialog.
    QObject::connect(close, &QAbstractButton::clicked, &dialog, &QDialog::reject);
    header->addWidget(close);
    column->addLayout(header);
    column->addSpacing(14);
    StyledText *title = indexText(content.title, &ink, 15, 600);
    title->setObjectName(QStringLiteral("index-explainer-title"));
    column->addWidget(title);
    column->addSpacing(12);
    auto *description = new StyledText(content.description, TextStyle {14, 400, 0, 1.6}, &muted);
    description->setObjectName(QStringLiteral("index-explainer-description"));
    description->setMaxLines(20);
    column->addWidget(description);
    // The gap is added together with the box, otherwise the generic text would be followed by a
    // double space.
    if (!content.rows.isEmpty()) {
        column->addSpacing(12);
        column->addWidget(new FactBox(content.rows));
    }
    column->addSpacing(12);
    auto *gotIt = new KitButton(KitButton::Kind::filled, QStringLiteral("Got it"));
    gotIt->setObjectName(QStringLiteral("index-explainer-got-it"));
    QObject::connect(gotIt, &QAbstractButton::clicked, &dialog, &QDialog::accept);
    column->addWidget(gotIt, 0, Qt::AlignRight);
    // This sets the minimum and maximum width at once and so replaces the maximum given in the
    // frame's constructor. It has to come before exec, which returns only after the dialog is
    // closed.
    dialog.setFixedWidth(480);
    dialog.exec();
}

} // namespace orvex
