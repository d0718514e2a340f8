// CSV, header and source texts, sign colours and the popover's placement.
#include "app/panels/tables/table_format.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace orvex {

using namespace panel_json;

namespace {

using Rx = QRegularExpression;

// The symbol comes from the row itself, not from its cells. A missing or "unavailable" cell
// becomes the quoted empty text "", while a "stale" cell still exports its value like an "ok" one.
QString exportField(const PanelTableRow &row, const PanelTableColumn &column)
{
    if (column.id == u"symbol")
        return csvCell(Value(row.symbol.toStdString()));
    const PanelTableCell *cell = row.cell(column.id);
    if (!cell || cell->status == u"unavailable")
        return csvCell(Value());
    return csvCell(cell->value);
}

// Splits an id into lower-case words however it is written: "priceChangePct" becomes
// "price_Change_Pct" and then price, change, pct. The camel-case step must run before toLower(),
// which erases the boundaries it looks for.
QStringList changeTokens(const QString &candidate)
{
    static const Rx camel(QStringLiteral("([a-z0-9])([A-Z])"));
    static const Rx separators(QStringLiteral("[^a-z0-9]+"));
    QString text = candidate;
    text.replace(camel, QStringLiteral("\\1_\\2"));
    return text.toLower().split(separators, Qt::SkipEmptyParts);
}

// Whole tokens are compared, not substrings, so "exchange_rate" gives exchange and rate and does
// not qualify.
bool qualifiesAsChange(const QStringList &tokens)
{
    static const QStringList words {QStringLiteral("change"), QStringLiteral("changes"),
        QStringLiteral("chg"), QStringLiteral("growth"), QStringLiteral("return"),
        QStringLiteral("returns"), QStringLiteral("momentum"), QStringLiteral("surprise"),
        QStringLiteral("upside"), QStringLiteral("cagr"), QStringLiteral("drawdown"),
        QStringLiteral("trend"), QStringLiteral("performance"), QStringLiteral("yoy"),
        QStringLiteral("qoq")};
    // The "on" rule skips a single token, not the whole name: "return_on_equity_growth" still
    // qualifies through its last word.
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        // "return on equity" is a level, not a change.
        if (tokens[i].startsWith(u"return") && i + 1 < tokens.size() && tokens[i + 1] == u"on")
            continue;
        if (words.contains(tokens[i]))
            return true;
    }
    return false;
}

} // namespace

// Finite numbers go out unquoted and skip the formula check, so -5 gets no apostrophe. Everything
// else is quoted, and null becomes "".
QString csvCell(const Value &value)
{
    if (value.is_number() && std::isfinite(value.to_number<double>()))
        return tablePlainText(value);
    QString text = value.is_null() ? QString() : tablePlainText(value);
    // A spreadsheet would run these as formulas.
    static const Rx formula(QStringLiteral("^\\s*[=+@-]|^[\\t\\r\\n]"));
    // Leading spaces do not hide a formula: " =A1" also gets an apostrophe in front of it.
    if (formula.match(text).hasMatch())
        text.prepend(u'\'');
    // A quote inside the field is doubled, so 5" pipe is written as "5"" pipe". Commas and line
    // breaks need nothing more than the outer quotes.
    return u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Header and rows walk the same column list, which keeps the field counts equal. The "#" field is
// the position in the list as passed, counted from 1, so rows must already be in display order. No
// line break follows the last line.
QString tableCsv(const QList<PanelTableColumn> &columns, const QList<PanelTableRow> &rows)
{
    QStringList lines;
    QStringList header {csvCell(Value("#"))};
    for (const PanelTableColumn &column : columns)
        header.append(csvCell(Value(column.label.toStdString())));
    lines.append(header.join(u','));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QStringList fields {csvCell(Value(i + 1))};
        for (const PanelTableColumn &column : columns)
            fields.append(exportField(rows[i], column));
        lines.append(fields.join(u','));
    }
    return lines.join(QStringLiteral("\r\n"));
}

// The leading U+FEFF is a byte order mark; once the text is saved as UTF-8, it lets spreadsheets
// recognise the encoding and show accents correctly.
QString tableCsvFile(const QList<PanelTableColumn> &columns, const QList<PanelTableRow> &rows)
{
    return QChar(0xFEFF) + tableCsv(columns, rows);
}

