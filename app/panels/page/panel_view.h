#pragma once

#include "app/app_export.h"
#include "app/panels/page/panel_view_layout.h"
#include "app/panels/panel_state.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <boost/json.hpp>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace orvex {

class ModalOverlay;
class PanelRowWidget;
class PanelViewTime;
class PanelWidgetFrame;
class PanelsVisibility;
struct PanelCanvasOnScreen;
struct PanelsScope;

// Asks the canvas to bring one widget into view; each new request has a higher serial.
struct PanelFocusRequest {
    quint64 serial = 0;
    QString tabId;
    QString widgetId;
};

struct PanelViewInputs {
    PanelTabRef tab;
    bool busy = false;
    std::optional<QString> focusedWidgetId;
    // What the bodies load through; without it every body is a placeholder.
    const PanelsScope *scope = nullptr;
    // Operations for this tab, handed to the owner that sends them.
    std::function<void(boost::json::array)> runOperations;
    std::function<void()> addAnalysis;
    std::function<void(std::optional<QString>)> setFocusMode;
    // A widget the user looked at, by its type; without it no view time is sampled.
    std::function<void(const QString &type, qint64 visibleMs)> widgetViewed;
};

// The canvas of one panel: its widgets in the layout's rows, or one widget alone in focus mode.
// It changes nothing itself: every move goes to the owner as operations.
class ORVEX_APP_EXPORT PanelView : public QWidget {
    Q_OBJECT
public:
    explicit PanelView(PanelViewInputs inputs, QWidget *parent = nullptr);
    ~PanelView() override;

    // Brings the canvas to `inputs`. While the rows keep their shape, a frame whose widget and
    // frame did not change stays as it is, with its body's state and focus; the others are
    // built anew.
    void update(PanelViewInputs inputs);

    // Scrolls the widget's frame into view once the rows are laid out; a request for another
    // tab, or for a widget in no row, is ignored, and in focus mode nothing scrolls.
    void focusOn(const PanelFocusRequest &request);

    // How far the rows are scrolled; a canvas built again for the same tab starts there.
    int scrollOffset() const;
    void scrollTo(int offset);

    const PanelTabRef &tab() const { return _inputs.tab; }

    // Whether this is the canvas the page shows: one kept aside stops its bodies' polls.
    void setCurrent(bool current);

    // The confirmation of a removal while it is open.
    ModalOverlay *pendingConfirmation() const { return _confirmation; }

private:
    // What a frame was built from: an equal one is kept.
    struct FrameShape {
        panel_json::ObjectRef widget;
        QString title;
        QString label;
        bool fill = false;
        PanelMoveOptions moveOptions;
        bool sameWidget(const FrameShape &other) const;
        // The frame's place and size: a frame kept takes a new title and label.
        bool sameBox(const FrameShape &other) const;
    };
    struct BuiltFrame {
        PanelWidgetFrame *frame = nullptr;
        FrameShape shape;
    };

    void build();
    FrameShape frameShape(const PanelWidget &widget, const QList<LayoutRow> &rows, bool fill) const;
    QWidget *buildEmpty();
    QWidget *buildRows(const QList<LayoutRow> &rows);
    PanelWidgetFrame *buildFrame(
        const PanelWidget &widget, const QList<LayoutRow> &rows, bool fill);
    void runAction(
        const QString &title, const QString &label, boost::json::object operation, bool confirm);

    void followPage();
    std::optional<PanelCanvasOnScreen> onScreen() const;

    PanelViewInputs _inputs;
    // What the bodies load through: the page's, shown only while this canvas is current.
    QPointer<PanelsVisibility> _page;
    PanelsVisibility *_visibility = nullptr;
    std::unique_ptr<PanelsScope> _scope;
    bool _current = true;
    QVBoxLayout *_layout;
    QWidget *_content = nullptr;
    QScrollArea *_rows = nullptr;
    // The rows as laid out, and whether one widget is shown alone.
    QList<LayoutRow> _builtRows;
    std::optional<QString> _builtFocus;
    QList<PanelRowWidget *> _rowWidgets;
    std::optional<int> _pendingOffset;
    QHash<QString, BuiltFrame> _frames;
    ModalOverlay *_confirmation = nullptr;
    PanelViewTime *_viewTime = nullptr;
};

} // namespace orvex
