/*
 * Shows the stored conversations in a modal dialog and turns clicks into calls on CompassSessions.
 * The list holds no conversation data of its own: opening the dialog starts a listing, and each
 * changed() signal makes refresh() rebuild the rows, the error and the button states from the
 * sessions object. Opening a conversation or starting a new one closes the dialog first, while
 * deleting, emailing and exporting leave it open. Sessions, rail and overlay are held by guarded
 * pointers, since each can go away before the list does.
 */
#include "app/panels/compass/compass_sessions_dialog.h"

#include "app/panels/compass/compass_sessions.h"
#include "app/ui/confirmation_dialog.h"
#include "app/ui/kit_button.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/palette.h"
#include "app/ui/snack_bar.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>

namespace orvex {

namespace {

// One conversation: its title and creation time; a click opens it.
class SessionRow : public QWidget {
public:
    // The row knows nothing of the sessions object: both actions come in as callbacks. `remove` is
    // handed to the button's connection, and `open` is kept for the mouse handler.
    SessionRow(const CompassSession &session, std::function<void()> open,
        std::function<void()> remove, QWidget *parent)
        : QWidget(parent), _open(std::move(open))
    {
        setObjectName(QStringLiteral("compass-session-") + session.id());
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(4, 6, 0, 6);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new StyledText(session.title(), {13, 500}, &ink, this);
        title->setMaxLines(2);
        texts->addWidget(title);
        texts->addWidget(
            new StyledText(compassSessionDateText(session.created()), {11, 400}, &muted, this));
        // The stretch factor gives the texts the spare width, which keeps the delete button at the
        // right edge.
        row->addLayout(texts, 1);
        auto *deleteButton = new KitIconButton(0xE872, &muted, this);
        deleteButton->setObjectName(QStringLiteral("compass-session-delete"));
        deleteButton->setToolTip(QStringLiteral("Delete session"));
        connect(deleteButton, &QAbstractButton::clicked, this, std::move(remove));
        row->addWidget(deleteButton, 0, Qt::AlignVCenter);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release inside the row, so a press dragged off the row before letting go opens
        // nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _open();
    }

private:
    std::function<void()> _open;
};

} // namespace

CompassSessionsList::CompassSessionsList(
    CompassSessions &sessions, QWidget *rail, Clock &clock, QWidget *parent)
    : QWidget(parent), _sessions(&sessions), _rail(rail), _clock(clock)
{
    setObjectName(QStringLiteral("compass-sessions"));
    setFixedWidth(440);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *scroll = new QScrollArea(this);
    // A fixed height keeps the action buttons in place however many conversations there are; the
    // rows scroll instead.
    scroll->setFixedHeight(340);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    auto *listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 8, 0);
    listColumn->setSpacing(0);
    // Placed inside the scrolled widget above the rows, so a long failure text takes scroll space
    // and does not stretch the dialog.
    _error = new StyledText(QString(), {12, 400}, &negative, list);
    _error->setObjectName(QStringLiteral("compass-sessions-error"));
    _error->setMaxLines(4);
    listColumn->addWidget(_error);
    // The rows have a layout of their own, so refresh() can empty it without touching the error
    // above or the stretch below.
    _rows = new QVBoxLayout;
    _rows->setSpacing(0);
    listColumn->addLayout(_rows);
    // Takes the spare height, so a short list stays at the top.
    listColumn->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(4);
    auto *newButton = new KitButton(KitButton::Kind::text, QStringLiteral("New"), this);
    newButton->setObjectName(QStringLiteral("compass-sessions-new"));
    _email = new KitButton(KitButton::Kind::text, QStringLiteral("Email transcript"), this);
    _email->setObjectName(QStringLiteral("compass-sessions-email"));
    _export = new KitButton(KitButton::Kind::text, QStringLiteral("Export Markdown"), this);
    _export->setObjectName(QStringLiteral("compass-sessions-export"));
    actions->addWidget(newButton);
    actions->addWidget(_email);
    actions->addWidget(_export);
    actions->addStretch(1);
    column->addLayout(actions);
    connect(newButton, &QAbstractButton::clicked, this, &CompassSessionsList::startNew);
    connect(_email, &QAbstractButton::clicked, this, [this] {
        if (_sessions)
            spawn(_sessions, _sessions->email(), ignoreFailure);
    });
    connect(_export, &QAbstractButton::clicked, this, &CompassSessionsList::exportMarkdown);
    connect(&sessions, &CompassSessions::changed, this, &CompassSessionsList::refresh);
    // Draws what the sessions object already holds; without this the list would stay blank until
    // the next change.
    refresh();
}

