/*
 * Draws each contract as a dot on a horizontal track by its place in the 52-week range, one track
 * per complex. RangeLanesCard::apply passes each lane's contracts to a LanePlot, made when a
 * complex first appears and reused afterwards. The plot holds a label and a dot widget per symbol,
 * and arrange() places them. Label texts must be set before that, because their widths decide the
 * rows; the rows then set the track's top and the plot's height, and the connecting lines come
 * last, from the placed labels. Painting reads only this stored state.
 */
#include "app/markets/commodities/commodity_board_cards.h"

#include "app/markets/commodities/commodity_math.h"
#include "app/markets/commodities/lane_labels.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace orvex {

namespace {

const TextStyle kLaneLabelStyle {10, 600, 0, 1.2};
const TextStyle kComplexNameStyle {10, 600};
constexpr int kLanePaddingLeft = 10;
constexpr int kLanePaddingRight = 14;
constexpr int kComplexColumn = 84;
// Label rows are 14 px apart in arrange(), so a 12 px label leaves 2 px to the next row. A taller
// label needs a larger step there.
constexpr int kLabelHeight = 12;
constexpr int kDotBox = 15;

// Rounds rather than truncates: 0.125 becomes 13. The label and its tooltip both go through here,
// so they show the same number.
int positionPercent(double position)
{
    return int(std::round(position * 100));
}

class LaneDot : public QWidget {
public:
    LaneDot() { setFixedSize(kDotBox, kDotBox); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(surface(), 1.5));
        painter.setBrush(accent());
        painter.drawEllipse(QPointF(kDotBox / 2.0, kDotBox / 2.0), 5.5, 5.5);
    }
};

} // namespace

// A position of 0.734 gives the display name followed by "73".
QString laneLabelText(const LaneContract &contract)
{
    return commodityDisplayName(contract.quote) + QLatin1Char(' ')
        + QString::number(positionPercent(contract.position));
}

// One complex's track with a dot per contract and its label stacked above or below.
class LanePlot : public QWidget {
public:
    explicit LanePlot(const QString &complex)
    {
        setObjectName(QStringLiteral("lane-plot-") + complex);
        setFixedHeight(124);
    }

    // Reuses the widgets of symbols already shown, so a poll changes texts and places without
    // rebuilding. A symbol should occur once per lane: duplicates would share one label and one
    // dot, left where the last of them puts them.
    void apply(const QList<LaneContract> &contracts)
    {
        _contracts = contracts;
        QStringList used;
        for (const LaneContract &contract : contracts) {
            const QString symbol = contract.quote.symbol;
            used.append(symbol);
            if (!_labels.contains(symbol)) {
                auto *label = new StyledText({}, kLaneLabelStyle, ink, this);
                label->setObjectName(QStringLiteral("lane-label-") + symbol);
                auto *dot = new LaneDot;
                dot->setParent(this);
                dot->setObjectName(QStringLiteral("lane-dot-") + symbol);
                _labels.insert(symbol, label);
                _dots.insert(symbol, dot);
                label->show();
                dot->show();
            }
            StyledText *label = _labels.value(symbol);
            label->setText(laneLabelText(contract));
            label->setToolTip(QStringLiteral("%1 at %2% of its 52-week range")
                                  .arg(contract.quote.name)
                                  .arg(positionPercent(contract.position)));
        }
        // keys() returns a copy, so taking entries out of the hash inside the loop does not
        // disturb the iteration.
        for (const QString &symbol : _labels.keys())
            if (!used.contains(symbol)) {
                delete _labels.take(symbol);
                delete _dots.take(symbol);
            }
        // Runs after every text is set and stale widgets are gone, since it looks up a label and a
        // dot for each contract without checking for null.
        arrange();
    }

protected:
    // Positions are fractions of the width, so a new width moves the dots and can change how many
    // rows the labels need.
    void resizeEvent(QResizeEvent *) override { arrange(); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const double track = width();
        QLinearGradient shade(0, 0, track, 0);
        shade.setColorAt(0, QColor(0xD9D9D9));
        shade.setColorAt(1, QColor(0x6E6E6E));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawRoundedRect(QRectF(0, _trackTop, track, 3), 2, 2);
        for (const double quarter : {0.25, 0.5, 0.75})
            painter.fillRect(QRectF(track * quarter - 0.5, _trackTop - 4, 1, 11), lineStrong());
        // An empty lane keeps its track and quarter marks and gets a dash above them.
        if (_contracts.isEmpty()) {
            painter.setPen(muted());
            painter.setFont(textFont(TextStyle {12}));
            painter.drawText(
                QRectF(0, _trackTop - 20, track, 16), Qt::AlignCenter, QStringLiteral("\u2014"));
            return;
        }
        // The lines are 1 px wide at whole x values; without antialiasing their ends stay sharp
        // too.
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const QRectF &link : _links)
            painter.fillRect(link, lineStrong());
    }

