#pragma once

#include "app/app_export.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace orvex {

// An immutable set of artifact ids in first-seen order. Copies share one append-only log: a set
// that ends where the log ends appends in place, and the sets made before it keep seeing only
// their own prefix, so adding an id costs the same however many came before. A set whose log
// has grown past it copies its prefix first. Single-threaded, like the states that hold it.
class ORVEX_APP_EXPORT OrvexResearchArtifactIds {
public:
    OrvexResearchArtifactIds() = default;
    explicit OrvexResearchArtifactIds(const QStringList &ids);

    bool contains(const QString &id) const;
    // This set with `id` at the end; this set itself when it already holds `id`.
    OrvexResearchArtifactIds with(const QString &id) const;

    qsizetype size() const { return _size; }
    bool isEmpty() const { return _size == 0; }
    QStringList toList() const;

    bool operator==(const OrvexResearchArtifactIds &other) const;

private:
    struct Log {
        std::vector<QString> ids;
        QHash<QString, qsizetype> positions;
    };

    std::shared_ptr<Log> _log;
    qsizetype _size = 0;
};

} // namespace orvex