void CompassSessionsList::refresh()
{
    if (!_sessions)
        return;
    // The message of the API failure is preferred; failureText() serves failures that carry none.
    const std::exception_ptr failure = _sessions->error();
    _error->setText(
        failure ? apiFailureMessage(failure).value_or(failureText(failure)) : QString());
    _error->setVisible(failure != nullptr);
    // A layout item does not own its widget, so both are deleted. Taking index 0 each time empties
    // the layout, because the remaining items move up.
    while (QLayoutItem *item = _rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const CompassSession &session : _sessions->sessions()) {
        // Copied for the callbacks, which outlive this loop; the next listing replaces the
        // conversations that `session` refers to.
        const QString id = session.id();
        _rows->addWidget(new SessionRow(
            session, [this, id] { openSession(id); }, [this, id] { confirmDelete(id); }, this));
    }
    // Email and export work on the open conversation, not on a row, and wait until a question
    // being sent has settled.
    const bool ready = _sessions->session() && !_sessions->sending();
    _email->setEnabled(ready);
    _export->setEnabled(ready);
}

// Does nothing before setOverlay() has been called or after the overlay is gone.
void CompassSessionsList::close()
{
    if (_overlay)
        _overlay->finish(ModalOverlay::dismissed);
}

void CompassSessionsList::openSession(const QString &id)
{
    close();
    if (_sessions)
        spawn(_sessions, _sessions->open(id), ignoreFailure);
}

void CompassSessionsList::confirmDelete(const QString &id)
{
    // The callback runs when the user answers, possibly much later, so it holds a guarded pointer
    // and its own copy of the id.
    QPointer<CompassSessions> sessions = _sessions;
    ModalOverlay *confirmation
        = openConfirmationDialog(this, QStringLiteral("Delete conversation?"),
            QStringLiteral("This deletes the saved OrvexTolvin Compass transcript."),
            QStringLiteral("Delete"), {.isDestructive = true});
    connect(confirmation, &ModalOverlay::finished, this, [sessions, id](int answer) {
        // Only an answer of 1 deletes; dismissing the confirmation gives another value and changes
        // nothing.
        if (answer == 1 && sessions)
            spawn(sessions, sessions->deleteSession(id), ignoreFailure);
    });
}

void CompassSessionsList::startNew()
{
    close();
    // newSession() works locally and sends nothing, so no task is spawned here.
    if (_sessions)
        _sessions->newSession();
}

void CompassSessionsList::exportMarkdown()
{
    if (!_sessions || !_sessions->session())
        return;
    // The clipboard is filled whether or not the rail is visible; only the message below depends
    // on it.
    QApplication::clipboard()->setText(_sessions->session()->markdown());
    if (_rail && _rail->isVisible())
        SnackBar::show(_rail, QStringLiteral("Markdown exported to clipboard."), _clock);
}

ModalOverlay *openCompassSessionsDialog(QWidget *rail, CompassSessions &sessions, Clock &clock)
{
    // Started before the list exists. A reply that comes later reaches the list through changed(),
    // and one already stored is picked up by the refresh() in its constructor.
    spawn(&sessions, sessions.listSessions(), ignoreFailure);
    auto *list = new CompassSessionsList(sessions, rail, clock);
    ModalOverlay *overlay = openDialogFrame(rail,
        {.title = QStringLiteral("OrvexTolvin Compass sessions"),
            .body = list,
            .confirmLabel = QStringLiteral("Close"),
            .maxWidth = 480,
            .titleKey = QStringLiteral("compass-sessions-title"),
            .confirmKey = QStringLiteral("compass-sessions-close")});
    // The overlay is made from the list, so it can only be handed back afterwards; until then
    // close() has nothing to finish.
    list->setOverlay(overlay);
    return overlay;
}

} // namespace orvex

#include "moc_compass_sessions_dialog.cpp"
