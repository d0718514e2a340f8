// The benchmarks' main. The application lives on main's stack so that it is gone before Qt's own
// statics at exit: a static one outlived them and the program crashed while quitting.
#include <benchmark/benchmark.h>

#ifdef ORVEX_BENCH_WIDGETS
#include "app/ui/kit_style.h"

#include <QApplication>
using Application = QApplication;
#else
#include <QCoreApplication>
using Application = QCoreApplication;
#endif

int main(int argc, char *argv[])
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Without a display, windows draw off screen; OpenGL needs an X server.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application application(argc, argv);
#ifdef ORVEX_BENCH_WIDGETS
    // Widgets paint as in the application.
    orvex::installKitStyle();
#endif
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
