/*
 * Paints one model call as a focusable box of text rows and lets the user select and copy a single
 * value. A layout computed from the call fixes where each row sits; painting, hit testing and
 * tooltips all work from those rows and from a cache of lines cut to the current width. Mouse
 * events set the selection, which is a row index with two character positions, and the copy key
 * and context menu read it back. Because that index refers to the current rows, the selection must
 * be dropped before the rows are replaced.
 */
#include "app/research/inspect/orvex_research_call_tile.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/ui/box_painting.h"
#include "app/ui/kit_button.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace orvex {

namespace {

using Layout = OrvexResearchCallTileLayout;
using Row = OrvexResearchCallTileRow;

constexpr qreal kRadius = 8;

// Every text of the tile after its title, one per line, as assistive technology reads them.
QString spokenDetails(const QList<Row> &rows)
{
    QStringList lines;
    // Row 0 is the title, which the constructor gives as the accessible name, so starting at 1
    // keeps it out of the description. The toggle is left out as well, being a child button of its
    // own.
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const Row &row = rows[i];
        if (row.kind != Row::Kind::toggle)
            lines << (row.kind == Row::Kind::fact ? row.label + QStringLiteral(": ") + row.text
                                                  : row.text);
    }
    return lines.join(u'\n');
}

} // namespace

OrvexResearchCallTile::OrvexResearchCallTile(const OrvexResearchCallRecord &call, QWidget *parent)
    : QWidget(parent), _call(call)
{
    setObjectName(QStringLiteral("orvex-research-call-") + call.id);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Focus by click as well as by Tab lets the copy key reach the tile right after a value is
    // selected with the mouse.
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events arrive only while a button is held, and the cursor would not
    // change over a value.
    setMouseTracking(true);
    _toggle = new KitButton(KitButton::Kind::text, QStringLiteral("Technical identifiers"), this);
    _toggle->setObjectName(QStringLiteral("orvex-research-call-ids-") + call.id);
    _toggle->setForeground(&muted);
    _toggle->setCursor(Qt::PointingHandCursor);
    connect(_toggle, &QAbstractButton::clicked, this,
        [this] { setIdentifiersShown(!_identifiersShown); });
    // Needs the button, which it measures and places, and must run before the name is set, because
    // that reads the first row.
    layOut();
    setAccessibleName(_layout.rows.first().text);
}

void OrvexResearchCallTile::setIdentifiersShown(bool shown)
{
    if (shown == _identifiersShown)
        return;
    _identifiersShown = shown;
    // Done while the old rows are still in place: a selected identifier's index would lie past the
    // end of the list once the identifiers are hidden.
    clearSelection();
    layOut();
    // Tells the parent layout that the size hint has changed; a repaint alone would leave the tile
    // at its old height.
    updateGeometry();
    update();
}

void OrvexResearchCallTile::layOut()
{
    _toggle->setGlyph(_identifiersShown ? kBuilderExpandLessGlyph : kBuilderExpandMoreGlyph);
    // Measured with its glyph: the button's width includes it.
    const QSize toggleSize = _toggle->sizeHint();
    // The button's own height goes into the layout, which reserves a row for it; the loop below
    // then moves the button onto that row.
    _layout = layOutOrvexResearchCallTile(_call, _identifiersShown, toggleSize.height());
    for (const Row &row : std::as_const(_layout.rows)) {
        if (row.kind == Row::Kind::toggle)
            _toggle->setGeometry(
                QRectF(Layout::kSideMargin, row.top, toggleSize.width(), row.height).toRect());
    }
    // The cached lines are checked by width alone, so a width no widget can have forces them to be
    // made again for the new rows.
    _laidWidth = -1;
    setAccessibleDescription(spokenDetails(_layout.rows));
}

QSize OrvexResearchCallTile::sizeHint() const
{
    // Asks for a value column as wide as the label column. The height is rounded up so that a
    // fractional layout height still fits.
    return {int(Layout::kValueLeft + Layout::kLabelWidth + Layout::kSideMargin),
        int(std::ceil(_layout.height))};
}

QSize OrvexResearchCallTile::minimumSizeHint() const
{
    return {int(Layout::kValueLeft + Layout::kSideMargin), int(std::ceil(_layout.height))};
}

QRectF OrvexResearchCallTile::textBox(const Row &row) const
{
    const qreal left = row.kind == Row::Kind::fact ? Layout::kValueLeft : Layout::kSideMargin;
    // The lower bound keeps the box from getting a negative width in a very narrow tile. At a
    // width of 400 a line row gets 400 - 12 - 12 = 376.
    return {left, row.top, std::max<qreal>(0, width() - Layout::kSideMargin - left), row.height};
}

