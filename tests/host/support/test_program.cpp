/*
 * Gives the host a small UI program whose behaviour a test sets through hooks. Each entry point
 * shows a label and then runs its hook from one shared program object, while an AppChannel speaks
 * for the UI side of a channel. Hooks are read when an engine starts, so they must be set after
 * install() and before that start.
 */
#include "tests/host/support/test_program.h"

#include "engine/entry_points.h"
#include "tests/support/await.h"

#include <QLabel>

namespace orvex::test {

namespace {

TestProgram g_program;

void showLabel(engine::Engine &engine)
{
    auto *label = new QLabel(engine.name().isEmpty() ? QStringLiteral("main") : engine.name());
    label->setObjectName(QStringLiteral("test-root"));
    label->setAlignment(Qt::AlignCenter);
    engine.setRootWidget(label);
}

void runHook(const TestProgram::Hook &hook, engine::Engine &engine)
{
    // The label comes first, so a hook finds a root widget in place and may replace it.
    showLabel(engine);
    if (hook)
        hook(engine);
}

void mainEntryPoint(engine::Engine &engine)
{
    runHook(g_program.main, engine);
}
void detailEntryPoint(engine::Engine &engine)
{
    runHook(g_program.detailWindowMain, engine);
}
void miniEntryPoint(engine::Engine &engine)
{
    runHook(g_program.miniFavoritesMain, engine);
}

const engine::EntryPointEntry kAll[] = {{"main", &mainEntryPoint},
    {"detailWindowMain", &detailEntryPoint}, {"miniFavoritesMain", &miniEntryPoint}};
const engine::EntryPointTable kWithExtraWindows {kAll, std::size(kAll)};
// Takes only the first entry of kAll, so "main" must stay at the front.
const engine::EntryPointTable kMainOnly {kAll, 1};

} // namespace

TestProgram &TestProgram::install(bool withExtraWindows)
{
    // Clears the hooks of an earlier test; references from earlier calls still point to this same
    // object.
    g_program = TestProgram();
    engine::EntryPoints::install(withExtraWindows ? &kWithExtraWindows : &kMainOnly);
    return g_program;
}

TestProgram &TestProgram::current()
{
    return g_program;
}

AppChannel::AppChannel(engine::Engine &engine, const QString &name)
    : _channel(std::make_unique<engine::MethodChannel>(
        engine.messenger(), engine::BinaryMessenger::Side::App, name))
{
    // The handler keeps the address of this object, so an AppChannel must not be moved.
    _channel->setMethodCallHandler([this](engine::MethodCall call) -> QCoro::Task<QVariant> {
        // Noted before the lookup, so calls without a set answer are recorded as well.
        calls << call;
        const auto found = _answers.find(call.method);
        co_return found == _answers.end() ? QVariant() : found->second(call.arguments);
    });
}

engine::MethodResult AppChannel::call(const QString &method, const QVariant &arguments)
{
    return await(_channel->invoke(method, arguments));
}

QStringList AppChannel::methods() const
{
    QStringList names;
    for (const engine::MethodCall &call : calls)
        names << call.method;
    return names;
}

} // namespace orvex::test
