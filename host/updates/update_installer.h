#pragma once

#include <QProcess>
#include <QString>

#include <memory>
#include <optional>

// Unpacking a verified update package and putting its files in place.
namespace orvex::host::update_installer {

// Starts unpacking the tar archive `package` into `folder` (created afresh); the process reports
// when it is done. Only verified packages come here.
std::unique_ptr<QProcess> unpack(const QString &package, const QString &folder);

// Copies every file of `staged` over the same path under `installDir`, each through a temporary
// file renamed into place, so a running program keeps its old files and no file is ever half
// written. What went wrong, or none.
std::optional<QString> apply(const QString &staged, const QString &installDir);

} // namespace orvex::host::update_installer
