#include "engine/engine.h"

#include "engine/entry_points.h"

#include <QVBoxLayout>

namespace orvex::engine {

namespace {
bool g_testBinding = false;
}

Engine::Engine(QString name, QObject *parent)
    : QObject(parent),
      _name(std::move(name)),
      _messenger(std::make_unique<BinaryMessenger>()),
      _view(new QWidget)
{
    _view->setObjectName(QStringLiteral("engine-view"));
    auto *layout = new QVBoxLayout(_view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

Engine::~Engine()
{
    // The program's widgets and objects go first, while the messenger they talk through lives.
    delete _view.data();
    while (!children().isEmpty())
        delete children().constFirst();
}

void Engine::setLaunchSurface(const QColor &colour)
{
    QPalette surface = _view->palette();
    surface.setColor(QPalette::Window, colour);
    _view->setPalette(surface);
    _view->setAutoFillBackground(!_root);
}

void Engine::setRootWidget(QWidget *root)
{
    if (!_view || root == _root)
        return;
    delete _root.data();
    _root = root;
    if (root) {
        // Nothing of the launch surface shows through the program's own.
        _view->setAutoFillBackground(false);
        _view->layout()->addWidget(root);
        // Now, not at the layout's next turn: a root that waits for its first frame before it
        // builds more must find itself on screen when it looks on the next turn.
        root->show();
    }
}

bool Engine::run(const QString &entryPointName)
{
    const EntryPoint entry = EntryPoints::find(entryPointName);
    if (!entry)
        return false;
    entry(*this);
    return true;
}

bool Engine::isTestBinding()
{
    return g_testBinding;
}

void Engine::setTestBinding(bool enabled)
{
    g_testBinding = enabled;
}

} // namespace orvex::engine

#include "moc_engine.cpp"
