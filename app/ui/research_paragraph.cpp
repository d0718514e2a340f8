/*
 * Paints text on a bare widget with its own mouse selection, taking it either from a Markdown
 * paragraph or from a string with a font and colour. The document is filled on first use, and
 * painting and hit tests bring it to the widget's width before they read it. `_selection` is a
 * cursor into that document, made anew by each build; mouse and commands change it through
 * `select`, which repaints and signals only on a real change. Heights are remembered by width
 * until the next build.
 */
#include "app/ui/research_paragraph.h"

#include "app/ui/display_mode_host.h"
#include "app/ui/palette.h"
#include "app/ui/research_markdown_document.h"
#include "app/ui/scope.h"
#include "app/ui/selection_text.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QMenu>
#include <QPainter>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextLayout>

namespace orvex {

namespace {

// Refuses runs that need a tap target, an inline object or a forced line break; the other kinds
// pass.
bool isPlainRun(const MarkdownInline &run)
{
    return !run.link && run.kind != MarkdownInline::Kind::stock
        && run.kind != MarkdownInline::Kind::image && run.kind != MarkdownInline::Kind::lineBreak;
}

} // namespace

// An empty paragraph passes too, as `all_of` holds for an empty list. The constructor that takes
// blocks does not test this itself, so callers ask first.
bool ResearchParagraph::canShow(const QList<MarkdownBlock> &blocks)
{
    return blocks.size() == 1 && blocks.front().kind == MarkdownBlock::Kind::paragraph
        && std::all_of(blocks.front().inlines.cbegin(), blocks.front().inlines.cend(), isPlainRun);
}

ResearchParagraph::ResearchParagraph(QList<MarkdownBlock> blocks, QWidget *parent)
    : ResearchParagraph(QStringLiteral("\n\n"), parent)
{
    _blocks = std::move(blocks);
}

ResearchParagraph::ResearchParagraph(
    QString text, const QFont &font, ColorGetter color, QWidget *parent)
    : ResearchParagraph(QStringLiteral("\n"), parent)
{
    _plain = PlainText {std::move(text), font, color};
}

ResearchParagraph::ResearchParagraph(QString separator, QWidget *parent)
    : PaintedSelection(std::move(separator), parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    // Measured at the application's resolution, as the text view measures it.
    _document.documentLayout()->setPaintDevice(nullptr);
}

// Built when first measured, painted or selected, by then in the window that gives its colours:
// one built before would be built again when the window's palette reaches it.
void ResearchParagraph::ensureBuilt() const
{
    // The cast lets const functions such as `heightForWidth` fill the document on first use.
    if (!_built)
        const_cast<ResearchParagraph *>(this)->build();
}

// Built in the colours of this widget's engine, as ResearchMarkdown builds.
void ResearchParagraph::build()
{
    if (auto *host = findScope<DisplayModeHost>(this))
        setCurrentPalette(host->effectiveBrightness());
    // Without a page size the document is not laid out as it is filled: only once measured.
    _document.setPageSize(QSizeF(0, 0));
    if (_plain) {
        _document.setDefaultFont(_plain->font);
        _document.setDocumentMargin(0);
        _document.setPlainText(_plain->text);
    } else {
        buildResearchDocument(_document, _blocks, {});
    }
    _built = true;
    // The refilled document makes the old cursor and heights stale. The new cursor stands at the
    // start with nothing selected, so a rebuild after a palette change drops the selection.
    _selection = QTextCursor(&_document);
    _heights.clear();
    // Painted text is read out by name: there is no text view to read it from.
    setAccessibleName(_document.toPlainText());
}

void ResearchParagraph::layOutAt(int width) const
{
    ensureBuilt();
    // Setting the same width again would lay the text out anew; the test spares that on each paint
    // and drag.
    if (_document.textWidth() != width)
        _document.setTextWidth(width);
}

int ResearchParagraph::heightForWidth(int width) const
{
    ensureBuilt();
    if (const std::optional<int> known = _heights.find(width))
        return *known;
    // Leaves the document at the width asked about, which need not be the widget's; that is why
    // `paintEvent` and `positionAt` lay it out again at `width()`.
    layOutAt(width);
    // Rounded up so the last line is not cut: 40.2 becomes 41.
    const int height = qCeil(_document.size().height());
    return _heights.insert(width, height, unwrappedTextWidth(_document));
}

QSize ResearchParagraph::sizeHint() const
{
    // A widget not yet sized or very narrow is measured at 200, as a tiny width would wrap the
    // text into a very tall hint.
    const int width = qMax(200, this->width());
    return {width, heightForWidth(width)};
}

bool ResearchParagraph::event(QEvent *event)
{
    // Before the first build there is nothing to recolour: that build will take the colours then
    // in force.
    if (event->type() == QEvent::PaletteChange && _built) {
        build();
        update();
    }
    return PaintedSelection::event(event);
}

// Layouts that do not ask for height-for-width still leave room for every line.
void ResearchParagraph::resizeEvent(QResizeEvent *event)
{
    PaintedSelection::resizeEvent(event);
    setMinimumHeight(heightForWidth(width()));
}

void ResearchParagraph::paintEvent(QPaintEvent *event)
{
    layOutAt(width());
    QPainter painter(this);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    // The plain text's colour is a getter asked at each paint, so it is not fixed when the widget
    // is made.
    context.palette.setColor(QPalette::Text, _plain ? _plain->color() : ink());
    context.clip = event->rect();
    painter.setClipRect(context.clip);
    if (_selection.hasSelection()) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = _selection;
        selection.format.setBackground(palette().brush(QPalette::Highlight));
        selection.format.setForeground(palette().brush(QPalette::HighlightedText));
        context.selections.append(selection);
    }
    _document.documentLayout()->draw(&painter, context);
}

