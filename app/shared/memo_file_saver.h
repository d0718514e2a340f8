#pragma once

#include "app/app_export.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvex {

// Saves a Markdown text where the user chooses, through the system save panel. The panel and the
// file writing can be replaced (tests record instead of showing a panel or touching the disk).
class ORVEX_APP_EXPORT MemoFileSaver {
public:
    // Shows the save panel with a suggested name; none when the user dismisses it.
    using ChooseFile = std::function<QCoro::Task<std::optional<QString>>(QString suggestedName)>;
    // Writes the text to the path; throws when it cannot.
    using WriteFile = std::function<void(const QString &path, const QString &text)>;
    using CanWrite = std::function<bool()>;

    MemoFileSaver();
    MemoFileSaver(ChooseFile choose, WriteFile write);

    // The path written, or none when the panel was dismissed or `canWrite` said no (asked before
    // the panel opens and again before writing). A failed write fails the task.
    QCoro::Task<std::optional<QString>> save(
        QString suggestedName, QString markdown, CanWrite canWrite = {}) const;

    // The panel over QFileDialog, accepting Markdown files.
    static QCoro::Task<std::optional<QString>> chooseWithSavePanel(QString suggestedName);
    // The same panel for files of one kind ("CSV (*.csv)", "csv").
    static QCoro::Task<std::optional<QString>> chooseKindWithSavePanel(
        QString suggestedName, QString nameFilter, QString suffix);
    // UTF-8 through a save file, so a failed write leaves no half-written file behind.
    static void writeUtf8(const QString &path, const QString &text);

private:
    ChooseFile _choose;
    WriteFile _write;
};

} // namespace orvex
