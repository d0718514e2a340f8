/*
 * Shows managers as cards and places them in rows of equal width. setGurus() builds a hidden card
 * for each manager, keyed by slug; show() then sets the order and visibility, and arrange() gives
 * the cards their places. A resize runs arrange() again without rebuilding cards. Managers passed
 * to show() must have been given to setGurus() first, because the cards are looked up by slug.
 */
#include "app/markets/gurus/guru_cards.h"

#include "app/markets/gurus/gurus_rules.h"
#include "app/models/decimal_text.h"
#include "app/ui/flow_layout.h"
#include "app/ui/hairline.h"
#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <cmath>

namespace orvex {

namespace {

// Used between columns and between rows, and by both the measuring and the placing code, which
// must agree.
constexpr int kGuruCardGap = 14;

// A small filled label: activity chips, badges.
class GuruPill : public QWidget {
public:
    GuruPill(
        const QString &text, QColor fg, QColor bg, TextStyle style, QMargins padding, qreal radius)
        : _text(text), _fg(fg), _bg(bg), _style(style), _padding(padding), _radius(radius)
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(textFont(_style));
        // Text 40 wide and 14 high with padding {7, 3, 7, 3} gives 55 by 20: the extra pixel of
        // width gives the text some slack. The fixed size policy keeps layouts from stretching the
        // pill beyond this.
        return {metrics.horizontalAdvance(_text) + _padding.left() + _padding.right() + 1,
            metrics.height() + _padding.top() + _padding.bottom()};
    }
    const QString &text() const { return _text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), _radius, _radius);
        painter.fillPath(path, _bg);
        painter.setFont(textFont(_style));
        painter.setPen(_fg);
        painter.drawText(rect(), Qt::AlignCenter, _text);
    }

private:
    QString _text;
    QColor _fg;
    QColor _bg;
    TextStyle _style;
    QMargins _padding;
    qreal _radius;
};

QColor faded(QColor color, float alpha)
{
    // The colour is a copy, so the caller's stays as it was; an alpha of 0.08 leaves a tint of 8
    // percent.
    color.setAlphaF(alpha);
    return color;
}

