#pragma once

#include <QChar>
#include <QStringView>

namespace orvex {

// Qt's line breaking costs the square of the length of a run without a break opportunity, so a
// pasted hash or a long row of brackets stalls the window. Such runs get a zero-width space after
// every kLongRunLimit characters, which the copied text leaves out.
class LongRunBreaker {
public:
    static constexpr qsizetype kLongRunLimit = 500;
    static constexpr QChar kBreak {0x200B};

    // Hands `text` to `piece` in parts, calling `gap` where a break is due between two of them.
    template<typename Piece, typename Gap>
    void feed(QStringView text, Piece piece, Gap gap)
    {
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c.isSpace() || c == kBreak) {
                _run = 0;
            } else if (++_run > kLongRunLimit) {
                piece(text.sliced(start, i - start));
                gap();
                start = i;
                _run = 1;
            }
        }
        piece(text.sliced(start));
    }

    // Starts counting anew, as at the start of a block.
    void reset(qsizetype run = 0) { _run = run; }

private:
    qsizetype _run = 0;
};

} // namespace orvex
