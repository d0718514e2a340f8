/*
 * Builds the restart question and the release notes on the shared dialog frame, and carries out a
 * restart into a staged build. restartToUpdate asks only when work would be lost, then looks at
 * the controller's state again, runs the caller's hook and hands over to the controller. The
 * functions that open a dialog return its overlay at once, and whoever needs the answer awaits it
 * there.
 */
#include "app/update/update_dialogs.h"

#include "app/ui/confirmation_dialog.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/palette.h"
#include "app/ui/research_markdown.h"
#include "app/ui/styled_text.h"
#include "app/update/update_controller.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kRestartIcon = 0xE863; // autorenew
constexpr char32_t kNotesIcon = 0xE838; // star
constexpr int kNotesMaxHeight = 360;

// The notes at their own height, scrolling beyond 360 pixels.
class NotesScroll : public QScrollArea {
public:
    explicit NotesScroll(ResearchMarkdown *notes) : _notes(notes)
    {
        // The scroll area becomes the owner of the notes here; _notes only borrows the pointer for
        // measuring.
        setWidget(notes);
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Notes 200 pixels high get a dialog body of 200, while notes of 900 get 360 and scroll.
        return qMin(kNotesMaxHeight, _notes->heightForWidth(width));
    }
    QSize sizeHint() const override { return {480, heightForWidth(480)}; }

private:
    ResearchMarkdown *_notes;
};

} // namespace

ModalOverlay *openRestartConfirmation(QWidget *context, const QStringList &work)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new StyledText(QStringLiteral("Restarting now will lose:"), {12}, &muted));
    column->addSpacing(6);
    for (const QString &label : work) {
        auto *line = new StyledText(QStringLiteral("•  ") + label, {12}, &ink);
        line->setObjectName(QStringLiteral("update-restart-work"));
        line->setMaxLines(3);
        column->addWidget(line);
        column->addSpacing(4);
    }
    // A click beside the frame does not dismiss it, so a stray click cannot settle a question
    // about losing work.
    ModalOverlay *overlay = openDialogFrame(context,
        {.icon = kRestartIcon,
            .title = QStringLiteral("Restart to update?"),
            .body = body,
            .confirmLabel = QStringLiteral("Restart"),
            .cancelLabel = QStringLiteral("Cancel"),
            .isDestructive = true,
            .confirmKey = QStringLiteral("update-dialog-confirm"),
            .cancelKey = QStringLiteral("update-dialog-cancel"),
            .dismissOnOutsideClick = false});
    overlay->setObjectName(QStringLiteral("update-restart-confirm"));
    overlay->setAccessibleName(QStringLiteral("Cancel"));
    return overlay;
}

QCoro::Task<bool> confirmRestartForUpdate(QWidget *context, QStringList work)
{
    // Only an answer of 1 means yes; every other result keeps the application running.
    co_return co_await openRestartConfirmation(context, work)->answer() == 1;
}

QCoro::Task<bool> restartToUpdate(QWidget *context, UpdateController &controller,
    std::function<void()> beforeRestart, QStringList work)
{
    if (!std::holds_alternative<UpdateReadyToInstall>(controller.state()))
        co_return false;
    // The controller is held by reference and could be destroyed while the question is open, so
    // the guard is used after the await.
    QPointer<UpdateController> guard(&controller);
    if (!work.isEmpty()) {
        QCoro::Task<bool> asking = confirmRestartForUpdate(context, work);
        if (!co_await std::move(asking))
            co_return false;
    }
    // The staged build may have gone while the question was open.
    if (!guard || !std::holds_alternative<UpdateReadyToInstall>(guard->state()))
        co_return false;
    // Called only after the last test has passed, right before the restart, so a cancelled
    // question never triggers it.
    if (beforeRestart)
        beforeRestart();
    co_await guard->restartNow();
    // True means that the restart was attempted, not that it worked: restartNow catches what the
    // engine throws and turns it into an error state.
    co_return true;
}

ModalOverlay *showReleaseNotesDialog(
    QWidget *context, const QString &version, const QString &notes, Clock &clock)
{
    auto *markdown = new ResearchMarkdown(
        notes, [](QString) {}, [](QString) {}, false, {}, clock);
    markdown->setObjectName(QStringLiteral("update-release-notes-body"));
    // No cancel label is given, as there is nothing to decide and the overlay's answer goes unread
    // here.
    ModalOverlay *overlay = openDialogFrame(context,
        {.icon = kNotesIcon,
            .title = QStringLiteral("What's new in ") + version,
            .body = new NotesScroll(markdown),
            .confirmLabel = QStringLiteral("Done"),
            .maxWidth = 544,
            .confirmKey = QStringLiteral("update-dialog-confirm")});
    overlay->setObjectName(QStringLiteral("update-release-notes"));
    overlay->setAccessibleName(QStringLiteral("Close"));
    return overlay;
}

} // namespace orvex
