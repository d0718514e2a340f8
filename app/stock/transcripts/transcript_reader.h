#pragma once

#include "app/app_export.h"
#include "app/stock/transcripts/transcript_blocks.h"
#include "app/stock/transcripts/transcript_document.h"
#include "app/stock/transcripts/transcript_search.h"
#include "app/stock/transcripts/transcript_speakers.h"
#include "base/clock.h"

#include <QPointer>
#include <QTextEdit>

#include <memory>
#include <optional>

class QVariantAnimation;

namespace orvex {

// The full text of one call as one selectable document: headings, speaker turns and paragraphs,
// with the query's hits painted in and the current hit or a speaker's turn scrolled to.
class ORVEX_APP_EXPORT TranscriptMarkdownReader : public QTextEdit {
    Q_OBJECT
public:
    static constexpr Millis kFlash {2500};
    static constexpr int kMatchScrollMs = 280;
    static constexpr int kSpeakerScrollMs = 320;

    TranscriptMarkdownReader(
        Clock &clock, const QString &content, const QString &query, QWidget *parent = nullptr);
    ~TranscriptMarkdownReader() override;

    void setContent(const QString &content);
    void setQuery(const QString &query);
    // Scroll motion; tests pass 0.
    void setScrollMotion(bool on) { _scrollMotion = on; }

    std::optional<MatchPosition> nextMatch();
    std::optional<MatchPosition> previousMatch();
    // Shows the speaker's next turn, or nothing when no turn is theirs.
    std::optional<SpeakerTurn> scrollToSpeaker(const QString &name);

    const QList<TranscriptBlock> &blocks() const { return _blocks; }
    const TranscriptSearch &search() const { return _search; }
    MatchPosition matchPosition() const { return _search.position(); }
    const TranscriptHighlighter &highlighter() const { return *_highlighter; }
    // The block whose speaker label is emphasised, -1 for none.
    int flashedBlock() const { return _flashedBlock; }
    // The document position a block's label (or, without one, its text) starts at.
    int blockPosition(int blockIndex) const;

signals:
    void matchPositionChanged(int position, int total);
    void matchCountChanged(int total);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void searchAgain();
    void paintHits();
    void notifyMatchChange();
    void scrollToCurrentMatch();
    void scrollToBlock(int blockIndex, int milliseconds);
    // Where a block starts in the scrolled text, within the scroll range.
    int blockTop(int blockIndex) const;
    void flash(int blockIndex);
    void setLabelFlashed(int blockIndex, bool flashed);

    Clock &_clock;
    QString _content;
    QList<TranscriptBlock> _blocks;
    TranscriptSearch _search;
    SpeakerCycle _speakers;
    std::unique_ptr<TranscriptHighlighter> _highlighter;
    int _flashedBlock = -1;
    std::unique_ptr<ClockTimer> _flashTimer;
    QPointer<QVariantAnimation> _scroll;
    bool _scrollMotion = true;
    QColor _builtInk;
    // The block last scrolled to, until the user scrolls.
    std::optional<int> _anchor;
};

} // namespace orvex
