/*
 * Grows a set by returning a new value that usually shares its storage with the old one. What a
 * value holds is decided by its own size, so every lookup and loop stops there and ignores later
 * entries of the log.
 */
#include "app/research/orvex_research_artifact_ids.h"

namespace orvex {

OrvexResearchArtifactIds::OrvexResearchArtifactIds(const QStringList &ids)
{
    for (const QString &id : ids)
        *this = with(id);
}

bool OrvexResearchArtifactIds::contains(const QString &id) const
{
    if (!_log)
        return false;
    const auto found = _log->positions.constFind(id);
    // With a log of a, b, c, a set of size 2 finds c at position 2 and answers false, because 2 is
    // not below 2.
    return found != _log->positions.cend() && *found < _size;
}

OrvexResearchArtifactIds OrvexResearchArtifactIds::with(const QString &id) const
{
    if (contains(id))
        return *this;
    OrvexResearchArtifactIds next = *this;
    next._size = _size + 1;
    // The log already goes on with this id (the same events applied again): share it.
    if (_log && qsizetype(_log->ids.size()) > _size && _log->ids[std::size_t(_size)] == id)
        return next;
    if (!_log || qsizetype(_log->ids.size()) != _size) {
        // Another set already appended past this one: continue on a log of our own.
        auto own = std::make_shared<Log>();
        own->ids.reserve(std::size_t(_size) + 1);
        for (qsizetype i = 0; i < _size; ++i) {
            own->ids.push_back(_log->ids[std::size_t(i)]);
            own->positions.insert(own->ids.back(), i);
        }
        next._log = std::move(own);
    }
    // The log now ends exactly at `_size`, whether shared or copied, so the id lands at that
    // index, just outside this set's own prefix.
    next._log->ids.push_back(id);
    next._log->positions.insert(id, _size);
    return next;
}

QStringList OrvexResearchArtifactIds::toList() const
{
    QStringList ids;
    ids.reserve(_size);
    for (qsizetype i = 0; i < _size; ++i)
        ids.append(_log->ids[std::size_t(i)]);
    return ids;
}

bool OrvexResearchArtifactIds::operator==(const OrvexResearchArtifactIds &other) const
{
    if (_size != other._size)
        return false;
    // Two empty sets are equal even when one has no log, and past this line both logs exist.
    if (_log == other._log || _size == 0)
        return true;
    for (qsizetype i = 0; i < _size; ++i) {
        if (_log->ids[std::size_t(i)] != other._log->ids[std::size_t(i)])
            return false;
    }
    return true;
}

} // namespace orvex
