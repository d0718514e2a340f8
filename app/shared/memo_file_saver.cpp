/*
 * Asks for a path and then writes the text there, with both steps held as replaceable functions.
 * By default the panel is a QFileDialog and the writer a QSaveFile. A dismissal or a refusal ends
 * with no path, while a failed write throws through the task.
 */
#include "app/shared/memo_file_saver.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace orvex {

MemoFileSaver::MemoFileSaver() : MemoFileSaver(&chooseWithSavePanel, &writeUtf8)
{
}

MemoFileSaver::MemoFileSaver(ChooseFile choose, WriteFile write)
    : _choose(std::move(choose)), _write(std::move(write))
{
}

QCoro::Task<std::optional<QString>> MemoFileSaver::save(
    QString suggestedName, QString markdown, CanWrite canWrite) const
{
    if (canWrite && !canWrite())
        co_return std::nullopt;
    // A name offered by a server never chooses the folder.
    const QString baseName = QFileInfo(suggestedName).fileName();
    // Copied: the saver may be gone by the time the panel closes.
    const WriteFile write = _write;
    const std::optional<QString> path = co_await _choose(baseName);
    // The panel can stay open for long, so permission is asked afresh; an empty canWrite counts as
    // yes.
    if (!path || (canWrite && !canWrite()))
        co_return std::nullopt;
    write(*path, markdown);
    co_return path;
}

QCoro::Task<std::optional<QString>> MemoFileSaver::chooseWithSavePanel(QString suggestedName)
{
    return chooseKindWithSavePanel(
        std::move(suggestedName), QStringLiteral("Markdown (*.md)"), QStringLiteral("md"));
}

QCoro::Task<std::optional<QString>> MemoFileSaver::chooseKindWithSavePanel(
    QString suggestedName, QString nameFilter, QString suffix)
{
    QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(nameFilter);
    dialog->setDefaultSuffix(suffix);
    dialog->selectFile(suggestedName);
    // Returns at once, so the event loop keeps running while the coroutine waits for finished.
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    // The dialog deletes itself on close and its parent may delete it sooner, hence the test
    // before selectedFiles.
    if (!dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return dialog->selectedFiles().constFirst();
}

void MemoFileSaver::writeUtf8(const QString &path, const QString &text)
{
    QSaveFile file(path);
    // Without commit() QSaveFile discards what was written and leaves the target as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw std::runtime_error(file.errorString().toStdString());
}

} // namespace orvex
