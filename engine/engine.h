#pragma once

#include "engine/binary_messenger.h"
#include "engine/engine_export.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace orvex::engine {

// One UI engine per window: a root view that the host places in its window, a messenger for
// the channels between host and UI program, and an optional name for extra windows.
// Objects an entry point creates are parented to the engine or to its view and die with it.
class ORVEX_ENGINE_EXPORT Engine : public QObject {
    Q_OBJECT
public:
    explicit Engine(QString name = {}, QObject *parent = nullptr);
    ~Engine() override;

    const QString &name() const { return _name; }
    QWidget *view() const { return _view; }
    BinaryMessenger &messenger() const { return *_messenger; }

    // Fills the view with `colour` until the program sets a root widget.
    void setLaunchSurface(const QColor &colour);

    // Makes `root` the one child filling the view, replacing (and deleting) the previous one.
    void setRootWidget(QWidget *root);
    QWidget *rootWidget() const { return _root; }

    // Runs the named entry point of the loaded UI program with this engine. Returns false when
    // the program has no entry point of that name.
    bool run(const QString &entryPointName);

    // True in test processes; features that poll on timers read it.
    static bool isTestBinding();
    static void setTestBinding(bool enabled);

private:
    QString _name;
    std::unique_ptr<BinaryMessenger> _messenger;
    QPointer<QWidget> _view;
    QPointer<QWidget> _root;
};

} // namespace orvex::engine
