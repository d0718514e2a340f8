/*
 * Draws the analyst, guru, congress and insider cards with one common layout. Each public builder
 * asks its view function for a SmartMoneyView and hands it to smartMoneyCard, which sets a header
 * with icon, title and optional pill above the detail rows and an optional footer. What differs
 * between the four lies in their views, so a layout change here reaches them all.
 */
#include "app/dashboard/dashboard_card_parts.h"
#include "app/dashboard/dashboard_cards.h"
#include "app/dashboard/smart_money_view.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace orvex {

namespace {

constexpr int kIndent = 46;

// Who acted, then two blanks and the detail in muted ink, on one line cut with an ellipsis.
class WhoAndDetail : public QWidget {
public:
    // An empty detail stays empty rather than becoming two blanks, because paintEvent tests it
    // with isEmpty().
    WhoAndDetail(const QString &who, const QString &detail)
        : _who(who), _detail(detail.isEmpty() ? QString() : QStringLiteral("  ") + detail)
    {
        // Ignored makes the layout disregard the hint's width: the line takes the room it is
        // given, and paintEvent cuts the text to fit.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(int(std::ceil(std::max(lineAdvance(kWho), lineAdvance(kDetail)))));
    }

    QSize sizeHint() const override
    {
        // Each text is measured in its own font, and the sum is rounded up so that a fraction of a
        // pixel does not force an ellipsis.
        return {int(std::ceil(QFontMetricsF(textFont(kWho)).horizontalAdvance(_who)
                    + QFontMetricsF(textFont(kDetail)).horizontalAdvance(_detail))),
            height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QFont whoFont = textFont(kWho);
        const QFontMetricsF whoMetrics(whoFont);
        const QString who = whoMetrics.elidedText(_who, Qt::ElideRight, width());
        painter.setFont(whoFont);
        painter.setPen(ink());
        painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, who);
        const qreal used = whoMetrics.horizontalAdvance(who);
        // The detail is drawn only after a name that fitted whole. With a width of 200 and a name
        // of 120, it gets the remaining 80; a shortened name differs from _who and ends the
        // painting here.
        if (_detail.isEmpty() || who != _who || used >= width())
            return;
        const QFont detailFont = textFont(kDetail);
        painter.setFont(detailFont);
        painter.setPen(muted());
        painter.drawText(QRectF(used, 0, width() - used, height()),
            Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(detailFont).elidedText(_detail, Qt::ElideRight, width() - used));
    }

private:
    // Height, size hint and painting all use these two styles; measuring with others would clip or
    // misplace the text.
    static constexpr TextStyle kWho {13, 600};
    static constexpr TextStyle kDetail {12.5, 400};
    QString _who;
    QString _detail;
};

QWidget *detailRow(const SmartMoneyRow &row)
{
    auto *holder = new QWidget;
    holder->setObjectName(row.key);
    auto *line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 3, 0, 3);
    line->setSpacing(0);
    // Stretch 1 against 0 below: the name and detail give way first, while the text at the right
    // keeps its width.
    line->addWidget(new WhoAndDetail(row.who, row.detail), 1, Qt::AlignVCenter);
    if (!row.what.isEmpty()) {
        line->addSpacing(12);
        line->addWidget(new StyledText(row.what, {13, 600}, row.color), 0, Qt::AlignVCenter);
    }
    return holder;
}

// The builders pass a temporary view that dies when this call's statement ends, so widgets made
// here must not keep references into it.
QWidget *smartMoneyCard(const DashboardCard &card, const SmartMoneyView &view, QWidget *parent)
{
    auto *content = new QWidget(parent);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(0);
    header->addWidget(new DashboardIconDisc(view.icon, nullptr, view.color), 0, Qt::AlignVCenter);
    header->addSpacing(12);
    header->addWidget(cardTitle(card.title), 1, Qt::AlignVCenter);
    if (view.pill) {
        auto *pill = new DashboardPill(view.pill->text, view.pill->color);
        pill->setObjectName(view.pill->key);
        header->addSpacing(10);
        header->addWidget(pill, 0, Qt::AlignVCenter);
    }
    column->addLayout(header);

    auto *indented = new QVBoxLayout;
    indented->setContentsMargins(kIndent, 0, 0, 0);
    indented->setSpacing(0);
    if (!view.rows.isEmpty()) {
        indented->addSpacing(10);
        for (const SmartMoneyRow &row : view.rows)
            indented->addWidget(detailRow(row));
    }
    if (view.footer) {
        indented->addSpacing(8);
        indented->addWidget(new StyledText(*view.footer, {12, 400}, &muted));
    }
    // Only here do the rows and the footer get content as their parent; until then the indented
    // layout belongs to no widget.
    column->addLayout(indented);
    return content;
}

} // namespace

QWidget *buildAnalystAction(const DashboardCard &card, const DashboardCardScope &, QWidget *parent)
{
    return smartMoneyCard(card, analystActionView(card), parent);
}

QWidget *buildGuruMove(const DashboardCard &card, const DashboardCardScope &, QWidget *parent)
{
    return smartMoneyCard(card, guruMoveView(card), parent);
}

QWidget *buildCongressTrade(const DashboardCard &card, const DashboardCardScope &, QWidget *parent)
{
    return smartMoneyCard(card, congressTradeView(card), parent);
}

QWidget *buildInsiderBuying(const DashboardCard &card, const DashboardCardScope &, QWidget *parent)
{
    return smartMoneyCard(card, insiderBuyingView(card), parent);
}

} // namespace orvex
