/*
 * Extracts the names of unfinished work from a channel answer and asks the user whether to quit
 * despite losing it. The dialog runs asynchronously and gives its answer through a callback.
 */
#include "host/quit_confirmation.h"

#include <QMessageBox>
#include <QPushButton>

namespace orvex::host {

QStringList inFlightWorkLabels(const engine::MethodResult &answer)
{
    // An error or unimplemented call counts as no work in flight, as does an answer that holds no
    // list.
    if (answer.kind != engine::MethodResult::Kind::Success)
        return {};
    QStringList labels;
    for (const QVariant &item : answer.value.toList()) {
        if (item.typeId() == QMetaType::QString && !item.toString().isEmpty())
            labels << item.toString();
    }
    return labels;
}

void confirmQuit(QWidget *window, const QStringList &work, std::function<void(bool quit)> onAnswer)
{
    auto *dialog = new QMessageBox(window);
    dialog->setObjectName(QStringLiteral("quit-confirm"));
    // The dialog frees itself once closed, so nothing here keeps the pointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setIcon(QMessageBox::Warning);
    dialog->setText(QStringLiteral("Quit OrvexTolvin?"));
    QStringList lines {QStringLiteral("Quitting now will lose:")};
    for (const QString &label : work)
        lines << QStringLiteral("•  ") + label;
    dialog->setInformativeText(lines.join(QLatin1Char('\n')));
    QPushButton *quit = dialog->addButton(QStringLiteral("Quit"), QMessageBox::DestructiveRole);
    QPushButton *cancel = dialog->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Enter and Escape both lead to Cancel, so quitting takes a deliberate choice.
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(cancel);
    QObject::connect(
        dialog, &QMessageBox::finished, dialog, [dialog, quit, onAnswer = std::move(onAnswer)] {
            // Anything but the Quit button counts as no.
            onAnswer(dialog->clickedButton() == quit);
        });
    dialog->open();
}

} // namespace orvex::host