QRectF OrvexResearchCallTile::labelBox(const Row &row)
{
    return {Layout::kSideMargin, row.top, Layout::kLabelWidth, row.height};
}

const std::vector<OrvexResearchCallTile::Laid> &OrvexResearchCallTile::laid() const
{
    if (_laidWidth == width())
        return _laid;
    _laid.clear();
    for (const Row &row : _layout.rows) {
        // The toggle row gets an entry too, left empty, so that an index into the rows is also
        // valid for the laid lines.
        Laid line;
        if (row.kind != Row::Kind::toggle)
            line.text = layOutLine(row.text, textFont(row.style), textBox(row).width());
        if (row.kind == Row::Kind::fact)
            line.label = layOutLine(row.label, textFont({12}), Layout::kLabelWidth);
        _laid.push_back(std::move(line));
    }
    _laidWidth = width();
    return _laid;
}

void OrvexResearchCallTile::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A narrower tile may show less of the selected value.
    clearSelection();
}

void OrvexResearchCallTile::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBox(painter, QRectF(rect()), surface(), _keyboardFocus ? accent() : line(), kRadius);
    const std::vector<Laid> &lines = laid();
    const QRect exposed = event->rect();
    for (qsizetype i = 0; i < _layout.rows.size(); ++i) {
        const Row &row = _layout.rows[i];
        // The toggle paints itself as a child widget, and rows outside the exposed area need no
        // drawing.
        if (row.kind == Row::Kind::toggle || row.top > exposed.bottom()
            || row.top + row.height < exposed.top())
            continue;
        const QRectF box = textBox(row);
        if (row.kind == Row::Kind::fact) {
            painter.setFont(textFont({12}));
            painter.setPen(muted());
            placeLine(painter, lines[std::size_t(i)].label, labelBox(row), false);
        }
        painter.setFont(textFont(row.style));
        painter.setPen(row.color());
        placeLine(painter, lines[std::size_t(i)].text, box, false);
        if (_selection.row == i)
            paintSelection(painter, int(i), lines[std::size_t(i)].text);
    }
}

void OrvexResearchCallTile::paintSelection(QPainter &painter, int row, const LaidLine &line) const
{
    // The anchor is where the drag began and the cursor where it is now, so dragging left puts the
    // cursor first: anchor 7 and cursor 3 select characters 3 up to 7.
    const int start = std::min(_selection.anchor, _selection.cursor);
    const int end = std::max(_selection.anchor, _selection.cursor);
    if (start == end)
        return;
    const QRectF box = textBox(_layout.rows[row]);
    // A value selected whole may run on past the ellipsis that cuts it.
    const QRectF band = QRectF(box.left() + valueAdvance(row, start), box.top(),
        valueAdvance(row, end) - valueAdvance(row, start), box.height())
                            .intersected(box);
    // The whole line is drawn again in the accent's text color, clipped to the band, so the
    // selected characters keep the places they had in the first drawing. Restoring drops the clip,
    // which would otherwise cut off the rows painted next.
    painter.save();
    painter.fillRect(band, accent());
    painter.setClipRect(band);
    painter.setPen(onAccent());
    placeLine(painter, line, box, false);
    painter.restore();
}

int OrvexResearchCallTile::rowAt(const QPointF &point) const
{
    for (qsizetype i = 0; i < _layout.rows.size(); ++i) {
        const Row &row = _layout.rows[i];
        if (row.kind == Row::Kind::fact && textBox(row).contains(point))
            return int(i);
    }
    return -1;
}

qreal OrvexResearchCallTile::valueAdvance(int row, int characters) const
{
    const Row &shown = _layout.rows[row];
    // Measures the whole prefix instead of adding up single characters, so that kerning between
    // them is included.
    return QFontMetricsF(textFont(shown.style)).horizontalAdvance(shown.text.left(characters));
}