// Each disallowed character becomes its own underscore, so "P/E & growth" gives
// "P_E___growth.csv". A blank title gives "table.csv".
QString tableCsvFileName(const QString &title)
{
    static const Rx unsafe(QStringLiteral("[^a-zA-Z0-9_-]"));
    QString name = title.trimmed().replace(unsafe, QStringLiteral("_"));
    return (name.isEmpty() ? QStringLiteral("table") : name) + QStringLiteral(".csv");
}

// The replacements run in sequence on one text, and later patterns rely on what earlier ones
// produced, so their order is part of the result.
QString compactTableHeader(const QString &label)
{
    const auto i = Rx::CaseInsensitiveOption;
    QString text = label;
    // Anchored at both ends: "Change %" becomes "1D", but a longer label that merely contains
    // those words is left alone. The day pattern below works the same way, turning "20-day price
    // change" into "20D".
    text.replace(Rx(QStringLiteral("^(?:daily (?:price )?change|% ?change|change ?%)$"), i),
        QStringLiteral("1D"));
    text.replace(Rx(QStringLiteral("^(\\d+)-day (?:price )?(?:change|return|momentum)$"), i),
        QStringLiteral("\\1D"));
    static const Rx months(
        QStringLiteral("\\b(three|six|twelve|\\d+)-month (?:price )?momentum\\b"), i);
    // The number depends on the captured word, which a fixed replacement text cannot express,
    // hence the loop: "twelve-month momentum" becomes "12M". Each search resumes one character
    // after the last match's start, so it always moves forward.
    for (QRegularExpressionMatch match = months.match(text); match.hasMatch();
         match = months.match(text, match.capturedStart() + 1)) {
        const QString word = match.captured(1).toLower();
        const QString number = word == u"three" ? QStringLiteral("3")
            : word == u"six"                    ? QStringLiteral("6")
            : word == u"twelve"                 ? QStringLiteral("12")
                                                : word;
        text.replace(match.capturedStart(), match.capturedLength(), number + u'M');
    }
    static const std::array<std::pair<const char *, const char *>, 12> names {{
        {"\\bstock price\\b", "Price"},
        {"\\bmarket capitalization\\b", "Mkt cap"},
        {"\\bP/E ratio\\b", "P/E"},
        {"\\bdividend yield\\b", "Div yield"},
        {"\\bdividend payout ratio\\b", "Div payout"},
        {"\\bOrvexQuality score\\b", "OrvexQuality"},
        {"\\bnet profit margin\\b", "Net margin"},
        {"\\bgross profit margin\\b", "Gross margin"},
        {"\\boperating margin\\b", "Op margin"},
        {"\\bfree cash flow\\b", "FCF"},
        {"\\boperating cash flow\\b", "Op cash flow"},
        {"\\s*·\\s*latest fiscal year\\b", " (FY)"},
    }};
    for (const auto &[pattern, replacement] : names)
        text.replace(Rx(QString::fromUtf8(pattern), i), QString::fromUtf8(replacement));
    // Must come after the table above, whose last pattern still needs the dot to turn "Net income
    // · latest fiscal year" into "Net income (FY)".
    text.replace(Rx(QStringLiteral("\\s*·\\s*")), QStringLiteral(" "));
    text.replace(Rx(QStringLiteral("\\b(\\d+)-year\\b"), i), QStringLiteral("\\1Y"));
    text.replace(Rx(QStringLiteral("\\baverage\\b"), i), QStringLiteral("avg"));
    // Looks for the "5Y" form made two steps earlier: "Revenue 5-year CAGR" becomes "Revenue 5Y
    // CAGR" and then "Rev 5Y CAGR".
    text.replace(Rx(QStringLiteral("\\brevenue(?=\\s+\\d+Y\\s+CAGR)"), i), QStringLiteral("Rev"));
    return text;
}

