/*
 * Builds small widgets for the admin detail views, each configured once and handed back without a
 * parent for the caller to place. Text limits its line count, and object names come from the
 * caller's keys.
 */
#include "app/admin/kit/admin_form_parts.h"

#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"

#include <QCheckBox>
#include <QHBoxLayout>

namespace orvex {

QWidget *adminKvRow(const QString &label, QWidget *value)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(0);
    auto *name = new StyledText(label, {12, 400}, &muted);
    name->setFixedWidth(130);
    layout->addWidget(name, 0, Qt::AlignTop);
    layout->addWidget(value, 1, Qt::AlignTop);
    return row;
}

StyledText *adminValueText(const std::optional<QString> &text)
{
    auto *value = new StyledText(text.value_or(QStringLiteral("—")), {13, 400}, &ink);
    value->setMaxLines(4);
    return value;
}

StyledText *adminNote(const QString &text, const QString &key)
{
    auto *note = new StyledText(text, {13, 400, 0, 1.35}, &muted);
    note->setMaxLines(6);
    note->setObjectName(key);
    return note;
}

StyledText *adminOutcome(const QString &text, bool error, const QString &key)
{
    auto *outcome = new StyledText(text, {13, 400, 0, 1.35}, error ? &negative : &positive);
    outcome->setMaxLines(4);
    outcome->setObjectName(key);
    return outcome;
}

QWidget *adminSwitchRow(const QString &key, bool on, bool enabled, StyledText *label,
    std::function<void(bool)> onToggle)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto *toggle = new QCheckBox;
    toggle->setObjectName(key);
    toggle->setChecked(on);
    toggle->setEnabled(enabled);
    // Listens to clicked rather than toggled, because setChecked does not emit clicked and so
    // cannot call back in here. The box first returns to `on`, the value from when the row was
    // built, so a change shows only once the owner sets it or builds a new row. onToggle must not
    // be empty, since calling an empty std::function throws.
    QObject::connect(toggle, &QCheckBox::clicked, toggle, [toggle, on, onToggle](bool asked) {
        toggle->setChecked(on);
        onToggle(asked);
    });
    line->addWidget(toggle);
    line->addWidget(label, 1);
    return row;
}

QWidget *adminBackButton(const QString &label, const QString &key)
{
    auto *back = new KitButton(KitButton::Kind::text, label);
    back->setGlyph(0xE5C4, 16);
    back->setObjectName(key);
    // Comes back unconnected; the caller wires up the click.
    return back;
}

} // namespace orvex
