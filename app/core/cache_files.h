#pragma once

#include "app/app_export.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

// File chores shared by the on-disk caches. Every function here blocks: call them on a worker.
namespace orvex::cache_files {

// The file name stem of `text`: the first 32 lowercase hex characters of its SHA-256 digest, so
// nothing taken from a URL or an answer ever becomes part of a path.
ORVEX_APP_EXPORT QString digestName(const QString &text);

// Writes `bytes` to `temporaryPath`, flushes it to the disk and renames it onto `path` in one
// step. Creates the folder of `path` first. False on any file-system failure (nothing is left
// at the temporary path then).
ORVEX_APP_EXPORT bool writeReplacing(
    const QString &path, const QString &temporaryPath, const QByteArray &bytes);

// Deletes files of `folder` (not its subfolders) that `counts` accepts, oldest modification
// first, until at most `maxFiles` remain and their sizes total at most `maxBytes`. A file that
// cannot be deleted still counts.
ORVEX_APP_EXPORT void pruneOldestFirst(const QString &folder,
    const std::function<bool(const QString &fileName)> &counts, qsizetype maxFiles,
    qint64 maxBytes);

} // namespace orvex::cache_files
