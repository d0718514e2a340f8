#include "app/ui/research_markdown.h"

#include "app/ui/display_mode_host.h"
#include "app/ui/palette.h"
#include "app/ui/research_markdown_objects.h"
#include "app/ui/research_markdown_parse.h"
#include "app/ui/scope.h"
#include "app/ui/selection_text.h"
#include "app/ui/sliced_text_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextEdit>

#include <algorithm>

namespace orvex {

namespace {

// The read-only text the reader selects with the mouse; taps on links and objects go to the
// widget, only when the press did not start a selection.
class ResearchTextView : public QTextEdit {
public:
    explicit ResearchTextView(ResearchMarkdown *owner) : QTextEdit(owner), _owner(owner)
    {
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
        setFocusPolicy(Qt::ClickFocus);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The owner sets the width the text is laid out at, whether or not the view is shown.
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setContextMenuPolicy(Qt::DefaultContextMenu);
        viewport()->setAutoFillBackground(false);
        viewport()->setCursor(Qt::IBeamCursor);
        // The text is laid out at a set width from the top: a taller view paints only its new
        // part (a new width lays the text out again, which repaints it all).
        setAttribute(Qt::WA_StaticContents);
        viewport()->setAttribute(Qt::WA_StaticContents);
        setAttribute(Qt::WA_TranslucentBackground);
        // Laid out for no device, text is measured at the application's resolution instead of
        // asking the widget's screen for it at every run of text, which costs more than the run.
        document()->documentLayout()->setPaintDevice(nullptr);
    }

    // The text's width is set on the document by its layout, never by the view: the view would
    // lay out all the text it is tall enough to show at once.
    SlicedTextLayout &layout() const { return *_layout; }

    // Lays the text out at the owner's width when a height asked for at another width left it
    // there.
    void layOutAtOwnerWidth() { _layout->setWidth(_owner->width()); }

    // Makes an edit that changes the text from the position `edit` returns on, and paints the
    // text again only from that line down: the layout's own repaint after an edit covers all of
    // the text on screen, which a stream at the bottom of a long text does not touch.
    void editFromPosition(const std::function<int()> &edit)
    {
        QAbstractTextDocumentLayout *layout = document()->documentLayout();
        int from = 0;
        {
            const QSignalBlocker quiet(layout);
            from = edit();
        }
        const QTextBlock block = document()->findBlock(from);
        qreal top = 0;
        if (block.isValid() && !document()->pageSize().isNull()) {
            top = layout->blockBoundingRect(block).top();
            const QTextLine line = block.layout()->lineForTextPosition(from - block.position());
            if (line.isValid())
                top += line.y();
        }
        viewport()->update(
            0, int(top) - verticalScrollBar()->value(), viewport()->width(), viewport()->height());
    }

protected:
    // Copies keep paragraph breaks, list markers and chip symbols.
    QMimeData *createMimeDataFromSelection() const override
    {
        auto *data = new QMimeData;
        data->setText(selectionCopyText(textCursor()));
        return data;
    }

    // Painting and input (hit tests, keys that move through lines) need the text at the owner's
    // width; resizes and moves while a page's layouts settle do not.
    bool event(QEvent *event) override
    {
        if (usesLayout(event->type()))
            layOutAtOwnerWidth();
        return QTextEdit::event(event);
    }

    bool viewportEvent(QEvent *event) override
    {
        if (usesLayout(event->type()))
            layOutAtOwnerWidth();
        return QTextEdit::viewportEvent(event);
    }

