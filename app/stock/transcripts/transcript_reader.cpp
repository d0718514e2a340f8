/*
 * Shows a call as one read-only text document and keeps three things laid over it: search hits,
 * the flashed speaker label and the scroll position. Content is parsed into blocks, and the blocks
 * feed both the search and the document, so a block index means the same in each. A changed query
 * only repaints hits, while new content or a new text colour goes through rebuild, which replaces
 * the document and its highlighter together. Moving to a hit or a speaker's turn ends in
 * scrollToBlock and then flash, and flash itself takes the hits off and paints them again around
 * the label change.
 */
#include "app/stock/transcripts/transcript_reader.h"

#include "app/ui/palette.h"

#include <QAbstractTextDocumentLayout>
#include <QEasingCurve>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVariantAnimation>

namespace orvex {

TranscriptMarkdownReader::TranscriptMarkdownReader(
    Clock &clock, const QString &content, const QString &query, QWidget *parent)
    : QTextEdit(parent), _clock(clock), _content(content)
{
    setObjectName(QStringLiteral("transcript-reader"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    // With the bar permanently shown, the viewport keeps its width whether or not the text
    // overflows, so the text does not wrap anew when a bar would appear.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setViewportMargins(12, 10, 12, 10);
    // The order matters: the search reads the blocks, and rebuild needs both the blocks and the
    // hits. The first hit becomes current here, but nothing is scrolled and no signal is sent; a
    // caller reads the start state from matchPosition().
    _blocks = parseTranscriptBlocks(_content);
    _search = TranscriptSearch(_blocks);
    _search.setQuery(query);
    rebuild();
    // Once the user scrolls, a new width no longer brings the last target back.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { _anchor.reset(); });
}

TranscriptMarkdownReader::~TranscriptMarkdownReader() = default;

void TranscriptMarkdownReader::rebuild()
{
    // The body's colour is the view's text colour; the document names only the others.
    _builtInk = ink();
    QPalette colours = palette();
    colours.setColor(QPalette::Base, surface());
    colours.setColor(QPalette::Text, _builtInk);
    colours.setColor(QPalette::Highlight, accent());
    colours.setColor(QPalette::HighlightedText, onAccent());
    setPalette(colours);
    // The spans returned by the build hold positions in this very text, so each build gets a new
    // highlighter.
    _highlighter = std::make_unique<TranscriptHighlighter>(
        *document(), buildTranscriptDocument(*document(), _blocks));
    // The view's own cursor moved to the end with the text; it goes back to the top, and the
    // reading position stays where it was.
    const int reading = verticalScrollBar()->value();
    setTextCursor(QTextCursor(document()));
    verticalScrollBar()->setValue(reading);
    // The build is not told about a flash, so a turn that is still flashed gets its emphasis
    // again. Its timer keeps running and later works on the new document.
    if (_flashedBlock >= 0)
        setLabelFlashed(_flashedBlock, true);
    paintHits();
}

void TranscriptMarkdownReader::setContent(const QString &content)
{
    if (content == _content)
        return;
    _content = content;
    _blocks = parseTranscriptBlocks(_content);
    _speakers.reset();
    // Must be cleared before rebuild, which would otherwise look up the old block index in the new
    // spans, where it may be out of range or another turn.
    _flashedBlock = -1;
    _flashTimer.reset();
    _anchor.reset();
    // A new TranscriptSearch starts without a query, so the old one is carried over; the current
    // hit goes back to the first.
    const QString query = _search.query();
    _search = TranscriptSearch(_blocks);
    _search.setQuery(query);
    rebuild();
    scrollToCurrentMatch();
    notifyMatchChange();
}

void TranscriptMarkdownReader::setQuery(const QString &query)
{
    // The search stores its query trimmed, so "margin " after "margin" changes nothing and the
    // current hit stays where it is.
    if (query.trimmed() == _search.query())
        return;
    _search.setQuery(query);
    paintHits();
    scrollToCurrentMatch();
    notifyMatchChange();
}

void TranscriptMarkdownReader::paintHits()
{
    _highlighter->show(_search.matches(), _search.current(), _search.query().size());
    // Blocks whose hits changed are laid out again later, a slice at a time; the part on screen
    // is laid out now, so it never shows empty.
    const QTextBlock lastShown = cursorForPosition(viewport()->rect().bottomLeft()).block();
    document()->documentLayout()->blockBoundingRect(lastShown);
    viewport()->update();
}

void TranscriptMarkdownReader::notifyMatchChange()
{
    const MatchPosition at = _search.position();
    emit matchPositionChanged(at.position, at.total);
    emit matchCountChanged(at.total);
}

// The new place goes to the caller as the return value alone; the match signals are sent for a new
// query or new content. With a single hit the step lands on the same one and scrolls back to it.
std::optional<MatchPosition> TranscriptMarkdownReader::nextMatch()
{
    const std::optional<MatchPosition> at = _search.next();
    if (at) {
        paintHits();
        scrollToCurrentMatch();
    }
    return at;
}

std::optional<MatchPosition> TranscriptMarkdownReader::previousMatch()
{
    const std::optional<MatchPosition> at = _search.previous();
    if (at) {
        paintHits();
        scrollToCurrentMatch();
    }
    return at;
}

std::optional<SpeakerTurn> TranscriptMarkdownReader::scrollToSpeaker(const QString &name)
{
    const std::optional<SpeakerTurn> turn = _speakers.next(_blocks, name);
    if (turn) {
        scrollToBlock(turn->blockIndex, kSpeakerScrollMs);
        flash(turn->blockIndex);
    }
    return turn;
}

void TranscriptMarkdownReader::scrollToCurrentMatch()
{
    if (const TranscriptSearchMatch *match = _search.currentMatch()) {
        scrollToBlock(match->blockIndex, kMatchScrollMs);
        flash(match->blockIndex);
    }
}

int TranscriptMarkdownReader::blockPosition(int blockIndex) const
{
    const TranscriptBlockSpan &span = _highlighter->spans().at(blockIndex);
    return span.labelStart >= 0 ? span.labelStart : span.textStart;
}

// The result is held within the bar's range, since a block near the end cannot reach the top: with
// a maximum of 4200, a block at 4600 gives 4200.
int TranscriptMarkdownReader::blockTop(int blockIndex) const
{
    const QTextBlock block = document()->findBlock(blockPosition(blockIndex));
    const QScrollBar *bar = verticalScrollBar();
    return qBound(bar->minimum(), int(document()->documentLayout()->blockBoundingRect(block).top()),
        bar->maximum());
}

void TranscriptMarkdownReader::scrollToBlock(int blockIndex, int milliseconds)
{
    // Remembered for resizeEvent. Setting the bar's value from code does not emit actionTriggered,
    // so the scrolling below does not clear it.
    _anchor = blockIndex;
    QScrollBar *bar = verticalScrollBar();
    const int target = blockTop(blockIndex);
    // Two running animations would both drive the bar. The new one starts from the value where
    // this one stopped.
    if (_scroll)
        _scroll->stop();
    if (!_scrollMotion || milliseconds == 0 || !isVisible()) {
        bar->setValue(target);
        return;
    }
    auto *animation = new QVariantAnimation(this);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment({0.645, 0.045}, {0.355, 1.0}, {1.0, 1.0});
    animation->setEasingCurve(curve);
    animation->setDuration(milliseconds);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    connect(animation, &QVariantAnimation::valueChanged, bar,
        [bar](const QVariant &value) { bar->setValue(value.toInt()); });
    // The animation deletes itself once stopped and the QPointer then turns null, so _scroll needs
    // no cleanup.
    _scroll = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// A hit in a heading or paragraph has no label to emphasise and leaves an earlier flash to its
// timer. For a turn, the former label is put back first, so at most one is emphasised.
void TranscriptMarkdownReader::flash(int blockIndex)
{
    if (_blocks.at(blockIndex).type != TranscriptBlockType::speaker)
        return;
    _highlighter->clear();
    if (_flashedBlock >= 0)
        setLabelFlashed(_flashedBlock, false);
    _flashedBlock = blockIndex;
    setLabelFlashed(blockIndex, true);
    paintHits();
    _flashTimer = _clock.singleShot(kFlash, this, [this, blockIndex] {
        // A callback for an earlier turn must not end the flash of a later one.
        if (_flashedBlock != blockIndex)
            return;
        _highlighter->clear();
        setLabelFlashed(blockIndex, false);
        _flashedBlock = -1;
        paintHits();
    });
}

// The span stores just the label's start, so the end comes from the length of speakerLabel: a
// label of 11 characters at 120 covers 120 up to 131. The selected format is replaced whole, not
// merged.
void TranscriptMarkdownReader::setLabelFlashed(int blockIndex, bool flashed)
{
    const TranscriptBlockSpan &span = _highlighter->spans().at(blockIndex);
    if (span.labelStart < 0)
        return;
    QTextCursor cursor(document());
    cursor.setPosition(span.labelStart);
    cursor.setPosition(int(span.labelStart + speakerLabel(_blocks.at(blockIndex)).size()),
        QTextCursor::KeepAnchor);
    cursor.setCharFormat(speakerLabelFormat(flashed));
}

void TranscriptMarkdownReader::resizeEvent(QResizeEvent *event)
{
    // The base class lays the text out at the new width first, so that blockTop below reads the
    // new positions.
    QTextEdit::resizeEvent(event);
    // The text flowed again at the new width: the block scrolled to goes back to the top.
    if (_anchor && (!_scroll || _scroll->state() != QAbstractAnimation::Running))
        verticalScrollBar()->setValue(blockTop(*_anchor));
}

// rebuild sets _builtInk before it calls setPalette, so the palette change it causes itself finds
// equal colours here and does not start another rebuild.
bool TranscriptMarkdownReader::event(QEvent *event)
{
    // The display mode changed (this view's own palette change has the colours already).
    if (event->type() == QEvent::PaletteChange && _highlighter && ink() != _builtInk)
        rebuild();
    return QTextEdit::event(event);
}

} // namespace orvex

#include "moc_transcript_reader.cpp"