private:
    // Places everything from the contracts and the current width. Even rows go above the track and
    // odd rows below, moving outwards: with the track at 60, rows 0, 2 and 4 start at 42, 28 and
    // 14, and rows 1 and 3 at 74 and 88.
    void arrange()
    {
        const double track = width();
        QList<double> centres;
        QList<double> widths;
        for (const LaneContract &contract : _contracts) {
            centres.append(contract.position * track);
            // The label measured its text when it was set.
            widths.append(_labels.value(contract.quote.symbol)->naturalWidth());
        }
        const QList<LaneLabelPlacement> placements = placeLaneLabels(centres, widths, track);
        const double trackTopBefore = _trackTop;
        int rows = 0;
        for (const LaneLabelPlacement &placement : placements)
            rows = std::max(rows, placement.row + 1);
        _trackTop = laneTrackTop(rows);
        // The row offsets below are written for a track at 60; the shift carries them along when
        // extra rows push the track down.
        const double shift = _trackTop - 60;
        for (qsizetype i = 0; i < _contracts.size(); ++i) {
            const QString &symbol = _contracts[i].quote.symbol;
            const int row = placements[i].row;
            const double top = row % 2 == 0 ? 42 - 14 * (row / 2) : 74 + 14 * (row / 2);
            // The width is cut to an integer and 1 added, so a label measuring 41.6 px gets 42 and
            // its last letter is not clipped.
            _labels.value(symbol)->setGeometry(int(std::round(placements[i].left)),
                int(top + shift), int(widths[i]) + 1, kLabelHeight);
            // Centres the dot's box on the 3 px track: with the track at 60 the box starts at 54
            // and its middle is 61.5.
            _dots.value(symbol)->move(
                int(std::round(centres[i] - kDotBox / 2.0)), int(_trackTop + 1.5 - kDotBox / 2.0));
        }
        // Four rows fit in 124 px; each further one adds 14, so five rows take 138.
        const int height = 124 + 14 * std::max(0, rows - 4);
        // Setting the height can send a resize event that calls arrange() again; the comparison
        // ends that, because the second pass finds the height already right.
        if (height != this->height())
            setFixedHeight(height);
        // Labels and dots repaint themselves when they change or move; of the track only the
        // lines that move, unless the track itself does.
        QList<QRectF> links = linksToLabels();
        if (_trackTop != trackTopBefore || links.size() != _links.size())
            update();
        else
            for (qsizetype i = 0; i < links.size(); ++i)
                if (links[i] != _links[i])
                    update(QRegion(links[i].toAlignedRect()) + _links[i].toAlignedRect());
        // Replaced only after the comparison, which needs the old lines to repaint the places they
        // leave.
        _links = std::move(links);
    }

    // A line from each dot to its label.
    QList<QRectF> linksToLabels() const
    {
        QList<QRectF> links;
        for (const LaneContract &contract : _contracts) {
            const StyledText *label = _labels.value(contract.quote.symbol);
            const double x = std::floor(contract.position * width());
            const bool above = label->y() < _trackTop;
            // QRect::bottom() is the last row inside the rectangle, hence the 1. With the track at
            // 60, a label at 42 ends at 54 and gets a 6 px line; one at 74 gets 11 px, from the
            // track's lower edge at 63.
            const double from = above ? label->geometry().bottom() + 1 : _trackTop + 3;
            const double to = above ? _trackTop : label->y();
            links.append(QRectF(x, from, 1, std::max(0.0, to - from)));
        }
        return links;
    }

    QList<LaneContract> _contracts;
    // Keyed by symbol, with the same keys as _dots. The widgets are children of the plot, which
    // deletes those still present when it goes.
    QHash<QString, StyledText *> _labels;
    QHash<QString, QWidget *> _dots;
    QList<QRectF> _links;
    double _trackTop = 60;
};

RangeLanesCard::RangeLanesCard(QWidget *parent)
    : CommodityCardFrame(QStringLiteral("commodities-lanes"),
        QStringLiteral("Where each contract sits in its 52-week range"), parent),
      _lanes(new QVBoxLayout)
{
    setSubtitle(QStringLiteral("0 = 52-week low, 100 = high"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(0);
    _lanes->setContentsMargins(0, 0, 0, 0);
    _lanes->setSpacing(0);
    column->addLayout(_lanes);
    auto *axis = new QHBoxLayout;
    // 94 is kLanePaddingLeft plus kComplexColumn (10 + 84) and 14 is kLanePaddingRight, so the
    // axis spans the same width as the tracks. Change them together.
    axis->setContentsMargins(94, 4, 14, 8);
    const QStringList ticks {QStringLiteral("52-week low"), QStringLiteral("25"),
        QStringLiteral("50"), QStringLiteral("75"), QStringLiteral("52-week high")};
    for (qsizetype i = 0; i < ticks.size(); ++i) {
        auto *tick = new StyledText(ticks[i], TextStyle {10}, muted);
        tick->setAlignment(i == 0       ? Qt::AlignLeft
                : i == ticks.size() - 1 ? Qt::AlignRight
                                        : Qt::AlignHCenter);
        axis->addWidget(tick, 1);
    }
    column->addLayout(axis);
    setContent(content, 0);
}

void RangeLanesCard::apply(
    const QList<QPair<QString, QList<LaneContract>>> &lanes, const std::optional<QString> &note)
{
    // Rows stay in the order in which their complexes first appeared. A complex left out of a
    // later call keeps its row and its last contracts; pass an empty list to clear it.
    for (const auto &[complex, contracts] : lanes) {
        LanePlot *plot = _plots.value(complex);
        if (!plot) {
            plot = new LanePlot(complex);
            auto *lane = new QWidget;
            auto *row = new QHBoxLayout(lane);
            row->setContentsMargins(kLanePaddingLeft, 0, kLanePaddingRight, 0);
            row->setSpacing(0);
            auto *name = new StyledText(complex, kComplexNameStyle, muted);
            name->setFixedWidth(kComplexColumn);
            row->addWidget(name);
            row->addWidget(plot, 1);
            _lanes->addWidget(lane);
            _plots.insert(complex, plot);
        }
        plot->apply(contracts);
    }
    setNote(note);
}

} // namespace orvex