QString tableSourceLabel(const std::optional<QString> &tool)
{
    if (!tool || tool->isEmpty())
        return QStringLiteral("Source unavailable");
    const QString &s = *tool;
    const auto capitalised = [](QString text) {
        if (!text.isEmpty())
            text[0] = text[0].toUpper();
        return text;
    };
    // Without the "get_" prefix, only lower-case words joined by underscores are reworded:
    // "price_history" becomes "Price history". Any other name is shown unchanged.
    if (!s.startsWith(u"get_")) {
        static const Rx words(QStringLiteral("^[a-z0-9]+(?:_[a-z0-9]+)+$"));
        return words.match(s).hasMatch() ? capitalised(QString(s).replace(u'_', u' ')) : s;
    }
    if (s == u"get_orvex_quality_grade")
        return QStringLiteral("OrvexQuality");
    if (s == u"get_intrinsic_value")
        return QStringLiteral("OrvexVal valuation");
    if (s == u"get_stock_tldr")
        return QStringLiteral("Company summary");
    static const Rx etf(QStringLiteral("\\betf\\b"));
    // An underscore counts as a word character in the pattern, so "etf" is found only after
    // underscores turn into spaces: "get_etf_holdings" becomes "etf holdings", then "ETF
    // holdings".
    return capitalised(s.mid(4).replace(u'_', u' ').replace(etf, QStringLiteral("ETF")));
}

// Short interest counts whatever its path; liquidity sizing counts only when the path goes through
// one of the two short-interest fields. A column with no tool matches neither.
bool tableHasFinraSource(const QList<TableColumnRecipe> &columns)
{
    return std::any_of(columns.begin(), columns.end(), [](const TableColumnRecipe &column) {
        const std::optional<QString> tool = column.sourceTool();
        if (tool == u"get_short_interest")
            return true;
        const QStringList path = column.sourcePath();
        return tool == u"get_liquidity_sizing"
            && (path.contains(QStringLiteral("short_interest"))
                || path.contains(QStringLiteral("days_to_cover")));
    });
}

// One qualifying name out of three is enough: the metric, the column id or the last step of the
// source path. Without a recipe, the id alone decides.
bool isChangeColumn(const QString &columnId, const TableColumnRecipe *recipe)
{
    const QString metric = recipe ? recipe->metricId().value_or(QString()) : QString();
    const QStringList path = recipe ? recipe->sourcePath() : QStringList();
    const QString lastStep = path.isEmpty() ? QString() : path.last();
    return qualifiesAsChange(changeTokens(metric)) || qualifiesAsChange(changeTokens(columnId))
        || qualifiesAsChange(changeTokens(lastStep));
}

// Zero and non-finite numbers stay uncoloured, as do cells that hold no number. The name test
// applies only in the "changes" mode; "stale" cells are coloured like fresh ones.
TableSign signColorOf(const PanelTableCell *cell, const PanelTableColumn &column,
    TableSignColors signColors, const TableColumnRecipe *recipe)
{
    if (signColors == TableSignColors::off || column.kind != u"number" || !cell
        || cell->status == u"unavailable" || !cell->value.is_number())
        return TableSign::none;
    const double x = cell->value.to_number<double>();
    if (!std::isfinite(x) || x == 0)
        return TableSign::none;
    if (signColors == TableSignColors::changes && !isChangeColumn(column.id, recipe))
        return TableSign::none;
    return x < 0 ? TableSign::negative : TableSign::positive;
}

// Below the anchor is preferred, then above, then the top margin. With an overlay 600 high, an
// anchor from 100 to 130 and a child 200 high, 462 is free below, so top is 134. Right edges line
// up with the anchor where the width allows.
DisclosurePosition tableDisclosurePosition(
    const QRectF &anchor, const QSizeF &child, const QSizeF &overlay)
{
    const double w = std::min(child.width(), std::max(0.0, overlay.width() - 16));
    const double h = std::min(child.height(), std::max(0.0, overlay.height() - 16));
    double top = 8;
    if (overlay.height() - anchor.bottom() - 8 >= h)
        top = anchor.bottom() + 4;
    else if (anchor.top() - 8 >= h)
        top = anchor.top() - h - 4;
    const double left = std::max(8.0, std::min(anchor.right() - w, overlay.width() - w - 8));
    // Keeps the 8 pixel margin when the 4 pixel gap does not fit. The outer max wins, so the
    // result is never above or left of 8.
    top = std::max(8.0, std::min(top, overlay.height() - h - 8));
    return {left, top};
}

} // namespace orvex
