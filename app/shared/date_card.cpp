/*
 * Builds the date leaf and the date card around it as trees of child widgets, once, in their
 * constructors. The card puts a full-size leaf on the left, a column of texts in the middle and an
 * optional trailing widget on the right, then hands the whole row to a tap surface. Optional parts
 * add their spacing only when they are present, so a missing one leaves no gap.
 */
#include "app/shared/wall_card_parts.h"
#include "app/shared/wall_card_view.h"
#include "app/shared/wall_cards.h"

#include "app/ui/box_painting.h"
#include "app/ui/styled_text.h"

#include <QLocale>
#include <QPainter>

namespace orvex {

namespace {

const TextStyle kMonthStyle {10, 600, 0.6};
const TextStyle kDayStyle {26, 600, -0.4, 1.077};
const TextStyle kCompactDayStyle {12, 600, 0, 1.333};
const TextStyle kWeekdayStyle {10};
const TextStyle kBadgeStyle {10, 700, 0.4, 1.2};
const TextStyle kTitleStyle {12, 600, 0, 1.333};
const TextStyle kLineStyle {11};
const TextStyle kWhenStyle {10.5, 600};

// The leaf's paper: the accent surface and accent border, or the page and a strong line.
class LeafPaper : public QWidget {
public:
    LeafPaper(bool accent, QWidget *parent = nullptr) : QWidget(parent), _accent(accent) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintBox(painter, QRectF(rect()), _accent ? faintTeal() : paper(),
            _accent ? accent() : lineStrong(), 4);
    }

private:
    bool _accent;
};

StyledText *centred(const QString &text, const TextStyle &style, ColorGetter color)
{
    auto *label = new StyledText(text, style, color);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

StyledText *mutedLine(const QString &text)
{
    auto *line = new StyledText(text, kLineStyle, &muted);
    // Ignoring the width hint keeps a long line from widening the card; it takes the width the
    // column gives it.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return line;
}

} // namespace

DateLeaf::DateLeaf(const QDateTime &date, bool accent, bool compact, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("wall-date-block"));
    // Converted to local time before the date is taken, since the day can differ: 23:30 UTC is
    // already the next day at UTC+1.
    const QDate day = date.toLocalTime().date();
    // Month and weekday names stay English whatever the system language.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    auto *paper = new LeafPaper(accent);
    QVBoxLayout *column = bareColumn(paper);
    column->setContentsMargins(0, compact ? 2 : 4, 0, compact ? 2 : 4);
    // The parameter hides the colour function of the same name, hence the qualified
    // `orvex::accent`.
    const ColorGetter figures = accent ? &orvex::accent : &ink;
    column->addWidget(centred(
        english.monthName(day.month(), QLocale::ShortFormat).toUpper(), kMonthStyle, figures));
    column->addWidget(
        centred(QString::number(day.day()), compact ? kCompactDayStyle : kDayStyle, figures));
    // The compact leaf drops the weekday and keeps only month and day.
    if (!compact)
        column->addWidget(
            centred(english.dayName(day.dayOfWeek(), QLocale::ShortFormat), kWeekdayStyle, &muted));
    fillWith(this, paper);
    setFixedWidth(compact ? 36 : 48);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

DateCard::DateCard(DateCardOptions options, QWidget *parent) : QWidget(parent)
{
    // Earnings cards get the accent leaf and badge; other kinds get the plain leaf and a muted
    // badge.
    const bool earnings = options.kind == DateCardKind::earnings;
    auto *content = new QWidget;
    content->setObjectName(
        earnings ? QStringLiteral("wall-date-earnings") : QStringLiteral("wall-date-event"));
    QHBoxLayout *row = bareRow(content);
    row->addWidget(new DateLeaf(options.date, earnings, false), 0, Qt::AlignTop);
    row->addSpacing(12);

    auto *texts = new QWidget;
    QVBoxLayout *column = bareColumn(texts);
    auto *badge = new StyledText(
        dateCardBadge(options.kind, options.badge), kBadgeStyle, earnings ? &accent : &muted);
    badge->setObjectName(QStringLiteral("wall-date-tag"));
    column->addWidget(badge);
    auto *title = new StyledText(options.title, kTitleStyle, &ink);
    title->setMaxLines(2);
    column->addWidget(title);
    column->addSpacing(2);
    // Subtitle and detail are each skipped when unset or only whitespace, so neither leaves an
    // empty row.
    for (const std::optional<QString> &line : {options.subtitle, options.detail}) {
        if (line && !line->trimmed().isEmpty())
            column->addWidget(mutedLine(line->trimmed()));
    }
    const QString when = dateCardWhen(options.date, options.now, options.label);
    if (!when.isEmpty()) {
        column->addSpacing(4);
        auto *whenText = new StyledText(when, kWhenStyle, &ink);
        whenText->setObjectName(QStringLiteral("wall-date-when"));
        column->addWidget(whenText);
    }
    if (options.extra) {
        column->addSpacing(8);
        column->addWidget(options.extra);
    }
    // Takes up the spare height below the texts, keeping them at the top when the card is taller
    // than they are.
    column->addStretch(1);
    // The stretch factor gives the texts the remaining width, which pushes a trailing widget to
    // the right edge.
    row->addWidget(texts, 1);
    if (options.trailingWidget) {
        row->addSpacing(8);
        row->addWidget(options.trailingWidget, 0, Qt::AlignTop);
    }
    fillWith(this, new WallTapSurface(content, {}, std::move(options.onTap), std::nullopt, false));
}

} // namespace orvex