    // The owner sets the width the text is laid out at: a new size only moves the scroll range,
    // instead of laying the whole text out again at the width it already has.
    void resizeEvent(QResizeEvent *event) override
    {
        QResizeEvent sameWidth(
            event->size(), QSize(event->size().width(), event->oldSize().height()));
        QTextEdit::resizeEvent(&sameWidth);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        _pressAt = event->position();
        QTextEdit::mousePressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QTextEdit::mouseReleaseEvent(event);
        if (event->button() != Qt::LeftButton
            || (event->position() - _pressAt).manhattanLength() > 4)
            return;
        const QString href = anchorAt(event->position().toPoint());
        if (!href.isEmpty()) {
            _owner->tapLink(href);
            return;
        }
        const QPointF point = event->position()
            + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
        const int position = document()->documentLayout()->hitTest(point, Qt::ExactHit);
        for (const int candidate : {position, position - 1}) {
            const auto format = researchObjectAt(document(), candidate);
            if (!format)
                continue;
            if (ResearchObject(format->intProperty(researchObjectProperty))
                == ResearchObject::tableRow)
                _owner->tapTableAt(candidate, point);
            else
                _owner->tapObjectAt(candidate);
            return;
        }
    }

    // One painter draws the boxes and then the text (a second painter on the viewport breaks
    // rendering into another device).
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(viewport());
        const QPointF offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
        painter.translate(-offset);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = palette();
        context.palette.setColor(QPalette::Text, ink());
        context.clip = QRectF(event->rect()).translated(offset);
        painter.setClipRect(context.clip);
        // Boxes and rows below the painted area are not asked where they are: that would lay out
        // the text down to them. A box starts its padding above its first block.
        const int end = document()->documentLayout()->hitTest(
            QPointF(0, context.clip.bottom() + kBoxPadding), Qt::FuzzyHit);
        paintBoxes(painter, end);
        if (textCursor().hasSelection()) {
            QAbstractTextDocumentLayout::Selection selection;
            selection.cursor = textCursor();
            selection.format.setBackground(palette().brush(QPalette::Highlight));
            selection.format.setForeground(palette().brush(QPalette::HighlightedText));
            context.selections.append(selection);
        }
        document()->documentLayout()->draw(&painter, context);
        paintSelectedRows(painter, context.clip, end);
    }

private:
    static bool usesLayout(QEvent::Type type)
    {
        switch (type) {
        case QEvent::Paint:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::ToolTip:
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }

    // Table rows are objects, which the layout does not highlight: a selected row is covered with
    // the highlight.
    void paintSelectedRows(QPainter &painter, const QRectF &clip, int end)
    {
        const QTextCursor selection = textCursor();
        if (!selection.hasSelection())
            return;
        QColor highlight = palette().color(QPalette::Highlight);
        highlight.setAlphaF(0.5f);
        for (QTextBlock block = document()->findBlock(selection.selectionStart()); block.isValid()
             && block.position() < selection.selectionEnd() && block.position() <= end;
             block = block.next()) {
            const auto format = researchObjectAt(document(), block.position());
            if (block.position() < selection.selectionStart() || !format
                || ResearchObject(format->intProperty(researchObjectProperty))
                    != ResearchObject::tableRow)
                continue;
            const QRectF row = researchObjectRect(*document(), block.position());
            if (row.intersects(clip))
                painter.fillRect(row, highlight);
        }
    }

    // Quotes, formulas and code blocks sit in boxes drawn behind their text.
    void paintBoxes(QPainter &painter, int end)
    {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QAbstractTextDocumentLayout *layout = document()->documentLayout();
        QRectF box;
        int boxId = 0;
        ResearchBox kind = ResearchBox::quote;
        const auto flush = [&] {
            if (!boxId)
                return;
            const bool quote = kind == ResearchBox::quote;
            const QRectF area = box.adjusted(-kBoxPadding - (quote ? 3 : 1), -kBoxPadding,
                kBoxPadding + (quote ? 0 : 1), kBoxPadding);
            if (quote) {
                painter.fillRect(area, paper());
                painter.fillRect(QRectF(area.left(), area.top(), 3, area.height()), accent());
            } else {
                painter.setPen(QPen(line(), 1));
                painter.setBrush(paper());
                painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
            }
            boxId = 0;
        };
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            const QTextBlockFormat format = block.blockFormat();
            const int id = format.intProperty(researchBoxProperty);
            if (id != boxId) {
                flush();
                if (block.position() > end)
                    break;
            }
            if (!id)
                continue;
            QRectF rect = layout->blockBoundingRect(block);
            rect.setRight(document()->textWidth() - format.rightMargin());
            rect.setLeft(rect.left() + format.leftMargin());
            box = boxId ? box.united(rect) : rect;
            boxId = id;
            kind = ResearchBox(format.intProperty(researchBoxKindProperty));
        }
        flush();
        painter.restore();
    }

