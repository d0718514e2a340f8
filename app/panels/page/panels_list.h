#pragma once

#include "app/app_export.h"
#include "app/panels/page/panels_page_view.h"

#include <QWidget>

#include <functional>

class QMenu;

namespace orvex {

enum class PanelListAction { rename, archive, restore, delete_ };

// The menu of a panel's actions; `perform` gets the chosen one.
ORVEX_APP_EXPORT QMenu *panelActionsMenu(
    const PanelTab &tab, std::function<void(PanelListAction)> perform, QWidget *parent);

struct PanelsListInputs {
    QList<PanelGroup> groups;
    QString shownTabId;
    QDateTime now;
    std::function<void(const PanelTabRef &)> select;
    std::function<void(const PanelTabRef &, PanelListAction)> perform;
    std::function<void()> createPanel;
};

// The account's panels by kind, newest first, with the New panel button above them.
class ORVEX_APP_EXPORT PanelsList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 252;

    explicit PanelsList(PanelsListInputs inputs, QWidget *parent = nullptr);

private:
    QWidget *buildItem(const PanelTabRef &tab);

    PanelsListInputs _inputs;
};

} // namespace orvex
