#pragma once

#include <QApplication>
#include <QTest>

namespace orvex::test {

// Prepares a test process: the test binding, a fixed time zone and a private data folder.
void prepareTestProcess();

} // namespace orvex::test

// Like QTEST_MAIN, with the test process prepared first.
#define ORVEX_TEST_MAIN(TestObject)                                                                \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        orvex::test::prepareTestProcess();                                                         \
        QApplication app(argc, argv);                                                              \
        TestObject test;                                                                           \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
