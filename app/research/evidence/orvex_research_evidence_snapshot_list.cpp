#include "app/research/evidence/orvex_research_evidence_snapshot_list.h"

#include "app/ui/box_painting.h"
#include "app/ui/palette.h"
#include "app/ui/text_style.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace orvex {

namespace {

constexpr int kRowPaddingX = 8;
constexpr int kRowPaddingY = 5;
constexpr int kRowGap = 2;
constexpr int kPointerGap = 2;

QFont snapshotValueFont(bool italic)
{
    return textFont({12.5, 400, 0, 0, italic});
}

// Shapes `text` into lines of `width`, wrapping anywhere when a word does not fit; gives the
// height taken.
qreal shapeSnapshotText(QTextLayout &layout, qreal width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

} // namespace

QFont orvexResearchMonospaceFont(int pixelSize)
{
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixelSize);
    return font;
}

OrvexResearchSnapshotList::OrvexResearchSnapshotList(
    QList<OrvexResearchSnapshotRow> rows, std::optional<QString> citedPointer, QWidget *parent)
    : QWidget(parent), _rows(std::move(rows))
{
    setObjectName(QStringLiteral("orvex-research-evidence-snapshot"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (citedPointer) {
        for (int index = 0; index < _rows.size(); ++index) {
            if (_rows[index].pointer == *citedPointer) {
                _cited = index;
                break;
            }
        }
    }
}

QString OrvexResearchSnapshotList::shownText(const OrvexResearchSnapshotRow &row)
{
    return row.shortened ? row.text + QStringLiteral(" … (shortened for display)") : row.text;
}

void OrvexResearchSnapshotList::layOut(int width) const
{
    if (width == _laidWidth)
        return;
    _laidWidth = width;
    _laid.clear();
    _laid.reserve(std::size_t(_rows.size()));
    const qreal textWidth = qMax(40, width - 2 * kRowPaddingX);
    const QFont pointerFont = orvexResearchMonospaceFont(11);
    int top = 0;
    for (const OrvexResearchSnapshotRow &row : _rows) {
        LaidRow laid;
        laid.pointer = std::make_unique<QTextLayout>(
            row.pointer.isEmpty() ? QStringLiteral("(whole item)") : row.pointer, pointerFont);
        laid.value = std::make_unique<QTextLayout>(
            shownText(row), snapshotValueFont(row.kind == OrvexResearchSnapshotKind::nullValue));
        const qreal pointerHeight = shapeSnapshotText(*laid.pointer, textWidth);
        const qreal valueHeight = shapeSnapshotText(*laid.value, textWidth);
        laid.top = top;
        laid.height = int(std::ceil(pointerHeight + kPointerGap + valueHeight)) + 2 * kRowPaddingY;
        top += laid.height + kRowGap;
        _laid.push_back(std::move(laid));
    }
    _laidHeight = qMax(0, top - kRowGap);
}

QRect OrvexResearchSnapshotList::rowRect(int index) const
{
    if (index < 0 || index >= _rows.size())
        return {};
    layOut(width());
    const LaidRow &laid = _laid[std::size_t(index)];
    return {0, laid.top, width(), laid.height};
}

int OrvexResearchSnapshotList::heightForWidth(int width) const
{
    layOut(width);
    return _laidHeight;
}

QSize OrvexResearchSnapshotList::sizeHint() const
{
    const int shownWidth = width() > 0 ? width() : 480;
    return {shownWidth, heightForWidth(shownWidth)};
}

QSize OrvexResearchSnapshotList::minimumSizeHint() const
{
    return {120, 0};
}

void OrvexResearchSnapshotList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (heightForWidth(width()) != height())
        updateGeometry();
}

bool OrvexResearchSnapshotList::event(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        _laidWidth = -1;
        updateGeometry();
    }
    return QWidget::event(event);
}

void OrvexResearchSnapshotList::paintEvent(QPaintEvent *event)
{
    layOut(width());
    QPainter painter(this);
    const QRect visible = event->rect();
    // Rows are in order of their tops: skip to the first one in view.
    auto first = std::lower_bound(_laid.begin(), _laid.end(), visible.top(),
        [](const LaidRow &row, int top) { return row.top + row.height < top; });
    for (auto it = first; it != _laid.end() && it->top <= visible.bottom(); ++it) {
        const int index = int(it - _laid.begin());
        const QRectF box(0, it->top, width(), it->height);
        if (index == _cited)
            paintBox(painter, box.adjusted(0.5, 0.5, -0.5, -0.5), faintTeal(), accent(), 6);
        else
            paintBox(painter, box, surface(), Qt::transparent, 6);
        const QPointF origin(kRowPaddingX, it->top + kRowPaddingY);
        painter.setPen(muted());
        it->pointer->draw(&painter, origin);
        const QPointF valueOrigin(
            origin.x(), origin.y() + it->pointer->boundingRect().height() + kPointerGap);
        painter.setPen(_rows[index].kind == OrvexResearchSnapshotKind::nullValue ? muted() : ink());
        it->value->draw(&painter, valueOrigin);
    }
}

} // namespace orvex

#include "moc_orvex_research_evidence_snapshot_list.cpp"