int ResearchParagraph::positionAt(QPointF point) const
{
    layOutAt(width());
    // A fuzzy hit gives the nearest position for points outside the text, so a drag can leave the
    // widget and still extend the selection.
    return qMax(0, _document.documentLayout()->hitTest(point, Qt::FuzzyHit));
}

// Anchor and position are compared separately, so the same range selected in the other direction
// counts as a change. The cursor must belong to `_document`, which paints it.
void ResearchParagraph::select(const QTextCursor &selection)
{
    const bool changed = selection.anchor() != _selection.anchor()
        || selection.position() != _selection.position();
    _selection = selection;
    if (!changed)
        return;
    update();
    emit selectionChanged();
}

void ResearchParagraph::mousePressEvent(QMouseEvent *event)
{
    ensureBuilt();
    if (event->button() != Qt::LeftButton)
        return;
    QTextCursor selection(&_document);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A press soon after a double click and close to it is a triple click and selects a block.
    // With an interval of 400 ms, a double click at 1000 and a press at 1300 qualify; a press at
    // 1400 does not.
    if (now - _doubleClickTime < QGuiApplication::styleHints()->mouseDoubleClickInterval()
        && (event->position() - _doubleClickAt).manhattanLength()
            < QApplication::startDragDistance()) {
        selection.select(QTextCursor::BlockUnderCursor);
    } else {
        selection.setPosition(positionAt(event->position()));
    }
    // Makes the elapsed time huge for the next press, so a fourth click places the cursor again.
    _doubleClickTime = -1;
    select(selection);
}

void ResearchParagraph::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    QTextCursor selection = _selection;
    // Only the position moves and the anchor stays: a press at 10 dragged to 4 selects 4 to 10.
    selection.setPosition(positionAt(event->position()), QTextCursor::KeepAnchor);
    select(selection);
}

void ResearchParagraph::mouseDoubleClickEvent(QMouseEvent *event)
{
    ensureBuilt();
    if (event->button() != Qt::LeftButton)
        return;
    QTextCursor selection(&_document);
    selection.setPosition(positionAt(event->position()));
    selection.select(QTextCursor::WordUnderCursor);
    select(selection);
    // Kept for `mousePressEvent`: Qt sends the second click as a double click in place of a press,
    // so the next press is the third click.
    _doubleClickAt = event->position();
    _doubleClickTime = QDateTime::currentMSecsSinceEpoch();
}

void ResearchParagraph::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu;
    // Qt shows the text after the tab in the menu's shortcut column; it does not bind the key.
    QAction *copyAction = menu.addAction(
        tr("&Copy") + u'\t' + QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText),
        this, &ResearchParagraph::copy);
    copyAction->setEnabled(_selection.hasSelection());
    menu.addSeparator();
    menu.addAction(tr("Select All"), this, &ResearchParagraph::selectAll);
    menu.exec(event->globalPos());
}

QString ResearchParagraph::selectedText() const
{
    return _selection.hasSelection() ? selectionCopyText(_selection) : QString();
}

void ResearchParagraph::selectAll()
{
    ensureBuilt();
    QTextCursor selection(&_document);
    selection.select(QTextCursor::Document);
    select(selection);
}

void ResearchParagraph::clearSelection()
{
    // Comes first because the cursor belongs to a document only after a build. Clearing then
    // collapses the selection to its position, not its anchor.
    ensureBuilt();
    QTextCursor selection = _selection;
    selection.clearSelection();
    select(selection);
}

void ResearchParagraph::copy() const
{
    // With nothing selected the clipboard keeps what it had.
    if (_selection.hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

} // namespace orvex

#include "moc_research_paragraph.cpp"