    // How far a painted box reaches around its blocks.
    static constexpr int kBoxPadding = 10;

    ResearchMarkdown *_owner;
    SlicedTextLayout *_layout = new SlicedTextLayout(*document());
    QPointF _pressAt;
};

ResearchTextView &viewOf(QTextEdit *view)
{
    return *static_cast<ResearchTextView *>(view);
}

} // namespace

ResearchMarkdown::ResearchMarkdown(QString data, std::function<void(QString)> onSourceTap,
    std::function<void(QString)> onStockTap, bool streaming, ResearchMarkdownServices services,
    Clock &clock, QWidget *parent)
    : SelectionBlock(QStringLiteral("\n\n"), nullptr, parent),
      _widgetData(data),
      _data(std::move(data)),
      _streaming(streaming),
      _onSourceTap(std::move(onSourceTap)),
      _onStockTap(std::move(onStockTap)),
      _services(std::move(services)),
      _clock(clock),
      _view(new ResearchTextView(this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_StaticContents);
    // The rest of a long text is laid out a slice at a time: the widget grows with it.
    connect(&viewOf(_view).layout(), &SlicedTextLayout::grown, this, &ResearchMarkdown::fitHeight);
    rebuild(false);
}

ResearchMarkdown::~ResearchMarkdown() = default;

bool ResearchMarkdown::isPlain() const
{
    return _plain;
}

bool ResearchMarkdown::isLaidOut() const
{
    return viewOf(_view).layout().isComplete();
}

QTextDocument *ResearchMarkdown::document() const
{
    viewOf(_view).layOutAtOwnerWidth();
    return _view->document();
}

void ResearchMarkdown::setData(const QString &data, bool streaming)
{
    _widgetData = data;
    _streaming = streaming;
    if (!streaming) {
        _pendingRefresh.reset();
        _data = data;
        rebuild();
        return;
    }
    if (data == _data || _pendingRefresh)
        return;
    _pendingRefresh = _clock.singleShot(kStreamingRefresh, this, [this] {
        _pendingRefresh.reset();
        takeStreamedText();
    });
}

void ResearchMarkdown::takeStreamedText()
{
    const QString previous = std::exchange(_data, _widgetData);
    // Text that only grew is appended, keeping the reader's selection.
    if (_plain && _data.size() > kStreamingParseLimit && _data.startsWith(previous)) {
        viewOf(_view).editFromPosition([&] {
            QTextDocument &document = *_view->document();
            const int end = document.characterCount() - 1;
            appendPlainResearchText(document, _data.mid(previous.size()));
            return end;
        });
        followEdit();
        return;
    }
    // A parsed text changes at its end: only the blocks from the first changed one are built and
    // laid out again.
    if (!_plain && _data.size() <= kStreamingParseLimit) {
        if (const std::optional<QList<MarkdownBlock>> blocks = readBlocks()) {
            buildInThisWidgetsColours();
            viewOf(_view).editFromPosition([&] {
                _build = updateResearchDocument(
                    *_view->document(), _build, *blocks, documentOptions());
                return _build.editedFrom;
            });
            followEdit();
            return;
        }
    }
    rebuild();
}

std::optional<QList<MarkdownBlock>> ResearchMarkdown::readBlocks() const
{
    if (_streaming && _data.size() > kStreamingParseLimit)
        return std::nullopt;
    return _services.read ? _services.read(_data) : parseResearchMarkdown(_data);
}

ResearchDocumentOptions ResearchMarkdown::documentOptions()
{
    _builtWidth = width();
    return {.stockChipsEnabled = bool(_onStockTap),
        .imageState = [this](const QUrl &address) { return imageState(address); },
        .availableWidth = width() - 2 * int(_view->document()->documentMargin())};
}

