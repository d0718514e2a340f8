#include "tests/support/test_main.h"

#include "engine/engine.h"

#include <QStandardPaths>

namespace orvex::test {

void prepareTestProcess()
{
    engine::Engine::setTestBinding(true);
    // Tests never touch the user's own data folders.
    QStandardPaths::setTestModeEnabled(true);
    qputenv("TZ", "America/New_York");
}

} // namespace orvex::test
