#include "app/ui/research_markdown.h"

#include "app/ui/display_mode_host.h"
#include "app/ui/palette.h"
#include "app/ui/research_markdown_change.h"
#include "app/ui/research_markdown_parse.h"
#include "app/ui/research_markdown_view.h"
#include "app/ui/scope.h"
#include "app/ui/sliced_text_layout.h"

#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace orvex {

namespace {

ResearchTextView &viewOf(QTextEdit *view)
{
    return *static_cast<ResearchTextView *>(view);
}

} // namespace

ResearchMarkdown::ResearchMarkdown(QString data, std::function<void(QString)> onSourceTap,
    std::function<void(QString)> onStockTap, bool streaming, ResearchMarkdownServices services,
    Clock &clock, QWidget *parent)
    : SelectionBlock(QStringLiteral("\n\n"), nullptr, parent),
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
    if (!streaming) {
        _streaming = false;
        _pendingRefresh.reset();
        _nextData = nullptr;
        _data = data;
        rebuild();
        return;
    }
    if (data == _data && !_pendingRefresh) {
        _streaming = true;
        return;
    }
    setStreamedData([data] { return data; });
}

void ResearchMarkdown::setStreamedData(std::function<QString()> data)
{
    _streaming = true;
    _nextData = std::move(data);
    if (_pendingRefresh)
        return;
    _pendingRefresh = _clock.singleShot(kStreamingRefresh, this, [this] {
        _pendingRefresh.reset();
        takeStreamedText();
    });
}

void ResearchMarkdown::takeStreamedText()
{
    const QString previous = std::exchange(_data, std::exchange(_nextData, nullptr)());
    // Text that only grew is appended, keeping the reader's selection.
    if (_plain && _data.size() > kStreamingParseLimit && _data.startsWith(previous)) {
        viewOf(_view).editFromPosition([&] {
            QTextDocument &document = *_view->document();
            const QTextBlock last = document.lastBlock();
            const TextBlockContent before(last);
            appendPlainResearchText(document, _data.mid(previous.size()));
            // The word the text ended in may have grown onto the next line: the edit counts from
            // the break before it, which stays on the line the word left.
            return last.position() + qMax(0, firstChangedWord(last, before) - 1);
        });
        followEdit();
        return;
    }
    // A parsed text changes at its end: only the blocks from the first changed one are built and
    // laid out again.
    if (!_plain && _data.size() <= kStreamingParseLimit) {
        if (const std::optional<QList<MarkdownBlock>> blocks = readStreamedBlocks()) {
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

std::optional<QList<MarkdownBlock>> ResearchMarkdown::readStreamedBlocks()
{
    if (_services.read)
        return readBlocks();
    _streamed = readStreamedResearchMarkdown(_data, _streamed ? &*_streamed : nullptr);
    if (!_streamed)
        return std::nullopt;
    return _streamed->blocks;
}

ResearchDocumentOptions ResearchMarkdown::documentOptions()
{
    _builtWidth = width();
    return {.stockChipsEnabled = bool(_onStockTap),
        .imageState = [this](const QUrl &address) { return imageState(address); },
        .availableWidth = width() - 2 * int(_view->document()->documentMargin()),
        .keepGlyphs = _streaming};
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
    _streamed.reset();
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
    if (layOut || (layout.laysOutAtOnce() && !estimatesHeights()))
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
    if (const std::optional<int> known = _heights.find(width))
        return *known;
    SlicedTextLayout &layout = viewOf(_view).layout();
    // A page's layouts try several widths before they settle: a long text is laid out again only
    // for the width the widget has, its height at others estimated from it.
    // A width of nothing shows nothing: its height is not worth a line a character.
    const bool elsewhere = width <= 0 || (width != this->width() && width != layout.width());
    if ((!layout.laysOutAtOnce() && elsewhere)
        || (width > 0 && width != layout.width() && estimatesHeights())) {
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
    return _heights.insert(width, height, unwrappedTextWidth(*_view->document()));
}

bool ResearchMarkdown::estimatesHeights() const
{
    return _services.estimateUntilShown && !isVisible();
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
    // Laid out once shown, after the view inside it: a view shown for the first time lays its text
    // out again at its own wrap width.
    if (event->type() == QEvent::Show && _services.estimateUntilShown)
        fitHeight();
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
