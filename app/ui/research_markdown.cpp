#include "app/ui/research_markdown.h"

#include "app/ui/display_mode_host.h"
#include "app/ui/network_image.h"
#include "app/ui/palette.h"
#include "app/ui/research_markdown_parse.h"
#include "app/ui/research_markdown_policy.h"
#include "app/ui/scope.h"
#include "app/ui/selection_text.h"
#include "base/task_runner.h"

#include <QAbstractTextDocumentLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>

#include <algorithm>

namespace orvex {

namespace {

// The inline object format at a document position, or none.
std::optional<QTextCharFormat> objectAt(QTextDocument *document, int position)
{
    if (position < 0 || position >= document->characterCount() - 1)
        return std::nullopt;
    QTextCursor cursor(document);
    cursor.setPosition(position + 1);
    const QTextCharFormat format = cursor.charFormat();
    if (!format.hasProperty(researchObjectProperty))
        return std::nullopt;
    return format;
}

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
        setAttribute(Qt::WA_TranslucentBackground);
        // Laid out for no device, text is measured at the application's resolution instead of
        // asking the widget's screen for it at every run of text, which costs more than the run.
        document()->documentLayout()->setPaintDevice(nullptr);
    }

    // Lays the text out at the owner's width when a height asked for at another width left it
    // there.
    void layOutAtOwnerWidth()
    {
        if (lineWrapColumnOrWidth() != _owner->width())
            setLineWrapColumnOrWidth(_owner->width());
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
            const auto format = objectAt(document(), candidate);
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
        paintBoxes(painter);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = palette();
        context.palette.setColor(QPalette::Text, ink());
        context.clip = QRectF(event->rect()).translated(offset);
        painter.setClipRect(context.clip);
        if (textCursor().hasSelection()) {
            QAbstractTextDocumentLayout::Selection selection;
            selection.cursor = textCursor();
            selection.format.setBackground(palette().brush(QPalette::Highlight));
            selection.format.setForeground(palette().brush(QPalette::HighlightedText));
            context.selections.append(selection);
        }
        document()->documentLayout()->draw(&painter, context);
        paintSelectedRows(painter, context.clip);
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
    void paintSelectedRows(QPainter &painter, const QRectF &clip)
    {
        const QTextCursor selection = textCursor();
        if (!selection.hasSelection())
            return;
        QColor highlight = palette().color(QPalette::Highlight);
        highlight.setAlphaF(0.5f);
        for (QTextBlock block = document()->findBlock(selection.selectionStart());
             block.isValid() && block.position() < selection.selectionEnd(); block = block.next()) {
            const auto format = objectAt(document(), block.position());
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
    void paintBoxes(QPainter &painter)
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
            const QRectF area = box.adjusted(-10 - (quote ? 3 : 1), -10, 10 + (quote ? 0 : 1), 10);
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
            if (id != boxId)
                flush();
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

    ResearchMarkdown *_owner;
    QPointF _pressAt;
};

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
    rebuild();
}

ResearchMarkdown::~ResearchMarkdown() = default;

bool ResearchMarkdown::isPlain() const
{
    return _plain;
}

QTextDocument *ResearchMarkdown::document() const
{
    static_cast<ResearchTextView *>(_view)->layOutAtOwnerWidth();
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
        const QString previous = std::exchange(_data, _widgetData);
        // Text that only grew is appended, keeping the reader's selection.
        if (_plain && _streaming && _data.size() > kStreamingParseLimit
            && _data.startsWith(previous)) {
            appendPlainResearchText(*_view->document(), _data.mid(previous.size()));
            _heights.clear();
            fitHeight();
            return;
        }
        rebuild();
    });
}

void ResearchMarkdown::rebuild()
{
    // Engines share one thread: build in the colours of this widget's own engine.
    if (auto *host = findScope<DisplayModeHost>(this))
        setCurrentPalette(host->effectiveBrightness());
    std::optional<QList<MarkdownBlock>> blocks;
    if (!(_streaming && _data.size() > kStreamingParseLimit))
        blocks = parseResearchMarkdown(_data);
    _plain = !blocks;
    // Laid out once, at this width, when the text is in.
    QTextDocument *doc = _view->document();
    doc->clear();
    _view->setLineWrapColumnOrWidth(width());
    if (_plain) {
        buildPlainResearchDocument(*doc, _data);
    } else {
        buildResearchDocument(*doc, *blocks,
            {.stockChipsEnabled = bool(_onStockTap),
                .imageState = [this](const QUrl &address) { return imageState(address); },
                .availableWidth = width() - 2 * int(doc->documentMargin())});
        _builtWidth = width();
    }
    _view->setObjectName(_plain ? QStringLiteral("research-plain-stream")
                                : QStringLiteral("research-markdown-body"));
    _heights.clear();
    fitHeight();
}

