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
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setViewportMargins(12, 10, 12, 10);
    _blocks = parseTranscriptBlocks(_content);
    _search = TranscriptSearch(_blocks);
    _search.setQuery(query);
    rebuild();
}

TranscriptMarkdownReader::~TranscriptMarkdownReader() = default;

void TranscriptMarkdownReader::rebuild()
{
    QPalette colours = palette();
    colours.setColor(QPalette::Base, surface());
    colours.setColor(QPalette::Text, ink());
    colours.setColor(QPalette::Highlight, accent());
    colours.setColor(QPalette::HighlightedText, onAccent());
    viewport()->setPalette(colours);
    viewport()->setAutoFillBackground(true);
    _highlighter = std::make_unique<TranscriptHighlighter>(
        *document(), buildTranscriptDocument(*document(), _blocks));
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
    _flashedBlock = -1;
    _flashTimer.reset();
    const QString query = _search.query();
    _search = TranscriptSearch(_blocks);
    _search.setQuery(query);
    rebuild();
    scrollToCurrentMatch();
    notifyMatchChange();
}

void TranscriptMarkdownReader::setQuery(const QString &query)
{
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
}

void TranscriptMarkdownReader::notifyMatchChange()
{
    const MatchPosition at = _search.position();
    emit matchPositionChanged(at.position, at.total);
    emit matchCountChanged(at.total);
}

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

void TranscriptMarkdownReader::scrollToBlock(int blockIndex, int milliseconds)
{
    const QTextBlock block = document()->findBlock(blockPosition(blockIndex));
    QScrollBar *bar = verticalScrollBar();
    const int target = qBound(bar->minimum(),
        int(document()->documentLayout()->blockBoundingRect(block).top()), bar->maximum());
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
    _scroll = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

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
        if (_flashedBlock != blockIndex)
            return;
        _highlighter->clear();
        setLabelFlashed(blockIndex, false);
        _flashedBlock = -1;
        paintHits();
    });
}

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

bool TranscriptMarkdownReader::event(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange && _highlighter)
        rebuild();
    return QTextEdit::event(event);
}

} // namespace orvex

#include "moc_transcript_reader.cpp"
