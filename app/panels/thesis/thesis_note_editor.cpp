/*
 * Puts one symbol's private note in a text field and keeps it in step with a
 * `ThesisNoteController` taken from `NativeNotes`, which holds the text and does the loading and
 * saving. Typing goes to the controller's `edit()`, and its `changed` signal comes back through
 * `noteChanged()`, which updates the field and status. Both directions compare texts first, so an
 * update does not echo back and forth. `attach()` picks the controller at construction and again
 * once the attached one is gone or no longer current.
 */
#include "app/panels/thesis/thesis_note_editor.h"

#include "app/core/orvex_api.h"
#include "app/panels/thesis/thesis_notes.h"
#include "app/ui/box_painting.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_text_field.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace orvex {

ThesisNoteEditor::ThesisNoteEditor(OrvexApi &api, QString symbol, QWidget *parent)
    : QWidget(parent),
      _api(api),
      _symbol(std::move(symbol)),
      _field(new QPlainTextEdit),
      _status(new StyledText({}, {12}, &muted)),
      _error(new StyledText({}, {12}, &negative)),
      _retry(new KitButton(KitButton::Kind::text, QStringLiteral("Retry note save")))
{
    setObjectName(QStringLiteral("thesis-note-editor"));
    setAccessibleName(objectName());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    column->addWidget(new StyledText(QStringLiteral("Private note · ") + _symbol, {13, 600}, &ink));
    _field->setObjectName(QStringLiteral("thesis-note"));
    _field->setAccessibleName(QStringLiteral("thesis-note"));
    _field->setPlaceholderText(QStringLiteral("Your thesis, assumptions and next review…"));
    // The kit's style is written for QLineEdit, so its selector is renamed to match this field's
    // class.
    _field->setStyleSheet(kitLineEditStyle(false).replace(
        QStringLiteral("QLineEdit"), QStringLiteral("QPlainTextEdit")));
    // Limits the field to between three and four text lines plus 14 pixels: a line spacing of 16
    // gives 62 to 78.
    const int line = _field->fontMetrics().lineSpacing();
    _field->setMinimumHeight(line * 3 + 14);
    _field->setMaximumHeight(line * 4 + 14);
    column->addWidget(_field);
    auto *statusRow = new QWidget;
    auto *flow = new FlowLayout(statusRow, 8, 4);
    _status->setObjectName(QStringLiteral("thesis-note-status"));
    _error->setObjectName(QStringLiteral("thesis-note-error"));
    _error->setMaxLines(3);
    _retry->setObjectName(QStringLiteral("thesis-note-retry"));
    flow->addWidget(_status);
    flow->addWidget(_error);
    flow->addWidget(_retry);
    column->addWidget(statusRow);
    column->addSpacing(8);
    column->addWidget(new StyledText(
        QStringLiteral("Saves automatically. The latest save replaces the note across devices."),
        {11}, &muted));
    // The comparison keeps text set by `attach()` or `noteChanged()` from counting as typing and
    // starting a save.
    connect(_field, &QPlainTextEdit::textChanged, this, [this] {
        if (_note && _field->toPlainText() != _note->text())
            _note->edit(_field->toPlainText());
    });
    // Also repeats a failed read, because the save run begins by loading the note.
    connect(_retry, &QAbstractButton::clicked, this, [this] {
        if (_note)
            spawn(_note, _note->flush(), ignoreFailure);
    });
    // Needed for account changes: by then the note is no longer current, so it does not emit
    // `changed` itself.
    connect(&_api, &OrvexApi::changed, this, &ThesisNoteEditor::noteChanged);
    attach();
}

ThesisNoteEditor::~ThesisNoteEditor()
{
    // Comes before the flush, which can emit `changed` and would otherwise call `noteChanged()` on
    // a widget being destroyed.
    disconnect(_listening);
    // The note outlives the editor and finishes the save itself.
    if (_note)
        spawn(_note, _note->flush(), ignoreFailure);
}

void ThesisNoteEditor::attach()
{
    disconnect(_listening);
    _note = NativeNotes::forApi(_api).forSymbol(_symbol);
    // Remembers whether the note was ever usable here. A refused note never is, and without this
    // flag each signal would attach again.
    _attachedCurrent = _note->current();
    _field->setPlainText(_note->text());
    _listening
        = connect(_note, &ThesisNoteController::changed, this, &ThesisNoteEditor::noteChanged);
    // Rereads a loaded note that has nothing pending, so reopening picks up text saved elsewhere.
    // With unsaved text or a running save, the local text stays in charge.
    const bool force = _note->loaded() && _note->text() == _note->saved() && !_note->saving();
    spawn(_note, _note->load(force), ignoreFailure);
    refresh();
}

void ThesisNoteEditor::noteChanged()
{
    if (!_note || (_attachedCurrent && !_note->current())) {
        attach();
        return;
    }
    // Replacing the text resets the cursor, so it happens only on a real difference, such as after
    // a load or an append.
    if (_note->text() != _field->toPlainText()) {
        _field->setPlainText(_note->text());
        QTextCursor end = _field->textCursor();
        end.movePosition(QTextCursor::End);
        _field->setTextCursor(end);
    }
    refresh();
}

// The order decides which state wins: while a save runs the text also counts as unsaved, yet
// "Saving…" is shown.
QString ThesisNoteEditor::statusText() const
{
    if (!_note || !_note->current())
        return QStringLiteral("Note unavailable");
    if (_note->saving())
        return QStringLiteral("Saving…");
    if (_note->unsaved())
        return QStringLiteral("Unsaved changes");
    if (!_note->loaded())
        return QStringLiteral("Loading note…");
    return QStringLiteral("Saved");
}

void ThesisNoteEditor::refresh()
{
    const bool current = _note && _note->current();
    // Editable once the stored note is known, or once reading it failed.
    _field->setReadOnly(!current || !(_note->loaded() || _note->error()));
    _field->setEnabled(current);
    _status->setText(statusText());
    _status->setColor(current && _note->unsaved() ? &warningAmber : &muted);
    const std::optional<QString> error = _note ? _note->error() : std::nullopt;
    _error->setText(error.value_or(QString()));
    _error->setVisible(error.has_value());
    // A refused note shows its error without a retry button, since a note that is not current
    // cannot save.
    _retry->setVisible(error.has_value() && current);
}

void ThesisNoteEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintCardDecoration(painter, QRectF(rect()));
}

} // namespace orvex

#include "moc_thesis_note_editor.cpp"