ResearchImageState ResearchMarkdown::imageState(const QUrl &address) const
{
    return _images.value(address);
}

void ResearchMarkdown::tapLink(const QString &target)
{
    const ResearchLinkAction action = researchLinkAction(target);
    switch (action.kind) {
    case ResearchLinkAction::Kind::stock:
        if (_onStockTap)
            _onStockTap(action.value);
        break;
    case ResearchLinkAction::Kind::source:
        if (_onSourceTap)
            _onSourceTap(action.value);
        break;
    case ResearchLinkAction::Kind::web:
        spawn(this, confirmAndOpen(action.value), [](std::exception_ptr) {});
        break;
    case ResearchLinkAction::Kind::ignore:
        break;
    }
}

QCoro::Task<> ResearchMarkdown::confirmAndOpen(QString address)
{
    if (!_services.confirmExternalUrl || !_services.openExternal)
        co_return;
    const ExternalUrlOpener opener = _services.openExternal;
    const bool open = co_await _services.confirmExternalUrl(this, address);
    if (open && opener)
        opener(QUrl(address, QUrl::StrictMode));
}

void ResearchMarkdown::tapObjectAt(int position)
{
    const auto format = objectAt(document(), position);
    if (!format)
        return;
    const QString value = format->stringProperty(researchObjectValueProperty);
    switch (ResearchObject(format->intProperty(researchObjectProperty))) {
    case ResearchObject::stockChip:
        if (_onStockTap)
            _onStockTap(value);
        break;
    case ResearchObject::imageButton:
        requestImage(QUrl(value));
        break;
    default:
        break;
    }
}

void ResearchMarkdown::tapTableAt(int position, QPointF point)
{
    const auto run = researchTableRunAt(*document(), position, point);
    if (!run)
        return;
    switch (run->kind) {
    case MarkdownInline::Kind::stock:
        if (_onStockTap)
            _onStockTap(run->text);
        break;
    case MarkdownInline::Kind::image:
        if (imageState(QUrl(*run->link)).stage == ResearchImageState::Stage::notRequested)
            requestImage(QUrl(*run->link));
        break;
    default:
        if (run->link)
            tapLink(*run->link);
    }
}

void ResearchMarkdown::requestImage(const QUrl &address)
{
    if (!isSafeResearchImage(address))
        return;
    if (!_services.loadImage) {
        _images[address] = {ResearchImageState::Stage::failed, {}};
        rebuild();
        return;
    }
    _images[address] = {ResearchImageState::Stage::loading, {}};
    rebuild();
    _services.loadImage(address, this, [this, address](QImage image) {
        _images[address] = {
            image.isNull() ? ResearchImageState::Stage::failed : ResearchImageState::Stage::loaded,
            image};
        rebuild();
    });
}

void loadResearchImageFromNetwork(
    const QUrl &address, QWidget *context, std::function<void(QImage)> done)
{
    deliverNetworkImage(context, CachedNetworkImage(address.toString()),
        [done = std::move(done)](QImage picture, QString) { done(std::move(picture)); });
}

int ResearchMarkdown::heightForWidth(int width) const
{
    // Laying out a long text is the costly part: once per width and content. A page's layouts ask
    // for the same few widths over and over while they settle.
    if (const auto known = _heights.constFind(width); known != _heights.cend())
        return *known;
    // The text stays laid out at this width until the view is used: a page's layouts ask for
    // the widths they then give the widget, often more than one before it is painted. Setting
    // even the same width lays the whole text out again.
    if (_view->lineWrapColumnOrWidth() != width)
        _view->setLineWrapColumnOrWidth(width);
    return *_heights.insert(width, qCeil(_view->document()->size().height()));
}

// The text is never scrolled inside: the widget is as tall as the text at its width.
void ResearchMarkdown::fitHeight()
{
    setMinimumHeight(heightForWidth(width()));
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
