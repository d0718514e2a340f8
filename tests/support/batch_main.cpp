/*
 * Runs many registered tests from one program: a first argument without a leading dash picks one
 * by name, otherwise all run in turn and the exit status counts the failed ones.
 */
#include "app/ui/kit_style.h"
#include "tests/support/test_main.h"

#include <cstdio>
#include <cstring>

// The first argument names the test; the rest are its own (QTest's options and functions).
int main(int argc, char *argv[])
{
    const auto &tests = orvex::test::registeredTests();
    if (argc > 1 && argv[1][0] != '-') {
        const auto test = tests.find(argv[1]);
        if (test == tests.end()) {
            std::fprintf(stderr, "%s holds no test named %s\n", argv[0], argv[1]);
            return 2;
        }
        // Moves argc - 1 pointers so that the closing null comes along: with argc 3, argv[2] and
        // argv[3] move down one place.
        std::memmove(&argv[1], &argv[2], sizeof(char *) * std::size_t(argc - 1));
        --argc;
        orvex::test::prepareTestProcess();
        int status = 0;
        {
            QApplication app(argc, argv);
            orvex::installKitStyle();
            status = test->second(argc, argv);
        }
        orvex::test::finishProcess(status);
        return status;
    }
    orvex::test::prepareTestProcess();
    int failures = 0;
    {
        QApplication app(argc, argv);
        orvex::installKitStyle();
        for (const auto &[name, run] : tests)
            failures += run(argc, argv) != 0;
    }
    orvex::test::finishProcess(failures);
    return failures;
}
