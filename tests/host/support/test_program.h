#pragma once

#include "engine/engine.h"
#include "engine/method_channel.h"

#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>

namespace orvex::test {

// The UI program the host tests run in place of libApp's: each entry point shows a label naming
// its engine and lets the test hook in. The extra windows' entry points can be left out, to see
// the host cope with an engine that does not start.
struct TestProgram {
    using Hook = std::function<void(engine::Engine &engine)>;
    Hook main;
    Hook detailWindowMain;
    Hook miniFavoritesMain;

    // Installs a fresh program and returns it.
    static TestProgram &install(bool withExtraWindows = true);
    static TestProgram &current();
};

// The UI program's side of one channel of an engine: records every call the host makes and
// answers each method as the test says (null by default).
class AppChannel {
public:
    AppChannel(engine::Engine &engine, const QString &name);

    using Answer = std::function<QVariant(const QVariant &arguments)>;
    void answer(const QString &method, Answer answer) { _answers[method] = std::move(answer); }

    // Calls "method" on the host and waits for its answer.
    engine::MethodResult call(const QString &method, const QVariant &arguments = {});

    QStringList methods() const;
    QList<engine::MethodCall> calls;

private:
    std::unique_ptr<engine::MethodChannel> _channel;
    std::map<QString, Answer> _answers;
};

} // namespace orvex::test
