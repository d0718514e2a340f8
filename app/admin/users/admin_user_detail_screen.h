#pragma once

#include "app/admin/users/admin_user_detail_controller.h"
#include "app/app_export.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace orvex {

// One account in place of the user table: its record, the actions, preferences, favourites and
// recent views.
class ORVEX_APP_EXPORT AdminUserDetailScreen : public QWidget {
    Q_OBJECT
public:
    AdminUserDetailScreen(OrvexApi &api, const QString &userId, std::function<void()> onClose,
        QWidget *parent = nullptr);

    AdminUserDetailController &controller() const { return *_controller; }

private:
    void refresh();
    QWidget *buildBody();
    QWidget *accountCard(const AdminUserDetail &detail);
    QWidget *actionsCard(const AdminUserDetail &detail);
    QWidget *preferencesCard(const AdminUserDetail &detail);
    QWidget *favoritesCard(const AdminUserDetail &detail);
    QWidget *viewsCard(const AdminUserDetail &detail);

    AdminUserDetailController *_controller;
    QVBoxLayout *_bodySlot;
    QPointer<QWidget> _body;
};

} // namespace orvex