// A round avatar with the first letter of the name.
class GuruAvatar : public QWidget {
public:
    // `size` is the letter's font size and separate from the circle: a radius of 18 makes a 36 by
    // 36 widget. An empty name shows "G".
    GuruAvatar(const QString &name, int radius, qreal size)
        : _letter(name.isEmpty() ? QStringLiteral("G") : name.left(1).toUpper()), _size(size)
    {
        setFixedSize(radius * 2, radius * 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(faintTeal());
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(rect());
        painter.setFont(textFont({_size, 700}));
        painter.setPen(accent());
        painter.drawText(rect(), Qt::AlignCenter, _letter);
    }

private:
    QString _letter;
    qreal _size;
};

// One manager: identity and assets, description, statistics, activity, top holdings, quarter.
class GuruCard : public QWidget {
public:
    // Keeps its own copy of the manager, so a later click can hand it to onOpen even if the list
    // it came from is gone.
    GuruCard(const Guru &guru, std::function<void(const Guru &)> onOpen, OpenGuruStock onStock)
        : _guru(guru), _onOpen(std::move(onOpen))
    {
        setObjectName(QStringLiteral("guru-card-") + guru.slug());
        setCursor(Qt::PointingHandCursor);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(8);
        auto *top = new QHBoxLayout;
        top->setSpacing(10);
        top->addWidget(new GuruAvatar(guru.displayName(), 18, 14));
        auto *names = new QVBoxLayout;
        names->setSpacing(2);
        names->addWidget(new StyledText(guru.displayName(), {14, 600}, &ink));
        names->addWidget(new StyledText(guru.name(), {11.5}, &muted));
        top->addLayout(names, 1);
        top->addWidget(
            new GuruPill(guru.aumFormatted(), accent(), surface(), {11}, {7, 3, 7, 3}, 4), 0,
            Qt::AlignTop);
        column->addLayout(top);
        // A missing and an empty description are treated alike: no widget is added, so the column
        // has no empty gap.
        if (!guru.description().value_or(QString()).isEmpty()) {
            auto *description = new StyledText(*guru.description(), {11.5, 400, 0, 1.35}, &muted);
            description->setMaxLines(2);
            column->addWidget(description);
        }
        column->addWidget(new Hairline);
        QStringList stats;
        const std::optional<GuruPortfolioSummary> &summary = guru.portfolioSummary();
        if (summary && summary->positionCount())
            stats.append(QStringLiteral("%1 stocks").arg(*summary->positionCount()));
        if (guru.top5WeightPct()) {
            QString top5
                = QStringLiteral("Top 5: ") + fixedDecimal(*guru.top5WeightPct(), 1) + u'%';
            if (guru.concentrationLabel())
                top5 += QStringLiteral(" (") + *guru.concentrationLabel() + u')';
            stats.append(top5);
        }
        // With both figures the line reads like "42 stocks   Top 5: 61.3% (High)". With neither,
        // an empty text is still added.
        column->addWidget(new StyledText(stats.join(QStringLiteral("   ")), {11}, &muted));
        if (summary) {
            auto *chips = new QWidget;
            auto *flow = new FlowLayout(chips, 6, 4);
            const auto chip
                = [flow](std::optional<qint64> count, const QString &text, QColor color) {
                      // A missing count and a zero both give no chip, while 3 new buys give "+3
                      // new". One colour serves as the text and, faded, as the fill.
                      if (count.value_or(0) > 0)
                          flow->addWidget(new GuruPill(text.arg(*count), color, faded(color, 0.08f),
                              {10, 600}, {5, 2, 5, 2}, 3));
                  };
            chip(summary->newBuys(), QStringLiteral("+%1 new"), positive());
            chip(summary->increasedCount(), QStringLiteral("↑ %1 bought"), accent());
            chip(summary->decreasedCount(), QStringLiteral("↓ %1 trimmed"), negative());
            chip(summary->soldCount(), QStringLiteral("%1 sold out"), muted());
            column->addWidget(chips);
        }
        if (!guru.holdings().isEmpty()) {
            auto *holdings = new QWidget;
            auto *flow = new FlowLayout(holdings, 6, 4);
            // Takes at most three holdings in the order given; mid() copes with a shorter list.
            for (const GuruHolding &holding : guru.holdings().mid(0, 3)) {
                QString text = holding.symbol();
                if (holding.weightPct())
                    text += u' ' + fixedDecimal(*holding.weightPct(), 1) + u'%';
                auto *button = new KitButton(KitButton::Kind::text, text);
                button->setObjectName(QStringLiteral("guru-holding-chip-") + holding.symbol());
                const QString symbol = holding.symbol();
                const QString name = holding.securityName().value_or(symbol);
                // The callback and both strings are captured by value, because the loop's
                // reference and the constructor's parameter are gone when the click comes. The
                // button handles its own click, so the card is not opened as well.
                QObject::connect(button, &QAbstractButton::clicked, button,
                    [onStock, symbol, name] { onStock(symbol, name); });
                flow->addWidget(button);
            }
            column->addWidget(holdings);
        }
        auto *foot = new QHBoxLayout;
        foot->addWidget(new StyledText(guru.asOfQuarter(), {11}, &muted));
        foot->addStretch(1);
        foot->addWidget(new StyledText(QStringLiteral("View Holdings ›"), {11, 500}, &accent));
        column->addLayout(foot);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must still be over the card, so a user can cancel by dragging off it before
        // letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _onOpen(_guru);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it from
        // being cut off at the widget's edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter.fillPath(path, surface());
        painter.setPen(line());
        painter.drawPath(path);
    }

private:
    Guru _guru;
    std::function<void(const Guru &)> _onOpen;
};

} // namespace

QWidget *guruActionBadge(const std::optional<QString> &action)
{
    const gurus::ActionTone tone = gurus::actionTone(action);
    // An empty widget rather than null lets callers add the result to a layout without a check.
    if (tone == gurus::ActionTone::none)
        return new QWidget;
    const QColor fg = tone == gurus::ActionTone::positive ? positive()
        : tone == gurus::ActionTone::negative             ? negative()
                                                          : muted();
    const QColor bg = tone == gurus::ActionTone::positive ? positiveSurface()
        : tone == gurus::ActionTone::negative             ? negativeSurface()
                                                          : canvas();
    // Reading the action here relies on actionTone() giving none when there is no action.
    auto *badge = new GuruPill(action->toUpper(), fg, bg, {10, 600}, {6, 2, 6, 2}, 4);
    badge->setObjectName(QStringLiteral("guru-action-badge"));
    return badge;
}

