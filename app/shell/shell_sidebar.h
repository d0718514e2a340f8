#pragma once

#include "app/app_export.h"
#include "app/shell/page_table.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

namespace orvex {

class DisplayController;
class KitIconButton;
class OrvexApi;
class StyledText;

// The count on a sidebar item: nothing at 0 or below, "99+" above 99.
ORVEX_APP_EXPORT QString sidebarBadgeText(qint64 count);

// One sidebar row: icon, label and shortcut label, filled while its page is selected.
class ORVEX_APP_EXPORT SidebarItem : public QAbstractButton {
    Q_OBJECT
public:
    explicit SidebarItem(const AppPageInfo &info, QWidget *parent = nullptr);
    AppPage page() const { return _page; }
    void setSelected(bool selected);
    void setBadge(qint64 count);
    const QString &badge() const { return _badge; }
    // The page's key as the row shows it; empty when it has none.
    const QString &shortcutLabel() const { return _shortcut; }
    QSize sizeHint() const override { return {184, 26}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppPage _page;
    char32_t _icon;
    QString _shortcut;
    QString _badge;
    bool _selected = false;
};

// The fixed left column: brand, the page groups (gated items hidden, OrvexWire with its unread
// count), Settings, the display-mode row, the backend host when it is not production, and the
// account row with sign-out.
class ORVEX_APP_EXPORT ShellSidebar : public QWidget {
    Q_OBJECT
public:
    explicit ShellSidebar(OrvexApi &api, QWidget *parent = nullptr);

    // Puts the display-mode switch over `display` under Settings.
    void showDisplayRow(DisplayController &display);

    // Shows the items the gates allow and marks `selected`.
    void refresh(const PageGates &gates, AppPage selected, bool signingOut);

Q_SIGNALS:
    void pageChosen(orvex::AppPage page);
    void signOutRequested();
    // The account row was clicked while signed in.
    void preferencesRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    OrvexApi &_api;
    QList<SidebarItem *> _items;
    QWidget *_adminHeading;
    QWidget *_displayRow = nullptr;
    QWidget *_account;
    QWidget *_avatar = nullptr;
    // The picture address and signed-in state the avatar shows, to rebuild it only on change.
    QString _avatarKey;
    StyledText *_accountName;
    StyledText *_accountHint;
    KitIconButton *_signOut;
};

} // namespace orvex
