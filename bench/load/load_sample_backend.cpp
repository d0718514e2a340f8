// Puts the sample backend under load on loopback and prints what it sustained: requests per
// second, median and 99th-percentile latency and its resident memory before and after, each
// beside a baseline server that answers at once. Then bad input: large refused bodies and
// half-open connections. Bounded by a number of requests and of seconds.
#include "bench/load/backend_process.h"
#include "bench/load/floor_server.h"
#include "bench/load/hostile_clients.h"
#include "bench/load/http_exchange.h"
#include "bench/load/load_run.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <sys/resource.h>

#include <cstdio>

using namespace orvex::load;
using namespace std::chrono_literals;

namespace {

// The cookie is kept as a bare "name=value" pair, so it can follow "Cookie: " in a request
// unchanged.
struct Session {
    QByteArray cookie;
    QByteArray csrfToken;
};

// Makes two separate exchanges, one for the cookie and one for the token. Gives none when either
// exchange brings no answer, the first sets no cookie or the second has no token; the status codes
// are not looked at.
std::optional<Session> signIn(quint16 port)
{
    const auto login = exchange(port, request("GET", "/auth/dev-login?next=/api/v1/auth/me"));
    const auto csrf = exchange(port, request("GET", "/api/v1/csrf"));
    if (!login || !csrf)
        return std::nullopt;
    // Drops the attributes: "a=b; Path=/" becomes "a=b". A missing header still splits into one
    // empty element, so first() has something to return and the check below catches it.
    const QByteArray cookie = login->header("set-cookie").split(';').first();
    const qsizetype at = csrf->body.indexOf("\"token\":\"");
    if (cookie.isEmpty() || at < 0)
        return std::nullopt;
    // 9 is the length of "token":" with its quotes and colon, so the slice starts at the token's
    // first character and ends before the closing quote. The search matches only JSON written
    // without a space after the colon.
    const QByteArray token = csrf->body.sliced(at + 9).split('"').first();
    return Session {cookie, token};
}

// What the application asks most, plus refused and unknown requests, in a fixed order.
QList<QByteArray> routeMix(const Session &session)
{
    const QList<QByteArray> signedIn {"Cookie: " + session.cookie};
    // The two POSTs below differ only in these headers: one carries the cookie alone, the other
    // the CSRF token too.
    const QList<QByteArray> writing {
        "Cookie: " + session.cookie, "X-CSRFToken: " + session.csrfToken};
    QList<QByteArray> mix;
    // Thirteen requests for each of five symbols make a mix of 65. The first one needs no cookie
    // and also serves as the probe during the bad input, so keep a plain request in front.
    for (const char *symbol : {"ALPN", "BLUF", "KSTL", "ORCD", "TNDR"}) {
        const QByteArray stock = QByteArray("/api/v1/stocks/") + symbol;
        const QByteArray sections = QByteArray("/api/v1/stock/") + symbol;
        mix << request("GET", "/api/v1/market/status")
            << request("GET", "/api/v1/auth/me", signedIn)
            << request("GET", stock + "/quote", signedIn)
            << request("GET", sections + "/sections/overview", signedIn)
            << request("GET", sections + "/sections/peers", signedIn)
            << request("GET", "/api/v1/favorites", signedIn)
            << request("GET", "/api/v1/search?q=" + QByteArray(symbol).first(2), signedIn)
            << request("GET", "/api/v1/movers", signedIn)
            << request("GET", "/api/v1/home/market-news", signedIn)
            << request("POST", "/api/v1/client-events", signedIn, R"({"events":[]})")
            << request("POST", "/api/v1/client-events", writing, R"({"events":[]})")
            << request("GET", "/api/v1/no-such-route", signedIn)
            << request("GET", "/api/v1/csrf", signedIn);
    }
    return mix;
}

// Each connection takes a descriptor, and the half-open part alone opens up to 1000. Raising the
// soft limit to the hard one needs no privilege. When either call fails, the run goes on with the
// limit it had.
void raiseDescriptorLimit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Gives text such as "3×none, 950×200, 50×404". The map is ordered by status, so 0, printed as
// "none", comes first.
QString statusList(const std::map<int, qint64> &statuses)
{
    QStringList parts;
    for (const auto &[status, count] : statuses)
        parts << QStringLiteral("%1×%2").arg(count).arg(
            status == 0 ? QStringLiteral("none") : QString::number(status));
    return parts.join(QStringLiteral(", "));
}

void printRun(const char *name, const LoadResult &result)
{
    std::printf("%-8s %8lld answers in %6.2f s: %8.0f requests/s, p50 %6.2f ms, p99 %6.2f ms, "
                "max %7.2f ms, lost %lld\n",
        name, result.answered, result.seconds, result.perSecond(), result.percentileMs(0.5),
        result.percentileMs(0.99), result.percentileMs(1.0), result.failures);
}

// Large bodies to a route that refuses them, at and over the body limit, then half-open
// connections: what the backend answers and what it keeps.
void runBadInput(const BackendProcess &backend, const QByteArray &probe)
{
    // 1 << 20 is 1 MiB and 2 << 20 is 2 MiB; the shift by 20 in the output turns them back into 1
    // and 2.
    for (const int size : {1 << 20, 2 << 20}) {
        // Read anew for each size, so the printed change belongs to that batch alone.
        const qint64 beforeKiB = backend.residentKiB();
        const std::map<int, qint64> bodies
            = sendLargeBodies(backend.port(), "POST", "/api/v1/client-events", 300, size);
        std::printf("bodies   300 POSTs of %d MiB: %s; RSS %+.1f MiB\n", size >> 20,
            qPrintable(statusList(bodies)), (backend.residentKiB() - beforeKiB) / 1024.0);
    }
    const HalfOpenReport halfOpen = holdHalfOpen(backend.port(), probe, 1000, 20s);
    std::printf("halfopen %d connections sent half a request: %d refused at once; a plain request "
                "meanwhile answered %d in %.1f ms; %d still held after %.1f s\n",
        halfOpen.opened, halfOpen.refusedAtOnce, halfOpen.probeStatus, halfOpen.probeMs,
        halfOpen.stillHeld, halfOpen.heldSeconds);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Line buffering shows each finished line at once, even when the output goes to a pipe or a
    // file during a long run.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Load run against the sample backend on loopback."));
    parser.addHelpOption();
    const QCommandLineOption clientsOption(QStringLiteral("clients"),
        QStringLiteral("Concurrent clients."), QStringLiteral("n"), QStringLiteral("50"));
    const QCommandLineOption requestsOption(QStringLiteral("requests"),
        QStringLiteral("Requests of the measured run."), QStringLiteral("n"),
        QStringLiteral("100000"));
    const QCommandLineOption warmupOption(QStringLiteral("warmup"),
        QStringLiteral("Requests before the first memory reading."), QStringLiteral("n"),
        QStringLiteral("10000"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
        QStringLiteral("Longest time of each run."), QStringLiteral("s"), QStringLiteral("60"));
    const QCommandLineOption badInputOption(QStringLiteral("skip-bad-input"),
        QStringLiteral("Skip the large bodies and half-open connections."));
    const QCommandLineOption backendOption(QStringLiteral("backend"),
        QStringLiteral("The backend executable."), QStringLiteral("path"),
        QDir(QCoreApplication::applicationDirPath())
            .filePath(QStringLiteral("orvextolvin-sample-backend")));
    parser.addOptions({clientsOption, requestsOption, warmupOption, secondsOption, badInputOption,
        backendOption});
    parser.process(app);
    // Text that is not a number converts to 0, which these bounds raise to 1. Only the warm-up may
    // stay at 0.
    const int clients = std::max(1, parser.value(clientsOption).toInt());
    const qint64 requests = std::max(1LL, parser.value(requestsOption).toLongLong());
    const qint64 warmup = std::max(0LL, parser.value(warmupOption).toLongLong());
    const auto limit = std::chrono::seconds(std::max(1, parser.value(secondsOption).toInt()));
    // Comes before the backend is started, because a child process inherits the limits in force at
    // that moment.
    raiseDescriptorLimit();

    BackendProcess backend(parser.value(backendOption));
    if (const QString error = backend.start(); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const qint64 startKiB = backend.residentKiB();
    const std::optional<Session> session = signIn(backend.port());
    if (!session) {
        std::fprintf(stderr, "cannot sign in to the backend\n");
        return 1;
    }
    const QList<QByteArray> mix = routeMix(*session);

    std::printf("%d clients, %lld requests (at most %lld s), mix of %lld requests\n", clients,
        requests, qint64(limit.count()), qint64(mix.size()));
    LoadResult floor;
    {
        // The block ends the baseline server before the backend is loaded, while its result lives
        // on for the ratios. Both get the same mix, clients, total and time limit, or the ratios
        // would mean nothing.
        FloorServer floorServer;
        floor = runLoad(floorServer.port(), mix, clients, requests, limit);
    }
    printRun("baseline", floor);

    // The warm-up's result is dropped, so its latencies stay out of the figures, and memory taken
    // during it counts towards the reading before the run.
    runLoad(backend.port(), mix, clients, warmup, limit);
    const qint64 beforeKiB = backend.residentKiB();
    const LoadResult measured = runLoad(backend.port(), mix, clients, requests, limit);
    // Must be read before the bad input, whose large bodies would otherwise count as growth of the
    // measured run.
    const qint64 afterKiB = backend.residentKiB();
    printRun("backend", measured);
    std::printf("         answers: %s\n", qPrintable(statusList(measured.statuses)));
    // The tiny lower bounds keep the division defined when the baseline has no answers.
    std::printf("ratio    p99 %.1f× the baseline's, requests/s %.2f× the baseline's\n",
        measured.percentileMs(0.99) / std::max(floor.percentileMs(0.99), 1e-6),
        measured.perSecond() / std::max(floor.perSecond(), 1e-6));
    // From 40960 KiB to 43008 KiB is 2048 / 40960, so +5.0 %. The bound of 1 covers a first
    // reading of 0.
    const double growth
        = 100.0 * double(afterKiB - beforeKiB) / double(std::max<qint64>(beforeKiB, 1));
    std::printf(
        "memory   RSS %.1f MiB at start, %.1f MiB after %lld warm-up requests, %.1f MiB after "
        "the run (%+.1f %%)\n",
        startKiB / 1024.0, beforeKiB / 1024.0, warmup, afterKiB / 1024.0, growth);
    // The growth is taken without its sign, so shrinking by more than 10 % also prints "NOT met".
    std::printf("targets  p99 under 50 ms: %s; RSS within 10 %%: %s\n",
        measured.percentileMs(0.99) < 50 ? "met" : "NOT met",
        std::abs(growth) <= 10 ? "met" : "NOT met");

    if (!parser.isSet(badInputOption))
        runBadInput(backend, mix.first());
    // Only connections lost in the measured run give 2; missed targets, the baseline, the warm-up
    // and the bad input leave the exit code alone. A failed start or sign-in has already returned
    // 1.
    return measured.failures == 0 ? 0 : 2;
}
