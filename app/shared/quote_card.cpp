/*
 * Builds the card of one quote from a title row, a price row and, given enough values, a
 * sparkline. The constructor stacks them in one column and puts that into a bare tap surface or a
 * framed card. Two local widgets adapt to the width they get: ScaleDownRow paints the price row
 * smaller when it does not fit, and SparkReveal rebuilds its chart for a new width and uncovers it
 * through a growing parent that clips it.
 */
#include "app/shared/wall_card_parts.h"
#include "app/shared/wall_card_view.h"
#include "app/shared/wall_cards.h"

#include "app/models/number_format.h"
#include "app/ui/mini_sparkline.h"
#include "app/ui/stock_row.h"
#include "app/ui/styled_text.h"
#include "engine/engine.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

namespace orvex {

namespace {

const TextStyle kQuoteTitleStyle {12, 700, 0.2};
const TextStyle kSubtitleStyle {11};
const TextStyle kPriceStyle {14, 600, -0.2};
const TextStyle kChangeStyle {11, 600};
constexpr int kSparkHeight = 36;
constexpr int kDrawInMs = 700;

// Its content at its natural size, or scaled down (never up) to the width it gets.
class ScaleDownRow : public QWidget {
public:
    explicit ScaleDownRow(QWidget *content, QWidget *parent = nullptr)
        : QWidget(parent), _content(content)
    {
        _content->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return _content->sizeHint(); }
    // A minimum width of 0 lets a layout squeeze the row below its content's natural width, the
    // case the scaled painting exists for. The height stays reserved at the natural size.
    QSize minimumSizeHint() const override { return {0, _content->sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const QSize natural = _content->sizeHint();
        // The content keeps its natural size whatever the row gets and is centred vertically: 18
        // px of content in a row 30 px high starts at y = 6.
        _content->setGeometry(QRect(QPoint(0, (height() - natural.height()) / 2), natural));
        // Too wide: painted scaled from a hidden copy of itself below.
        _content->setVisible(natural.width() <= width());
    }

    void paintEvent(QPaintEvent *) override
    {
        // Content that fits is visible and paints itself as an ordinary child; drawing it here as
        // well would double it.
        if (_content->isVisible())
            return;
        const QSize natural = _content->sizeHint();
        // Content of 200 x 20 in a row of 150 x 20 gives 0.75, so it is drawn 15 px high and moved
        // down by 2.5 px. The factor stays below 1 because the content is hidden only when it is
        // wider than the row.
        const qreal factor = qreal(width()) / natural.width();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(0, (height() - natural.height() * factor) / 2);
        painter.scale(factor, factor);
        // DrawChildren alone renders the labels and leaves out the content's own background.
        _content->render(&painter, {}, {}, QWidget::DrawChildren);
    }

private:
    QWidget *_content;
};

// The sparkline at the full width, revealed from the left over the draw-in.
class SparkReveal : public QWidget {
public:
    SparkReveal(const QuoteCardOptions &options, QWidget *parent = nullptr)
        : QWidget(parent),
          _values(options.values),
          _times(options.times),
          _previousClose(options.previousClose),
          _sparklineKey(options.sparklineKey),
          _animated(options.drawIn),
          _clip(new QWidget(this)),
          _drawIn(new QVariantAnimation(this))
    {
        setFixedHeight(kSparkHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        _clip->setObjectName(QStringLiteral("wall-quote-spark-reveal"));
        // Steep at the start and flat at the end, so most of the line appears early in the
        // draw-in.
        QEasingCurve easeOutCubic(QEasingCurve::BezierSpline);
        easeOutCubic.addCubicBezierSegment({0.215, 0.61}, {0.355, 1}, {1, 1});
        _drawIn->setEasingCurve(easeOutCubic);
        _drawIn->setStartValue(0.0);
        _drawIn->setEndValue(1.0);
        _drawIn->setDuration(kDrawInMs);
        // A step of the animation only resizes the clip; the chart inside is neither rebuilt nor
        // scaled.
        connect(_drawIn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            _revealed = value.toDouble();
            placeClip();
        });
    }

    qreal revealed() const { return _revealed; }

protected:
    void showEvent(QShowEvent *event) override
    {
        // Played for each new card; the test binding asks for no motion.
        if (!_started) {
            // Set on the first show, so hiding the card and showing it again does not replay the
            // reveal.
            _started = true;
            if (engine::Engine::isTestBinding() || !_animated)
                _revealed = 1;
            else
                _drawIn->start();
        }
        placeClip();
        QWidget::showEvent(event);
    }

