/*
 * Decides whether two spellings mean one speaker and steps through that speaker's turns. The cycle
 * recomputes the matching turns on each call and keeps only the last name and an index between
 * calls, so it must be reset when the blocks change.
 */
#include "app/stock/transcripts/transcript_speakers.h"

#include <QRegularExpression>

namespace orvex {

namespace {

QStringList nameWords(QString name)
{
    static const QRegularExpression blanks(QStringLiteral(R"(\s+)"));
    return name.remove(QLatin1Char('.')).split(blanks, Qt::SkipEmptyParts);
}

} // namespace

bool isSpeakerMatch(const QString &a, const QString &b)
{
    const QString left = a.trimmed().toLower();
    const QString right = b.trimmed().toLower();
    if (left == right)
        return true;
    const QStringList leftWords = nameWords(left);
    const QStringList rightWords = nameWords(right);
    // A name of nothing but dots or blanks stops here; an empty string would be contained in every
    // name below.
    if (leftWords.isEmpty() || rightWords.isEmpty())
        return false;
    // "J. Smith" and "John Smith" share "smith", and "john" starts with "j".
    if (leftWords.size() > 1 && rightWords.size() > 1 && leftWords.last() == rightWords.last()) {
        const QString &leftFirst = leftWords.first();
        const QString &rightFirst = rightWords.first();
        if (leftFirst.startsWith(rightFirst) || rightFirst.startsWith(leftFirst))
            return true;
    }
    return left.contains(right) || right.contains(left);
}

std::optional<SpeakerTurn> SpeakerCycle::next(
    const QList<TranscriptBlock> &blocks, const QString &name)
{
    QList<int> turns;
    for (int i = 0; i < blocks.size(); ++i) {
        if (blocks.at(i).type == TranscriptBlockType::speaker
            && isSpeakerMatch(blocks.at(i).speaker, name))
            turns.append(i);
    }
    if (turns.isEmpty())
        return std::nullopt;
    if (_lastSpeaker && isSpeakerMatch(*_lastSpeaker, name)) {
        // With turns at blocks 4 and 9, repeated requests give 1 of 2, 2 of 2, then 1 of 2 again.
        _index = (_index + 1) % int(turns.size());
    } else {
        _lastSpeaker = name;
        _index = 0;
    }
    return SpeakerTurn {turns.at(_index), _index + 1, int(turns.size())};
}

void SpeakerCycle::reset()
{
    _lastSpeaker.reset();
    _index = -1;
}

} // namespace orvex