// Engines share one thread: a text is built in the colours of this widget's own engine.
void ResearchMarkdown::buildInThisWidgetsColours()
{
    if (auto *host = findScope<DisplayModeHost>(this))
        setCurrentPalette(host->effectiveBrightness());
}

// The document's layout laid the edit out at once; the widget takes its new height.
void ResearchMarkdown::followEdit()
{
    viewOf(_view).layout().restart();
    _heights.clear();
    fitHeight();
}

void ResearchMarkdown::rebuild(bool layOut)
{
    buildInThisWidgetsColours();
    const std::optional<QList<MarkdownBlock>> blocks = readBlocks();
    _plain = !blocks;
    QTextDocument *doc = _view->document();
    SlicedTextLayout &layout = viewOf(_view).layout();
    layout.refill([&] {
        if (_plain) {
            buildPlainResearchDocument(*doc, _data);
            _build = {};
        } else {
            _build = buildResearchDocument(*doc, *blocks, documentOptions());
        }
        // The view keeps its cursor's line in view, which would lay the text out down to it.
        _view->moveCursor(QTextCursor::Start);
    });
    _view->setObjectName(_plain ? QStringLiteral("research-plain-stream")
                                : QStringLiteral("research-markdown-body"));
    _heights.clear();
    _settledHeight = 0;
    // Laid out at this width when the text is in; a long text built before the widget has its
    // width once it is used at one.
    if (layOut || layout.laysOutAtOnce())
        fitHeight();
}

ResearchImageState ResearchMarkdown::imageState(const QUrl &address) const
{
    return _images.value(address);
}

int ResearchMarkdown::heightForWidth(int width) const
{
    const int height = textHeightForWidth(width);
    if (!_streaming || height <= 0)
        return height;
    return (height + kStreamingGrowth - 1) / kStreamingGrowth * kStreamingGrowth;
}

int ResearchMarkdown::textHeightForWidth(int width) const
{
    // Laying out a long text is the costly part: once per width and content. A page's layouts ask
    // for the same few widths over and over while they settle.
    if (const int *known = _heights.find(width))
        return *known;
    SlicedTextLayout &layout = viewOf(_view).layout();
    // A page's layouts try several widths before they settle: a long text is laid out again only
    // for the width the widget has, its height at others estimated from it.
    // A width of nothing shows nothing: its height is not worth a line a character.
    if (!layout.laysOutAtOnce()
        && (width <= 0 || (width != this->width() && width != layout.width()))) {
        const qreal known = qMax<qreal>(layout.height(), _settledHeight);
        return qCeil(width <= 0 ? known : known * layout.width() / width);
    }
    // The text stays laid out at this width until the view is used: a page's layouts ask for
    // the widths they then give the widget, often more than one before it is painted.
    layout.setWidth(width);
    const int height = qCeil(layout.height());
    if (!layout.isComplete())
        // Until the rest is laid out, a text laid out before at another width keeps about its
        // height, instead of a page scrolled into it jumping back.
        return qMax(height, _settledHeight);
    _settledHeight = height;
    return _heights.insert(width, height);
}

// The text is never scrolled inside: the widget is as tall as the text at its width.
void ResearchMarkdown::fitHeight()
{
    const int height = heightForWidth(width());
    // A streamed text that still fits the room it has asks nothing of the page's layouts.
    if (_streaming && height == minimumHeight())
        return;
    setMinimumHeight(height);
    updateGeometry();
}

QSize ResearchMarkdown::sizeHint() const
{
    const int width = qMax(200, this->width());
    return {width, heightForWidth(width)};
}

bool ResearchMarkdown::event(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        rebuild();
    return SelectionBlock::event(event);
}

void ResearchMarkdown::resizeEvent(QResizeEvent *event)
{
    SelectionBlock::resizeEvent(event);
    _view->setGeometry(rect());
    // Pictures fit the width they were built for.
    const bool picturesShown = std::any_of(_images.cbegin(), _images.cend(),
        [](const ResearchImageState &state) { return !state.image.isNull(); });
    if (picturesShown && !_plain && width() != _builtWidth)
        rebuild();
    else
        fitHeight();
}

} // namespace orvex

#include "moc_research_markdown.cpp"
