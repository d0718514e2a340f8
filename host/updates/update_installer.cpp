/*
 * Unpacks an update archive with the external tar program and then copies the result over the
 * installation. The two steps are separate: unpack() returns at once with a running process, and
 * apply() must wait until that process has finished successfully. apply() itself blocks, working
 * in two passes, first copying everything and then renaming.
 */
#include "host/updates/update_installer.h"

#include <QDir>
#include <QDirIterator>

#include <filesystem>
#include <system_error>
#include <vector>

namespace orvex::host::update_installer {

std::unique_ptr<QProcess> unpack(const QString &package, const QString &folder)
{
    // Leftovers of an earlier package must go, since apply() installs every regular file it finds
    // here.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    auto process = std::make_unique<QProcess>();
    // GNU tar refuses members that climb out of the folder or name absolute paths.
    process->start(QStringLiteral("tar"),
        {QStringLiteral("-x"), QStringLiteral("--no-same-owner"), QStringLiteral("-f"), package,
            QStringLiteral("-C"), folder});
    // The caller owns the process and must keep it alive: destroying a running QProcess kills it.
    return process;
}

std::optional<QString> apply(const QString &staged, const QString &installDir)
{
    namespace fs = std::filesystem;
    const QDir source(staged);
    if (!source.exists())
        return QStringLiteral("the staged update is missing");
    struct Placement {
        fs::path temporary;
        fs::path target;
    };
    std::vector<Placement> placements;
    auto discard = [&placements] {
        std::error_code ignored;
        for (const Placement &placement : placements)
            fs::remove(placement.temporary, ignored);
    };
    // Every file is copied beside its target first; only when all are there do they replace
    // the old ones, so a full disk leaves the installed build as it was.
    QDirIterator files(
        staged, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString from = files.next();
        const QString relative = source.relativeFilePath(from);
        Placement placement;
        placement.target = fs::path(QDir(installDir).filePath(relative).toStdString());
        // For example, "lib/a.so" is first written as "lib/a.so.update-new". Being in the same
        // folder keeps both names on one file system, which a rename needs.
        placement.temporary = placement.target;
        placement.temporary += ".update-new";
        std::error_code error;
        fs::create_directories(placement.target.parent_path(), error);
        if (!error)
            fs::copy_file(from.toStdString(), placement.temporary,
                fs::copy_options::overwrite_existing, error);
        if (error) {
            // The failed file is recorded too, so that discard() also removes a partly written
            // copy.
            placements.push_back(placement);
            discard();
            return QStringLiteral("%1: %2").arg(relative, QString::fromStdString(error.message()));
        }
        placements.push_back(std::move(placement));
    }
    for (const Placement &placement : placements) {
        std::error_code error;
        fs::rename(placement.temporary, placement.target, error);
        if (error) {
            // Temporaries already renamed no longer exist under that name, and removing a missing
            // file is not an error, so the whole list can be passed over.
            discard();
            return QString::fromStdString(placement.target.string() + ": " + error.message());
        }
    }
    return std::nullopt;
}

} // namespace orvex::host::update_installer
