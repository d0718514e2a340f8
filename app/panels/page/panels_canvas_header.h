#pragma once

#include "app/app_export.h"
#include "app/panels/page/panels_list.h"

#include <QWidget>

#include <optional>

class QMenu;

namespace orvex {

struct PanelsCanvasHeaderInputs {
    PanelTabRef tab;
    QList<PanelGroup> groups;
    QDateTime now;
    // Below the width for the list: the switcher and the panel menu sit here.
    bool narrow = false;
    std::optional<QString> refreshError;
    std::function<void(const PanelTabRef &)> select;
    std::function<void(const PanelTabRef &, PanelListAction)> perform;
    std::function<void()> createPanel;
    std::function<void()> addAnalysis;
    // Memo export stays disabled without it.
    std::function<void()> exportMemo;
    // The right rail's toggle, when the page has a rail.
    std::function<QWidget *()> railToggle;
};

// The shown panel's title and kind, with its actions.
class ORVEX_APP_EXPORT PanelsCanvasHeader : public QWidget {
    Q_OBJECT
public:
    explicit PanelsCanvasHeader(PanelsCanvasHeaderInputs inputs, QWidget *parent = nullptr);

    // The switcher's menu as it would open now.
    QMenu *switcherMenu();

private:
    PanelsCanvasHeaderInputs _inputs;
};

} // namespace orvex
