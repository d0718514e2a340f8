/*
 * Collects test functions by source file name in one shared map and holds the process-wide steps
 * before and after they run. Registration happens while static objects are built; finishProcess
 * comes last, and a flag set during the run decides whether it returns.
 */
#include "tests/support/test_main.h"

#include "engine/engine.h"
#include "tests/support/sanitizer.h"

#include <QFileInfo>
#include <QStandardPaths>

#if defined(ORVEX_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdio>
#include <cstdlib>

namespace orvex::test {

std::map<std::string, TestRun> &registeredTests()
{
    // Built on first call, so a registration from another source file's static initialiser finds
    // it ready whatever the initialisation order.
    static std::map<std::string, TestRun> tests;
    return tests;
}

void prepareTestProcess()
{
    engine::Engine::setTestBinding(true);
    // Tests never touch the user's own data folders.
    QStandardPaths::setTestModeEnabled(true);
    qputenv("TZ", "America/New_York");
}

namespace {

bool skipLibraryTeardown = false;

} // namespace

void endWithoutLibraryTeardown()
{
    skipLibraryTeardown = true;
}

void finishProcess(int status)
{
    if (!skipLibraryTeardown)
        return;
    // _Exit flushes no streams and runs no exit handlers, so the flush and the leak check come
    // first.
    std::fflush(nullptr);
#if defined(ORVEX_ADDRESS_SANITIZER)
    __lsan_do_leak_check();
#endif
    std::_Exit(status);
}

QString sourcePath(const QString &relative)
{
    return QStringLiteral(ORVEX_SOURCE_DIR "/") + relative;
}

QString outputPath(const QString &relative)
{
    return QStringLiteral(ORVEX_TEST_OUTPUT_DIR "/") + relative;
}

bool registerTest(const char *sourceFile, TestRun run)
{
    // The key for tests/ui/tst_compact_table.cpp is "tst_compact_table"; emplace keeps the first
    // entry if a name comes twice.
    registeredTests().emplace(
        QFileInfo(QString::fromUtf8(sourceFile)).completeBaseName().toStdString(), run);
    return true;
}

} // namespace orvex::test
