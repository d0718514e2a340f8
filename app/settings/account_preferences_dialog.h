#pragma once

#include "app/app_export.h"

#include <QHash>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QLineEdit;
class QScrollArea;

namespace orvex {

class AccountPreferencesController;
class CheckRow;
class KitButton;
class ModalOverlay;
class OrvexApi;
class StyledText;

// The account's server-kept preferences: name, news filter, briefing subscriptions and the
// favourites alert rules. Every change saves at once; there is no OK button.
class ORVEX_APP_EXPORT AccountPreferencesDialog : public QWidget {
    Q_OBJECT
public:
    // Takes `controller` over.
    explicit AccountPreferencesDialog(
        AccountPreferencesController *controller, QWidget *parent = nullptr);
    ~AccountPreferencesDialog() override;

    AccountPreferencesController &controller() const { return *_controller; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildAccountSection();
    QWidget *buildAlertsSection();
    QWidget *section(const QString &title, const QList<QWidget *> &items);
    QWidget *checkItem(const QString &key, const QString &label);
    StyledText *errorLabel(const QString &key);
    void refresh();
    void commitThreshold();
    void saveName();

    AccountPreferencesController *_controller;
    StyledText *_savingText;
    QWidget *_loadingView;
    QWidget *_failedView;
    QScrollArea *_list;
    QHash<QString, CheckRow *> _checks;
    QHash<QString, StyledText *> _errors;
    StyledText *_namesMissing;
    QWidget *_nameForm;
    QLineEdit *_givenName;
    QLineEdit *_familyName;
    KitButton *_saveName;
    StyledText *_nameSaved;
    StyledText *_inAppNote;
    QLineEdit *_threshold;
    QList<QAbstractButton *> _directions;
};

// Shows the dialog over the window of `context` and returns when it closes.
ORVEX_APP_EXPORT ModalOverlay *openAccountPreferences(QWidget *context, OrvexApi &api);
ORVEX_APP_EXPORT QCoro::Task<> showAccountPreferences(QWidget *context, OrvexApi &api);

} // namespace orvex
