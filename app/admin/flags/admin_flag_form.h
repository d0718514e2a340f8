#pragma once

#include "app/app_export.h"

#include <QWidget>

class QCheckBox;

namespace orvex {

class AdminFlagsController;
class KitButton;
class KitTextField;
class StyledText;

// The new-flag form: key, description, owner, retire-by date and the default.
class ORVEX_APP_EXPORT AdminFlagForm : public QWidget {
    Q_OBJECT
public:
    explicit AdminFlagForm(AdminFlagsController &flags, QWidget *parent = nullptr);

private:
    void refresh();

    AdminFlagsController &_flags;
    KitTextField *_key;
    KitTextField *_description;
    KitTextField *_owner;
    KitTextField *_retireOn;
    QCheckBox *_default;
    StyledText *_defaultText;
    KitButton *_submit;
    StyledText *_error;
};

// A labelled one-line or multi-line field keyed for tests, shared by the flag views.
ORVEX_APP_EXPORT KitTextField *adminFlagField(
    const QString &label, const QString &key, const QString &hint = {}, int lines = 1);

} // namespace orvex