int OrvexResearchCallTile::characterAt(int row, qreal x) const
{
    const Row &shown = _layout.rows[row];
    const LaidLine &line = laid()[std::size_t(row)].text;
    // Of a cut value only the characters before the ellipsis are on screen.
    const int visible = line.elided ? int(line.text.text().size()) - 1 : int(shown.text.size());
    const qreal offset = x - textBox(shown).left();
    // Finds the boundary between characters nearest to the point by comparing with the middle of
    // each character. With boundaries at 0, 7 and 14, an offset of 9 is past 3.5 but before 10.5
    // and gives 1. A point left of the value gives 0, one beyond its shown end gives the last
    // visible boundary.
    int best = 0;
    for (int characters = 1; characters <= visible; ++characters) {
        const qreal before = valueAdvance(row, characters - 1);
        const qreal after = valueAdvance(row, characters);
        if (offset < (before + after) / 2)
            break;
        best = characters;
    }
    return best;
}

QString OrvexResearchCallTile::selectedText() const
{
    if (_selection.row < 0)
        return {};
    const int start = std::min(_selection.anchor, _selection.cursor);
    const int end = std::max(_selection.anchor, _selection.cursor);
    return _layout.rows[_selection.row].text.mid(start, end - start);
}

void OrvexResearchCallTile::selectValue(int row, int start, int end)
{
    if (row < 0 || row >= _layout.rows.size() || _layout.rows[row].kind != Row::Kind::fact)
        return;
    const int length = int(_layout.rows[row].text.size());
    // The start becomes the anchor and the end the cursor, which is the only one a later drag
    // moves.
    _selection = {row, std::clamp(start, 0, length), std::clamp(end, 0, length)};
    update();
}

void OrvexResearchCallTile::clearSelection()
{
    if (_selection.row < 0)
        return;
    _selection = {};
    update();
}

void OrvexResearchCallTile::copySelection() const
{
    const QString text = selectedText();
    // An empty selection leaves the clipboard as it was.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void OrvexResearchCallTile::mousePressEvent(QMouseEvent *event)
{
    // Other buttons leave the selection alone, so a right click can open the menu that copies it.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int row = rowAt(event->position());
    if (row < 0) {
        clearSelection();
        return;
    }
    const int at = characterAt(row, event->position().x());
    // Starts an empty selection at the pressed character, as the anchor for a drag.
    selectValue(row, at, at);
}

void OrvexResearchCallTile::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || _selection.row < 0) {
        setCursor(rowAt(event->position()) < 0 ? Qt::ArrowCursor : Qt::IBeamCursor);
        return;
    }
    // The row stays the one first pressed and only the horizontal position counts, so a drag never
    // runs into another value.
    _selection.cursor = characterAt(_selection.row, event->position().x());
    update();
}

void OrvexResearchCallTile::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position());
    // Takes the full length, including characters hidden behind an ellipsis, so a cut value can be
    // copied whole.
    if (row >= 0)
        selectValue(row, 0, int(_layout.rows[row].text.size()));
}

bool OrvexResearchCallTile::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // The copy key copies the selected value here, before any window-wide copy sees it.
        auto *key = static_cast<QKeyEvent *>(event);
        // Accepting the override makes Qt deliver the key as an ordinary key press, which then
        // reaches keyPressEvent. With nothing selected it is left to whoever else handles copy.
        if (key->matches(QKeySequence::Copy) && !selectedText().isEmpty()) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString whole = cutTextAt(help->pos());
        if (!whole.isEmpty()) {
            QToolTip::showText(help->globalPos(), whole, this);
            return true;
        }
    }
    return QWidget::event(event);
}

QString OrvexResearchCallTile::cutTextAt(const QPointF &point) const
{
    const std::vector<Laid> &lines = laid();
    for (qsizetype i = 0; i < _layout.rows.size(); ++i) {
        const Row &row = _layout.rows[i];
        const Laid &line = lines[std::size_t(i)];
        if (line.text.elided && textBox(row).contains(point))
            return row.text;
        if (line.label.elided && labelBox(row).contains(point))
            return row.label;
    }
    return {};
}

void OrvexResearchCallTile::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OrvexResearchCallTile::contextMenuEvent(QContextMenuEvent *event)
{
    // exec() returns only after the menu has closed, so the menu can live on the stack.
    QMenu menu(this);
    QAction *copy = menu.addAction(QStringLiteral("Copy"), this, [this] { copySelection(); });
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(!selectedText().isEmpty());
    menu.exec(event->globalPos());
}

void OrvexResearchCallTile::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Only a tile reached with the keyboard is outlined; a click selects text instead.
    _keyboardFocus
        = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
}

void OrvexResearchCallTile::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    _keyboardFocus = false;
    // The context menu takes focus while it offers to copy the selection.
    if (event->reason() != Qt::PopupFocusReason)
        clearSelection();
}

} // namespace orvex

#include "moc_orvex_research_call_tile.cpp"
