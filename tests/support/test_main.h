#pragma once

#include <QApplication>
#include <QTest>

#include <map>
#include <string>

namespace orvex::test {

// Prepares a test process: the test binding, a fixed time zone and a private data folder.
void prepareTestProcess();

using TestRun = int (*)(int argc, char *argv[]);

// Adds the test of `sourceFile` (named after it, tst_<unit>) to its executable. Tests are
// compiled in batches, one executable each; the executable's first argument names the test to
// run, and without one it runs them all.
bool registerTest(const char *sourceFile, TestRun run);

// The registered tests by name.
std::map<std::string, TestRun> &registeredTests();

// Asks that the process end without the libraries' own teardown once the test has run and the
// application is gone; the leak check still runs. Tests of the sound server ask it: Qt
// Multimedia stops its connection to the server from a library finalizer while the connection's
// thread may still be dispatching, which now and then aborts the process after every test has
// passed.
void endWithoutLibraryTeardown();
// Ends the process with `status` when that was asked; returns otherwise.
void finishProcess(int status);

// A file of the source tree, and a file under the tests' build folder (where galleries and
// other pictures for the eye go), by their paths from there. The folders are known to the
// support library alone: as definitions on every test they made each clone in another folder
// miss the compiler cache.
QString sourcePath(const QString &relative);
QString outputPath(const QString &relative);

} // namespace orvex::test

// Registers a test class with its executable, whose main (test_main.cpp) makes the application.
#define ORVEX_TEST_MAIN(TestObject)                                                                \
    [[maybe_unused]] static const bool orvexRegistered##TestObject                                 \
        = orvex::test::registerTest(__FILE__, [](int argc, char *argv[]) {                         \
              TestObject test;                                                                     \
              return QTest::qExec(&test, argc, argv);                                              \
          });