GuruCardGrid::GuruCardGrid(
    std::function<void(const Guru &)> onOpen, OpenGuruStock onStock, QWidget *parent)
    : QWidget(parent), _onOpen(std::move(onOpen)), _onStock(std::move(onStock))
{
    setObjectName(QStringLiteral("gurus-grid"));
    // The height comes from arrange(), so a surrounding layout must not stretch or squeeze it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void GuruCardGrid::setGurus(const QList<Guru> &gurus)
{
    // The height cache is keyed by card address, so it is emptied along with the cards; a new card
    // at a reused address would otherwise get an old height.
    qDeleteAll(_cards);
    _cards.clear();
    _heights.clear();
    for (const Guru &guru : gurus) {
        auto *card = new GuruCard(guru, _onOpen, _onStock);
        card->setParent(this);
        // Cards stay hidden until show() names them. It has to follow this call, because _order
        // still holds the slugs of the earlier list.
        card->hide();
        _cards.insert(guru.slug(), card);
    }
}

// This name hides QWidget::show() for calls made on a GuruCardGrid, so making the grid itself
// visible needs setVisible(true) or the base class's name.
void GuruCardGrid::show(const QList<Guru> &shown)
{
    _order.clear();
    for (const Guru &guru : shown)
        _order.append(guru.slug());
    const QSet<QString> visible(_order.cbegin(), _order.cend());
    for (auto it = _cards.cbegin(); it != _cards.cend(); ++it)
        it.value()->setVisible(visible.contains(it.key()));
    // A new filter or sort needn't change the width, so no resize event can be counted on to place
    // the cards.
    arrange(width());
}

int GuruCardGrid::heightForWidth(int width) const
{
    // Adds up the rows as arrange() does but moves nothing, so a layout can ask about widths the
    // grid doesn't have. Heights of 200, 220 and 180 in two columns give 220 + 14 + 180 = 414.
    const int columns = gurus::cardColumns(width);
    const int cardWidth = int(gurus::itemWidth(width, columns, kGuruCardGap));
    int height = 0;
    int rowHeight = 0;
    for (qsizetype i = 0; i < _order.size(); ++i) {
        const QWidget *card = _cards.value(_order[i]);
        if (!card)
            continue;
        // A result of zero or less means the card has no height that depends on width, so its size
        // hint is used.
        rowHeight = std::max(rowHeight,
            card->heightForWidth(cardWidth) > 0 ? card->heightForWidth(cardWidth)
                                                : card->sizeHint().height());
        // A row ends at its last column or at the last card, which closes a partly filled row. The
        // gap is added only before a second or later row.
        if (i % columns == columns - 1 || i == _order.size() - 1) {
            height += rowHeight + (height > 0 ? kGuruCardGap : 0);
            rowHeight = 0;
        }
    }
    return height;
}

int GuruCardGrid::cardHeight(QWidget *card, int width) const
{
    const auto known = _heights.constFind(card);
    // One width is remembered per card, so asking for another measures again and replaces the
    // entry. Filtering or sorting at an unchanged width reuses the heights.
    if (known != _heights.constEnd() && known->first == width)
        return known->second;
    const int measured = card->heightForWidth(width);
    const int height = measured > 0 ? measured : card->sizeHint().height();
    _heights.insert(card, {width, height});
    return height;
}

void GuruCardGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void GuruCardGrid::arrange(int width)
{
    _columns = gurus::cardColumns(width);
    // Kept as a fraction so that rounding doesn't add up across a row. At a width of 290.67 the
    // third card starts at 2 × 304.67 = 609.33, rounded to 609.
    const double cardWidth = gurus::itemWidth(width, _columns, kGuruCardGap);
    int y = 0;
    for (qsizetype start = 0; start < _order.size(); start += _columns) {
        int rowHeight = 0;
        for (qsizetype i = start; i < std::min(_order.size(), start + _columns); ++i) {
            rowHeight = std::max(rowHeight, cardHeight(_cards.value(_order[i]), int(cardWidth)));
        }
        // A second pass is needed because the row's height is known only after all its cards are
        // measured; each then gets the tallest one's height.
        for (qsizetype i = start; i < std::min(_order.size(), start + _columns); ++i)
            _cards.value(_order[i])->setGeometry(
                int(std::round((i - start) * (cardWidth + kGuruCardGap))), y, int(cardWidth),
                rowHeight);
        y += rowHeight + kGuruCardGap;
    }
    // The loop leaves a gap below the last row, which is taken off here; with no cards, -14
    // becomes 0. The height change can bring another resize event, but at the same width it finds
    // the same heights and settles.
    setFixedHeight(std::max(0, y - kGuruCardGap));
}

} // namespace orvex

#include "moc_guru_cards.cpp"
