/*
 * Turns typing in a search box into few searchChanged signals. Each edit starts a fresh wait held
 * in _pending; its end, or Enter, runs apply, which compares the trimmed text with _applied and
 * signals only a difference. The Clock is held by reference and must outlive the bar.
 */
#include "app/admin/kit/admin_filter_bar.h"

#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/search_field.h"

#include <QLineEdit>

namespace orvex {

AdminFilterBar::AdminFilterBar(
    Clock &clock, const QString &searchHint, Millis debounce, QWidget *parent)
    : QWidget(parent), _clock(clock), _debounce(debounce)
{
    auto *row = new FlowLayout(this, 16, 8, Qt::AlignLeft | Qt::AlignVCenter);
    row->setContentsMargins(0, 0, 0, 0);
    auto *frame = new SearchField({.height = 32, .iconSize = 16, .radius = 4, .text = {13, 400}});
    frame->setFixedWidth(260);
    _field = frame->edit();
    _field->setObjectName(QStringLiteral("admin-filter-search"));
    _field->setPlaceholderText(searchHint);
    row->addWidget(frame);
    _reset = new KitButton(KitButton::Kind::text, QStringLiteral("Reset"));
    _reset->setObjectName(QStringLiteral("admin-filter-reset"));
    row->addWidget(_reset);

    // textEdited fires for the user's edits only, so the clear() in reset does not start a new
    // wait.
    connect(_field, &QLineEdit::textEdited, this, &AdminFilterBar::typed);
    connect(_field, &QLineEdit::returnPressed, this, &AdminFilterBar::apply);
    connect(_reset, &QAbstractButton::clicked, this, &AdminFilterBar::reset);
    refreshReset();
}

void AdminFilterBar::typed()
{
    _pending = _clock.singleShot(_debounce, this, [this] { apply(); });
    refreshReset();
}

void AdminFilterBar::apply()
{
    _pending.reset();
    const QString current = _field->text().trimmed();
    if (current != _applied) {
        // Stored before the signal, so a slot that reads applied() sees the new search.
        _applied = current;
        Q_EMIT searchChanged(current);
    }
    refreshReset();
}

void AdminFilterBar::reset()
{
    _pending.reset();
    _field->clear();
    const bool changed = !_applied.isEmpty();
    _applied.clear();
    if (changed)
        Q_EMIT searchChanged(QString());
    refreshReset();
}

void AdminFilterBar::refreshReset()
{
    // Checks _applied too: after the user deletes an applied "bob", the box is empty but the
    // search still stands until the wait ends.
    _reset->setEnabled(!_field->text().isEmpty() || !_applied.isEmpty() || _pending);
}

} // namespace orvex

#include "moc_admin_filter_bar.cpp"
