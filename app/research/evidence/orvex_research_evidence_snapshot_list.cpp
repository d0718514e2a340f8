/*
 * Paints snapshot rows as a pointer line above its value, wrapped to the widget's width. Text
 * shaping is cached in two steps: each text once as a single line, whatever the width, then row
 * positions and wrapped layouts for a few recent widths. Height queries, rowRect() and painting
 * all go through laidFor(), so they agree on where a row is. A font or style change drops both
 * caches, and the next query or paint rebuilds them.
 */
#include "app/research/evidence/orvex_research_evidence_snapshot_list.h"

#include "app/ui/box_painting.h"
#include "app/ui/palette.h"
#include "app/ui/text_style.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace orvex {

namespace {

constexpr int kRowPaddingX = 8;
constexpr int kRowPaddingY = 5;
constexpr int kRowGap = 2;
constexpr int kPointerGap = 2;
// A layout may ask for the height at several widths before it settles, so more than one result is
// kept.
constexpr std::size_t kKeptWidths = 4;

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
    // Keeps the shaped text after endLayout(), because the same layout is drawn again on later
    // paints.
    layout.setCacheEnabled(true);
    qreal height = 0;
    layout.beginLayout();
    // createLine() gives an invalid line once the text is used up, which ends the loop. Each line
    // is placed at the sum of the heights before it.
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
    // The hint lets the system pick a fixed-width font where no family of that name exists.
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
    // Makes parent layouts call heightForWidth() instead of relying on the rough height in
    // sizeHint().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Only the first row with exactly the cited pointer is marked. An empty pointer is a real
    // citation of the whole item, which is why the test is for a present value and not for text.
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

// Runs when a layout is first needed and then not again until event() empties the cache. Entries
// match `_rows` by index, pointer first and value second, and painting relies on that.
void OrvexResearchSnapshotList::shapeOneLines() const
{
    if (!_oneLines.empty() || _rows.isEmpty())
        return;
    const QFont pointerFont = orvexResearchMonospaceFont(11);
    const QFont valueFont = snapshotValueFont(false);
    const QFont nullFont = snapshotValueFont(true);
    const auto oneLine = [](const QString &text, const QFont &font) {
        OneLine shaped {std::make_unique<QTextLayout>(text, font)};
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        shaped.layout->setTextOption(option);
        shaped.layout->setCacheEnabled(true);
        shaped.layout->beginLayout();
        QTextLine line = shaped.layout->createLine();
        line.setPosition(QPointF(0, 0));
        shaped.layout->endLayout();
        // The natural width is what laidFor() compares with the available width to decide whether
        // a text needs wrapping.
        shaped.width = line.naturalTextWidth();
        shaped.height = line.height();
        return shaped;
    };
    _oneLines.reserve(std::size_t(_rows.size()));
    for (const OrvexResearchSnapshotRow &row : _rows) {
        _oneLines.emplace_back(
            oneLine(
                row.pointer.isEmpty() ? QStringLiteral("(whole item)") : row.pointer, pointerFont),
            oneLine(shownText(row),
                row.kind == OrvexResearchSnapshotKind::nullValue ? nullFont : valueFont));
    }
}

// Returns the layout for `width`, from the cache if it is there. The reference points into
// `_laid`, whose entries move on later calls, so use it before calling this again or clearing the
// cache.
const OrvexResearchSnapshotList::Laid &OrvexResearchSnapshotList::laidFor(int width) const
{
    for (auto it = _laid.begin(); it != _laid.end(); ++it) {
        if (it->width == width) {
            // Moves the hit to the back, which keeps the list in order of last use and the oldest
            // at the front. With 300, 320, 340, 360 kept, a hit on 320 gives 300, 340, 360, 320,
            // and a fifth width then drops 300.
            std::rotate(it, it + 1, _laid.end());
            return _laid.back();
        }
    }
    shapeOneLines();
    if (_laid.size() == kKeptWidths)
        _laid.erase(_laid.begin());
    Laid &laid = _laid.emplace_back();
    laid.width = width;
    laid.rows.reserve(_oneLines.size());
    // A width of 100 leaves 84 for text. The floor of 40 keeps shaping workable when the widget is
    // very narrow or has no width yet.
    const qreal textWidth = qMax(40, width - 2 * kRowPaddingX);
    // Most values fit on one line: only the others are shaped again for this width.
    const auto heightOf = [textWidth](const OneLine &line, std::unique_ptr<QTextLayout> &wrapped) {
        // `wrapped` stays null here, which tells paintEvent() to draw the shared one-line layout.
        if (line.width <= textWidth)
            return line.height;
        wrapped = std::make_unique<QTextLayout>(line.layout->text(), line.layout->font());
        return shapeSnapshotText(*wrapped, textWidth);
    };
    int top = 0;
    for (const auto &[pointer, value] : _oneLines) {
        LaidRow row;
        const qreal pointerHeight = heightOf(pointer, row.pointer);
        const qreal valueHeight = heightOf(value, row.value);
        row.top = top;
        // Rounded up so that fractional line heights are not cut off. Heights of 13.2 and 16.4
        // with the gap of 2 make 31.6, so 32, plus 10 of padding gives 42; the next row starts 44
        // lower.
        row.height = int(std::ceil(pointerHeight + kPointerGap + valueHeight)) + 2 * kRowPaddingY;
        top += row.height + kRowGap;
        laid.rows.push_back(std::move(row));
    }
    // Takes off the gap added after the last row. With no rows that would be -2, hence the lower
    // bound.
    laid.height = qMax(0, top - kRowGap);
    return laid;
}

// An index out of range gives an empty rectangle. The position holds for the current width only,
// so ask again after a resize.
QRect OrvexResearchSnapshotList::rowRect(int index) const
{
    if (index < 0 || index >= _rows.size())
        return {};
    const LaidRow &row = laidFor(width()).rows[std::size_t(index)];
    return {0, row.top, width(), row.height};
}

int OrvexResearchSnapshotList::heightForWidth(int width) const
{
    return laidFor(width).height;
}

QSize OrvexResearchSnapshotList::sizeHint() const
{
    // Layouts ask the height for the width they give; this hint only has to be of the right
    // order, and must not shape the rows at a width the list never gets.
    return {360, int(_rows.size()) * 44};
}

QSize OrvexResearchSnapshotList::minimumSizeHint() const
{
    return {120, 0};
}

void OrvexResearchSnapshotList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Asks the parent layout for a new size only when the height does not fit the new width; doing
    // it on each resize would cause needless layout passes.
    if (heightForWidth(width()) != height())
        updateGeometry();
}

