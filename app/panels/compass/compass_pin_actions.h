#pragma once

#include "app/app_export.h"

#include <QPointer>
#include <QWidget>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QMenu;

namespace orvex {

class KitButton;
class PanelsWorkspaceController;
class StyledText;

inline const QString kCompassPinNewPanel = QStringLiteral("new");
inline const QString kCompassPinRefused
    = QStringLiteral("This evidence asks for a panel change that pins cannot make.");

// The operation an evidence item pins: a copy of its "pin"."operation" object when that has a
// text "op"; none otherwise.
ORVEX_APP_EXPORT std::optional<boost::json::object> compassPinOperation(
    const boost::json::object &item);
// Pins only add to a panel: new tables, stock charts, screens and analyses, companies and
// stock sections. A deletion, archive, rename, update or alert is never taken from an answer.
ORVEX_APP_EXPORT bool isPinnableOperation(const QString &op);

// "Pin to panel" beside an evidence chip: sends its operation to the active panel, another
// panel or a new one as one panels command, and offers Undo while that command is the last.
class ORVEX_APP_EXPORT CompassPinActions : public QWidget {
    Q_OBJECT
public:
    CompassPinActions(boost::json::object item, PanelsWorkspaceController &workspace,
        std::function<bool()> stillCurrent, QWidget *parent = nullptr);
    ~CompassPinActions() override;

    const QString &message() const { return _message; }
    bool busy() const { return _busy; }
    // The targets the menu offers: (label, panel id or "new").
    QList<std::pair<QString, QString>> targets() const;
    // Pins to a panel id or to "new".
    void pin(const QString &target);
    void undo();
    // Loads the panels when there are none yet, then opens the target menu.
    void openTargets();

private:
    bool unavailable() const;
    bool isCurrent() const;
    QCoro::Task<> runPin(QString target);
    QCoro::Task<> runUndo();
    QCoro::Task<> loadThenOpen();
    void setMessage(const QString &message);
    void refresh();

    std::optional<boost::json::object> _operation;
    QPointer<PanelsWorkspaceController> _workspace;
    std::function<bool()> _stillCurrent;
    bool _busy = false;
    QString _message;
    std::optional<QString> _lastPin;
    KitButton *_button;
    StyledText *_messageText;
    StyledText *_dot;
    KitButton *_undo;
};

} // namespace orvex
