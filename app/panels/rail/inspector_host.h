#pragma once

#include "app/app_export.h"
#include "app/panels/rail/inspector_controller.h"

#include <QAbstractButton>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace orvex {

// Where the page and the rail go in a host `width` wide.
struct InspectorPlacement {
    bool railShown = false;
    int railWidth = 0;
    // The page's right inset: the rail pushes the page aside only in a wide window.
    int pageInset = 0;
    bool pageHidden = false;
    bool floating = false;
    bool operator==(const InspectorPlacement &) const = default;
};

inline constexpr int kInspectorWideWidth = 1180;

ORVEX_APP_EXPORT InspectorPlacement inspectorPlacement(
    int width, bool enabled, bool open, bool expanded, double railWidth);

using InspectorBodies = QMap<InspectorTab, std::function<QWidget *()>>;

// The rail: its tabs, the expand and close buttons, the body of the chosen tab and, beside the
// page, a grip on its left edge that resizes it.
class ORVEX_APP_EXPORT InspectorPanel : public QWidget {
    Q_OBJECT
public:
    InspectorPanel(
        InspectorController &controller, InspectorBodies bodies, QWidget *parent = nullptr);

    void setFloating(bool floating);
    bool floating() const { return _floating; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void rebuildHeader();

    QPointer<InspectorController> _controller;
    InspectorBodies _bodies;
    QWidget *_header;
    QWidget *_body = nullptr;
    std::optional<InspectorTab> _bodyTab;
    QWidget *_handle;
    bool _floating = false;
};

// Lays the page out and, while the rail is open, the rail on top along its right edge.
class ORVEX_APP_EXPORT InspectorHost : public QWidget {
    Q_OBJECT
public:
    InspectorHost(InspectorController &controller, QWidget *page, InspectorBodies bodies,
        QWidget *parent = nullptr);

    void setEnabledRail(bool enabled);
    InspectorPanel *panel() const { return _panel; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QPointer<InspectorController> _controller;
    QWidget *_page;
    InspectorPanel *_panel;
    bool _enabled = true;
};

// The toolbar button that opens and closes the rail.
class ORVEX_APP_EXPORT InspectorToggleButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit InspectorToggleButton(InspectorController &controller, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<InspectorController> _controller;
};

} // namespace orvex