bool OrvexResearchSnapshotList::event(QEvent *event)
{
    // Both caches must go together: wrapped layouts take their font from the one-line ones, and
    // the row heights depend on it. The geometry update follows because the total height may
    // change.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        _laid.clear();
        _oneLines.clear();
        updateGeometry();
    }
    return QWidget::event(event);
}

void OrvexResearchSnapshotList::paintEvent(QPaintEvent *event)
{
    // This call also makes sure `_oneLines` is filled, as the loop below indexes it by row.
    const std::vector<LaidRow> &laid = laidFor(width()).rows;
    QPainter painter(this);
    const QRect visible = event->rect();
    // Rows are in order of their tops: skip to the first one in view.
    auto first = std::lower_bound(laid.begin(), laid.end(), visible.top(),
        [](const LaidRow &row, int top) { return row.top + row.height < top; });
    // Stops at the first row that starts below the damaged area, so a long list costs only the
    // rows in view.
    for (auto it = first; it != laid.end() && it->top <= visible.bottom(); ++it) {
        const int index = int(it - laid.begin());
        const QRectF box(0, it->top, width(), it->height);
        if (index == _cited)
            paintBox(painter, box.adjusted(0.5, 0.5, -0.5, -0.5), faintTeal(), accent(), 6);
        else
            paintBox(painter, box, surface(), Qt::transparent, 6);
        const auto &[pointerLine, valueLine] = _oneLines[std::size_t(index)];
        // A wrapped layout exists only where the text was too wide for one line; otherwise the
        // one-line layout is drawn.
        const QTextLayout &pointer = it->pointer ? *it->pointer : *pointerLine.layout;
        const QTextLayout &value = it->value ? *it->value : *valueLine.layout;
        const QPointF origin(kRowPaddingX, it->top + kRowPaddingY);
        painter.setPen(muted());
        pointer.draw(&painter, origin);
        // Uses the same padding and gap as the height sum in laidFor(). Change both together, or
        // values will run out of their boxes.
        const QPointF valueOrigin(
            origin.x(), origin.y() + pointer.boundingRect().height() + kPointerGap);
        painter.setPen(_rows[index].kind == OrvexResearchSnapshotKind::nullValue ? muted() : ink());
        value.draw(&painter, valueOrigin);
    }
}

} // namespace orvex

#include "moc_orvex_research_evidence_snapshot_list.cpp"
