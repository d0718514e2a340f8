#pragma once

#include "app/shared/ui_preferences.h"
#include "app/shell/preferences_update_settings.h"
#include "app/update/update_controller.h"
#include "tests/support/await.h"
#include "tests/update/fake_update_engine.h"

#include <QTemporaryDir>

namespace orvex::test {

inline UpdateCandidate offer(qint64 build, bool required = false, QString notes = "Notes")
{
    return {"0.2." + QString::number(build), build, notes, required, UpdateChannel::stable};
}

// A release build 4466 on the stable channel, its controller over a fake engine and a manual
// clock, with the first check's jitter fixed.
struct UpdateFixture {
    explicit UpdateFixture(
        QString buildNumber = "4466", QString channel = "stable", int jitterMs = 0)
        : preferences(dir.filePath("ui_preferences.json")),
          settings(preferences),
          controller(engine, settings, BuildInfo {"0.1.1", buildNumber, "abc", "", channel}, clock,
              [jitterMs] { return jitterMs; })
    {
    }
    void run(QCoro::Task<> task) { test::await(std::move(task)); }
    // Starts a check by hand and forgets the commands so far.
    void checking()
    {
        run(controller.checkNow());
        engine.take();
    }
    // Whether the next automatic check is due after exactly `delay`.
    bool nextCheckAfter(Millis delay)
    {
        engine.take();
        clock.advance(delay - Millis(1));
        if (engine.calls.contains("check"))
            return false;
        clock.advance(Millis(1));
        return engine.take().contains("check");
    }
    // The controller with `candidate` staged, ready to install.
    void staged(const UpdateCandidate &candidate)
    {
        run(controller.start());
        checking();
        engine.send(UpdateReady {candidate});
        engine.take();
    }

    QTemporaryDir dir;
    ManualClock clock;
    UiPreferences preferences;
    PreferencesUpdateSettings settings;
    FakeUpdateEngine engine;
    UpdateController controller;
};

} // namespace orvex::test