    void resizeEvent(QResizeEvent *) override
    {
        // The chart is given its size when it is made, so a new width needs a new chart, while a
        // change of height alone keeps the old one. On the first resize the pointer is null and
        // the delete does nothing.
        if (!_sparkline || _sparkline->width() != width()) {
            delete _sparkline;
            _sparkline = new MiniSparkline(
                _values, _times, _previousClose, QSize(width(), kSparkHeight), _clip);
            if (!_sparklineKey.isEmpty())
                _sparkline->setObjectName(_sparklineKey);
            // A child created under a parent that is already visible stays hidden until it is
            // shown explicitly.
            _sparkline->show();
        }
        placeClip();
    }

private:
    // At a width of 200 with _revealed at 0.25 the clip is 50 px wide; the chart in it remains 200
    // px wide and is cut off at its parent's edge.
    void placeClip() { _clip->setGeometry(0, 0, qRound(width() * _revealed), kSparkHeight); }

    QList<double> _values;
    std::optional<QList<QDateTime>> _times;
    std::optional<double> _previousClose;
    QString _sparklineKey;
    bool _animated;
    QWidget *_clip;
    QPointer<MiniSparkline> _sparkline;
    QVariantAnimation *_drawIn;
    qreal _revealed = 0;
    bool _started = false;
};

// The title keeps its natural width and the subtitle takes the rest. Without a subtitle a stretch
// fills that space, which still pushes options.trailing to the right edge. The leading and
// trailing widgets become children of the row.
QWidget *titleRow(const QuoteCardOptions &options)
{
    auto *row = new QWidget;
    QHBoxLayout *layout = bareRow(row);
    if (options.leading) {
        layout->addWidget(options.leading);
        layout->addSpacing(6);
    }
    auto *title = new StyledText(options.title, kQuoteTitleStyle, &ink);
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(title);
    const QString subtitle = options.subtitle.trimmed();
    if (subtitle.isEmpty()) {
        layout->addStretch(1);
    } else {
        layout->addSpacing(6);
        auto *subtitleText = new StyledText(subtitle, kSubtitleStyle, &muted);
        // Ignored keeps the text's own width out of the layout's demands, so a long subtitle gives
        // way instead of widening the card.
        subtitleText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        layout->addWidget(subtitleText, 1);
    }
    if (options.trailing) {
        layout->addSpacing(6);
        layout->addWidget(options.trailing);
    }
    return row;
}

QWidget *priceRow(const QuoteCardOptions &options)
{
    auto *content = new QWidget;
    QHBoxLayout *layout = bareRow(content);
    layout->addWidget(new StyledText(formatPrice(options.price), kPriceStyle, &ink));
    layout->addSpacing(8);
    const bool falls = quoteChangeFalls(options.change, options.changePercent);
    if (options.change) {
        layout->addWidget(new StyledText(
            options.futurePoints ? signedPoints(options.change) : signedMoney(options.change),
            kChangeStyle, falls ? &negative : &positive));
    }
    if (options.change && options.changePercent)
        layout->addSpacing(6);
    if (options.changePercent)
        layout->addWidget(new ChangeLabel(options.changePercent, 2));
    // The placeholder stands for both figures at once; when just one is missing, the other is
    // shown alone.
    if (!options.change && !options.changePercent)
        layout->addWidget(new StyledText(missingFigure(), kChangeStyle, &muted));
    // Has to follow the last label, since the size hint is summed from what the layout holds by
    // then.
    content->setFixedSize(content->sizeHint());
    return new ScaleDownRow(content);
}

} // namespace

QuoteCard::QuoteCard(QuoteCardOptions options, QWidget *parent) : QWidget(parent)
{
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("wall-quote-") + options.title);
    QVBoxLayout *layout = bareColumn(column);
    layout->addWidget(titleRow(options));
    layout->addSpacing(4);
    layout->addWidget(priceRow(options));
    // A line needs two points; with fewer, the chart and the gap above it are both left out.
    if (options.values.size() >= 2) {
        layout->addSpacing(6);
        auto *spark = new SparkReveal(options);
        spark->setObjectName(QStringLiteral("wall-quote-spark-") + options.title);
        layout->addWidget(spark);
    }
    // Top-aligned when a row of tiles makes this one taller than its content.
    layout->addStretch(1);
    // The callback is moved out of options here, after the rows and the chart have taken what they
    // need from it.
    if (options.bare)
        fillWith(
            this, new WallTapSurface(column, {}, std::move(options.onTap), std::nullopt, false));
    else
        fillWith(this, new WallCardFrame(column, std::move(options.onTap)));
}

} // namespace orvex
