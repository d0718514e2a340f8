/*
 * Builds the form for a new client flag and keeps its controls in step with AdminFlagsController.
 * What is typed stays in the widgets until the create button is clicked; the click packs it into a
 * draft for the controller's create(), which trims and checks it. The outcome comes back through
 * the controller's changed signal, which runs refresh() to lock or unlock controls and show or
 * hide the error. The form does no checking of its own.
 */
#include "app/admin/flags/admin_flag_form.h"

#include "app/admin/flags/admin_flags_controller.h"
#include "app/admin/kit/admin_form_parts.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_text_field.h"
#include "app/ui/palette.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include "base/task_runner.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

// The key becomes the object name of the inner editor, not of the KitTextField around it, so a
// lookup by name finds the widget that takes the text. More than one line switches the field to
// multi-line; the form asks for 2 lines for the description and leaves the rest at 1.
KitTextField *adminFlagField(
    const QString &label, const QString &key, const QString &hint, int lines)
{
    auto *field = new KitTextField(
        {.label = label, .hint = hint, .multiLine = lines > 1, .visibleLines = lines});
    field->editor()->setObjectName(key);
    return field;
}

AdminFlagForm::AdminFlagForm(AdminFlagsController &flags, QWidget *parent)
    : QWidget(parent), _flags(flags)
{
    setObjectName(QStringLiteral("admin-flag-create"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(8);
    // The cast is unchecked, so it holds only while adminBackButton() really makes a KitButton.
    auto *back = static_cast<KitButton *>(
        adminBackButton(QStringLiteral("All client flags"), QStringLiteral("admin-flag-back")));
    connect(back, &QAbstractButton::clicked, &_flags, &AdminFlagsController::back);
    outer->addWidget(back, 0, Qt::AlignLeft);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    _key = adminFlagField(QStringLiteral("Key"), QStringLiteral("admin-flag-new-key"),
        QStringLiteral("new_overview"));
    _description = adminFlagField(QStringLiteral("Description"),
        QStringLiteral("admin-flag-new-description"), QStringLiteral("What the flag gates"), 2);
    _owner = adminFlagField(QStringLiteral("Owner"), QStringLiteral("admin-flag-new-owner"));
    _retireOn = adminFlagField(QStringLiteral("Retire by (optional)"),
        QStringLiteral("admin-flag-new-retire-on"), QStringLiteral("YYYY-MM-DD"));
    for (QWidget *field : {_key, _description, _owner, _retireOn})
        column->addWidget(field);
    auto *defaultRow = new QHBoxLayout;
    _default = new QCheckBox;
    _default->setObjectName(QStringLiteral("admin-flag-new-default"));
    defaultRow->addWidget(_default);
    _defaultText = new StyledText(QString(), {13, 400}, &ink);
    defaultRow->addWidget(_defaultText, 1);
    column->addLayout(defaultRow);
    column->addSpacing(4);
    _submit = new KitButton(KitButton::Kind::filled, QStringLiteral("Create flag"));
    _submit->setObjectName(QStringLiteral("admin-flag-create-submit"));
    column->addWidget(_submit, 0, Qt::AlignLeft);
    _error = adminOutcome(QString(), true, QStringLiteral("admin-flag-create-error"));
    column->addWidget(_error);

    auto *card = new SectionCard(QStringLiteral("New client flag"), content,
        {.subtitle = QStringLiteral("The key is permanent. The apps ignore a key they do not "
                                    "know, so register it in the apps before relying on it."),
            .icon = 0xE153,
            .padding = {10, 10, 10, 10}});
    card->setMaximumWidth(560);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *holder = new QWidget;
    auto *holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 0, 0, 0);
    // The alignment keeps the card at the top left at its own size instead of stretching it over
    // the holder, and the stretch below takes up the spare height.
    holderColumn->addWidget(card, 0, Qt::AlignLeft | Qt::AlignTop);
    holderColumn->addStretch(1);
    scroll->setWidget(holder);
    // The scroller fills its content; the page's own background shows through instead.
    holder->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    connect(_default, &QCheckBox::toggled, this, &AdminFlagForm::refresh);
    connect(_submit, &QAbstractButton::clicked, this, [this] {
        // The fields are read at the click, so typing afterwards does not alter a request under
        // way. The order must match AdminFlagDraft: two swapped strings would still compile. A
        // refused draft shows up through createError.
        spawn(this,
            _flags.create(this,
                {_key->text(), _description->text(), _owner->text(), _default->isChecked(),
                    _retireOn->text()}),
            ignoreFailure);
    });
    connect(&_flags, &AdminFlagsController::changed, this, &AdminFlagForm::refresh);
    // No signal has fired yet, so this first run fills in the default's text, created empty above,
    // and sets the error line's visibility.
    refresh();
}

void AdminFlagForm::refresh()
{
    _defaultText->setText(
        QStringLiteral("Default %1 for users without an override")
            .arg(_default->isChecked() ? QStringLiteral("on") : QStringLiteral("off")));
    // The text fields stay editable during a request, since the draft already holds copies.
    _default->setEnabled(!_flags.createBusy());
    _submit->setEnabled(!_flags.createBusy());
    _error->setText(_flags.createError().value_or(QString()));
    _error->setVisible(_flags.createError().has_value());
}

} // namespace orvex

#include "moc_admin_flag_form.cpp"
