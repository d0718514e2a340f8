// How long the host takes to open the UI program. Every iteration starts a fresh process (this
// program again) that opens the libraries libApp.so needs, then times one more dlopen, as the
// engine opens it (lazy binding, symbols global): libApp.so itself, or, for the baseline, a small
// Qt library of the same build (Qt Test) that needs only QtCore. The figure is the program's own
// mapping, symbol binding and static set-up. (Within one process the library cannot be opened
// twice: its unique symbols keep it loaded.)
// Another build's libApp.so can be measured with ORVEX_BENCH_APP_LIBRARY=<path>.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <link.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char **environ;

namespace {

const char *const kLoadFlag = "--timed-load";
const char *const kBaselineLibrary = "libQt6Test.so.6";

const std::string &appLibrary()
{
    static const std::string path = [] {
        const char *chosen = std::getenv("ORVEX_BENCH_APP_LIBRARY");
        return std::string(chosen && *chosen ? chosen : ORVEX_APP_LIBRARY);
    }();
    return path;
}

// The libraries that opening libApp.so brings along, in load order; found once, in this process.
const std::vector<std::string> &dependencies()
{
    static const std::vector<std::string> paths = [] {
        void *handle = dlopen(appLibrary().c_str(), RTLD_LAZY | RTLD_GLOBAL);
        if (!handle)
            throw std::runtime_error(dlerror());
        link_map *own = nullptr;
        dlinfo(handle, RTLD_DI_LINKMAP, &own);
        std::vector<std::string> found;
        for (const link_map *other = own->l_next; other; other = other->l_next) {
            if (other->l_name && *other->l_name)
                found.emplace_back(other->l_name);
        }
        return found;
    }();
    return paths;
}

// Runs this program to open the dependencies and then `target`; the seconds the target's
// dlopen took, nothing when the process failed.
std::optional<double> timedLoadInFreshProcess(const std::string &target)
{
    std::vector<char *> arguments {const_cast<char *>("bench_library_load"),
        const_cast<char *>(kLoadFlag), const_cast<char *>(target.c_str())};
    for (const std::string &library : dependencies())
        arguments.push_back(const_cast<char *>(library.c_str()));
    arguments.push_back(nullptr);

    int channel[2];
    if (pipe(channel) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, channel[0]);
    pid_t child = 0;
    const bool started
        = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, arguments.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(channel[1]);
    char text[64] = {};
    const ssize_t length = started ? read(channel[0], text, sizeof text - 1) : -1;
    close(channel[0]);
    int status = 0;
    if (!started || waitpid(child, &status, 0) != child || !WIFEXITED(status)
        || WEXITSTATUS(status) != 0 || length <= 0)
        return std::nullopt;
    return std::strtod(text, nullptr);
}

void load(benchmark::State &state, bool app)
{
    const std::string target = app ? appLibrary() : kBaselineLibrary;
    for (auto _ : state) {
        const std::optional<double> seconds = timedLoadInFreshProcess(target);
        if (!seconds) {
            state.SkipWithError("the loading process failed");
            return;
        }
        state.SetIterationTime(*seconds);
    }
}

BENCHMARK_CAPTURE(load, baselineQtTest, false)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(40);
BENCHMARK_CAPTURE(load, app, true)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(40);

// The child: opens the dependencies, then times the dlopen of the target and prints seconds.
int timedLoad(int argc, char **argv)
{
    for (int i = 3; i < argc; ++i) {
        if (!dlopen(argv[i], RTLD_LAZY | RTLD_GLOBAL))
            return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    if (!dlopen(argv[2], RTLD_LAZY | RTLD_GLOBAL)) {
        std::fputs(dlerror(), stderr);
        return 1;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.9f\n", took.count());
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && std::strcmp(argv[1], kLoadFlag) == 0)
        _exit(timedLoad(argc, argv));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
