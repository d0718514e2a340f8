/*
 * Declares the page for one flag, which owns its controller and redraws from it. Widgets that last
 * as long as the page are plain pointers; those replaced on refresh pair a slot layout with a
 * QPointer to its present content.
 */
#pragma once

#include "app/admin/flags/admin_flag_detail_controller.h"
#include "app/app_export.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace orvex {

class AdminFlagsController;
class Clock;
class KitButton;
class KitTextField;

// One flag in place of the flags table: summary, settings, overrides, code usages and
// lifecycle; a retired flag is read-only.
class ORVEX_APP_EXPORT AdminFlagDetailScreen : public QWidget {
    Q_OBJECT
public:
    AdminFlagDetailScreen(AdminFlagsController &flags, const AdminClientFlag &flag, Clock &clock,
        QWidget *parent = nullptr);

    AdminFlagDetailController &controller() const { return *_controller; }
    // The key given at construction, which stays the same while the controller's record is
    // replaced.
    const QString &flagKey() const { return _key; }

private:
    void refresh();
    QWidget *buildSettings();
    QWidget *buildOverrides(Clock &clock);
    QWidget *summaryCard();
    QWidget *usagesCard();
    QWidget *lifecycleCard();
    QWidget *existingBlock();
    QWidget *resultsBlock();
    // Takes `current` by reference so that the slot's pointer is updated along with the layout.
    void place(QVBoxLayout *slot, QPointer<QWidget> &current, QWidget *next);

    QString _key;
    AdminFlagDetailController *_controller;
    QVBoxLayout *_outcomeSlot;
    // Null while the slot is empty, as with the other guarded pointers below.
    QPointer<QWidget> _outcome;
    QVBoxLayout *_summarySlot;
    QPointer<QWidget> _summary;
    QWidget *_settings;
    QWidget *_overrides;
    QVBoxLayout *_existingSlot;
    QPointer<QWidget> _existing;
    QVBoxLayout *_resultsSlot;
    QPointer<QWidget> _results;
    QVBoxLayout *_usagesSlot;
    QPointer<QWidget> _usages;
    QVBoxLayout *_lifecycleSlot;
    QPointer<QWidget> _lifecycle;
    QWidget *_retiredNote;
    KitTextField *_description;
    KitTextField *_owner;
    KitTextField *_retireOn;
    KitButton *_save;
};

} // namespace orvex
