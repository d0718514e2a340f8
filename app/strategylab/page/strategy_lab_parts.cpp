/*
 * Supplies the small widgets and helpers that the lab's panels are assembled from: selectable
 * text, a progress bar, bare columns, ready-made buttons and tile grids. Colours are fetched
 * through getters while painting, so a palette change shows at the next paint.
 * strategyLabReplace() is how a panel swaps its content when its state changes.
 */
#include "app/strategylab/page/strategy_lab_parts.h"

#include "app/strategylab/page/strategy_lab_icons.h"
#include "app/ui/kit_button.h"
#include "app/ui/metric_tile.h"

#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace orvex {

StrategyLabText::StrategyLabText(
    const QString &text, ColorGetter color, const TextStyle &style, QWidget *parent)
    : QLabel(text, parent), _color(color)
{
    // Without this QLabel would guess the format, and text that looks like markup would be
    // rendered instead of shown as written.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFont(textFont(style));
}

void StrategyLabText::paintEvent(QPaintEvent *event)
{
    const QColor color = _color();
    // setPalette() schedules another paint, so it is called only when the colour really differs;
    // otherwise each paint would cause the next.
    if (palette().color(QPalette::WindowText) != color) {
        QPalette colors = palette();
        colors.setColor(QPalette::WindowText, color);
        setPalette(colors);
    }
    QLabel::paintEvent(event);
}

QSize StrategyLabText::minimumSizeHint() const
{
    const QSize least = QLabel::minimumSizeHint();
    // The height needed depends on the wrapping width, so the current width is used, or the
    // preferred one while the widget has none.
    return {least.width(),
        std::max(least.height(), heightForWidth(width() > 0 ? width() : sizeHint().width()))};
}

void StrategyLabText::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // A new width can change the number of lines and so the minimum height, which the layout must
    // ask for again. A change of height alone cannot.
    if (event->oldSize().width() != width())
        updateGeometry();
}

StrategyLabProgressBar::StrategyLabProgressBar(double fraction, QWidget *parent)
    : QWidget(parent), _fraction(fraction)
{
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StrategyLabProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), line());
    // At a width of 200 and a fraction of 0.25 this fills the left 50 pixels over the background.
    // The fraction is not clamped, but a value above 1 is cut off at the widget's edge.
    painter.fillRect(QRectF(0, 0, width() * _fraction, height()), accent());
}

QVBoxLayout *strategyLabColumn(QWidget *widget)
{
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

QWidget *strategyLabKeyed(QWidget *widget, const QString &key)
{
    widget->setObjectName(key);
    return widget;
}

// The old widget is hidden at once but deleted later, because the call may come from a signal of
// one of its own children, such as a clicked button. On the first call `current` is null and
// `next` is simply added.
void strategyLabReplace(QBoxLayout *slot, QPointer<QWidget> &current, QWidget *next)
{
    if (current) {
        slot->removeWidget(current);
        current->hide();
        current->deleteLater();
    }
    current = next;
    if (next)
        slot->addWidget(next);
}

KitButton *strategyLabDownloadButton(bool downloading, std::function<void()> onPressed)
{
    auto *button = new KitButton(KitButton::Kind::outlined, QString());
    button->setObjectName(QStringLiteral("strategy-lab-download-trades"));
    button->setGlyph(strategylabicons::kDownloadIcon, 14);
    showStrategyLabDownloading(button, downloading);
    // The button is also the context object, so the connection ends with it; whatever the handler
    // captures must live as long.
    QObject::connect(button, &QAbstractButton::clicked, button, std::move(onPressed));
    return button;
}

void showStrategyLabDownloading(KitButton *button, bool downloading)
{
    button->setText(
        downloading ? QStringLiteral("Downloading") : QStringLiteral("Download trades"));
    button->setEnabled(!downloading);
}

KitButton *strategyLabBackButton(std::function<void()> onBack)
{
    auto *button = new KitButton(KitButton::Kind::outlined, QStringLiteral("Back to Strategy Lab"));
    button->setObjectName(QStringLiteral("strategy-lab-run-back"));
    button->setGlyph(strategylabicons::kBackIcon, 14);
    QObject::connect(button, &QAbstractButton::clicked, button, std::move(onBack));
    return button;
}

QWidget *strategyLabPairTiles(const QList<StrategyLabPair> &pairs, const QString &prefix)
{
    QList<QWidget *> tiles;
    for (const StrategyLabPair &pair : pairs) {
        auto *tile = new MetricTile(pair.first, pair.second);
        tile->setObjectName(prefix + u'-' + pair.first);
        tiles.append(tile);
    }
    return new MetricTileGrid(tiles, 4);
}

} // namespace orvex

#include "moc_strategy_lab_parts.cpp"
