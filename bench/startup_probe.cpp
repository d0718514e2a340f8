#include "app/core/backend_origin.h"
#include "app/core/session_store.h"
#include "bench/bench_timing.h"
#include "engine/engine.h"
#include "host/session_keychain.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>

// Start-up probe: in one run, alternately starts the host (sample backend up, a session in the
// secret store) and a bare Qt Widgets window of the same size, and compares their time to first
// paint and their resident memory after 2 s idle. A second start of the host on a desktop that
// turns animations off, as this process's settings portal says, times the signed-in shell: the
// restored session's dashboard painted with its first answer, without the splash's flight. Run it
// on a private bus with a secret service and a display:
// scripts/headless-env --keyring --display <bin>/startup_probe
namespace {

// The desktop's settings portal on the private session bus, with animations on or off.
class SettingsPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    bool animationsEnabled = true;

    bool serve()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                   QDBusConnection::ExportAllSlots)
            && bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }

public slots:
    QDBusVariant Read(const QString &group, const QString &key)
    {
        if (group == QLatin1String("org.gnome.desktop.interface")
            && key == QLatin1String("enable-animations"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(animationsEnabled)));
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
            QStringLiteral("Requested setting not found"));
        return {};
    }
};

struct Sample {
    double firstPaintMs = 0;
    // The dashboard drawn with its first answer; the bare window has none.
    std::optional<double> dashboardMs;
    // After 2 s idle, when asked for.
    std::optional<double> residentMb;
};

// What to wait for besides the first paint.
struct Watch {
    bool dashboard = false;
    bool memory = false;
};

double residentMb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return 0;
}

void waitEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void end(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}

// Milliseconds on `clock` when `file` appeared; none when the process ended or 30 s passed first.
std::optional<double> waitForFile(
    QProcess &process, const QElapsedTimer &clock, const QString &file, const char *what)
{
    // The backend answers in this process while the program starts.
    while (!QFile::exists(file)) {
        if (clock.elapsed() > 30000 || process.state() == QProcess::NotRunning) {
            std::fprintf(stderr, "%s never painted %s\n", qPrintable(process.program()), what);
            return std::nullopt;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

// Starts `program`, times it to its first painted frame and to what `watch` asks for, and ends it.
std::optional<Sample> measure(const QString &program, Watch watch)
{
    QTemporaryDir dir;
    const QString ready = dir.filePath(QStringLiteral("ready"));
    const QString dashboard = dir.filePath(QStringLiteral("dashboard"));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ORVEXTOLVIN_READY_FILE"), ready);
    environment.insert(QStringLiteral("ORVEXTOLVIN_DASHBOARD_READY_FILE"), dashboard);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    Sample sample;
    const std::optional<double> painted = waitForFile(process, clock, ready, "its first frame");
    if (painted && watch.dashboard)
        sample.dashboardMs = waitForFile(process, clock, dashboard, "its dashboard");
    if (!painted || (watch.dashboard && !sample.dashboardMs)) {
        end(process);
        return std::nullopt;
    }
    sample.firstPaintMs = *painted;
    if (watch.memory) {
        waitEvents(2000);
        sample.residentMb = residentMb(process.processId());
    }
    end(process);
    return sample;
}

// Keeps a signed-in session of the sample backend in the secret store, as the host's session
// store would after a sign-in.
bool storeSession(orvex::sample::SampleBackend &backend)
{
    using orvex::sample::SampleAccounts;
    const QString cookie = SampleAccounts::of(backend).openSession(
        QString::fromLatin1(SampleAccounts::kOrdinaryUserId));
    const QString account = orvex::sessionAccountFor(QUrl(QStringLiteral(ORVEXTOLVIN_API)));
    const boost::json::object record {{"origin", account.toStdString()},
        {"cookies",
            boost::json::array {
                {{"name", SampleAccounts::kSessionCookie}, {"value", cookie.toStdString()}}}}};
    orvex::engine::Engine engine;
    orvex::host::SessionKeychain keychain(engine.messenger());
    orvex::KeychainSessionStore store(engine.messenger());
    bool done = false;
    bool stored = false;
    auto check = [&]() -> QCoro::Task<> {
        co_await store.write(account, record);
        stored = (co_await store.read(account)).has_value();
        done = true;
    };
    auto task = check();
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return stored;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv); // the session store runs on an engine, which has a view
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Host start-up against a bare Qt window."));
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"),
        QStringLiteral("Starts of each program (default 7)."), QStringLiteral("n"),
        QStringLiteral("7"));
    parser.addOption(runsOption);
    parser.process(app);
    const int runs = std::max(1, parser.value(runsOption).toInt());

    const QUrl origin(QStringLiteral(ORVEXTOLVIN_API));
    orvex::sample::SampleBackend backend;
    orvex::sample::installRoutes(backend);
    if (origin.host() != QLatin1String("127.0.0.1") || backend.start(quint16(origin.port())) == 0) {
        std::fprintf(stderr, "the sample backend cannot serve %s here\n", ORVEXTOLVIN_API);
        return 1;
    }
    if (!storeSession(backend)) {
        std::fprintf(stderr,
            "no secret service stores the session: run it inside "
            "scripts/headless-env --keyring --display\n");
        return 1;
    }

    SettingsPortal portal;
    if (!portal.serve()) {
        std::fprintf(stderr, "the settings portal cannot be served on this session bus\n");
        return 1;
    }

    const QDir bin(QCoreApplication::applicationDirPath());
    const QString host = bin.filePath(QStringLiteral("OrvexTolvin"));
    const QString bare = bin.filePath(QStringLiteral("bare_window"));
    std::vector<double> hostPaint, barePaint, hostDashboard, shellFrame, hostMemory, bareMemory;
    for (int run = 0; run < runs; ++run) {
        portal.animationsEnabled = true;
        const std::optional<Sample> hostSample = measure(host, {.dashboard = true, .memory = true});
        portal.animationsEnabled = false;
        const std::optional<Sample> stillSample = measure(host, {.dashboard = true});
        const std::optional<Sample> bareSample = measure(bare, {.memory = true});
        if (!hostSample || !stillSample || !bareSample)
            return 1;
        hostPaint.push_back(hostSample->firstPaintMs);
        hostDashboard.push_back(*hostSample->dashboardMs);
        hostMemory.push_back(*hostSample->residentMb);
        shellFrame.push_back(*stillSample->dashboardMs);
        barePaint.push_back(bareSample->firstPaintMs);
        bareMemory.push_back(*bareSample->residentMb);
        std::printf("run %d: host %.1f ms (dashboard %.1f ms, without animations %.1f ms) %.1f MB, "
                    "bare %.1f ms %.1f MB\n",
            run + 1, hostSample->firstPaintMs, *hostSample->dashboardMs, *stillSample->dashboardMs,
            *hostSample->residentMb, bareSample->firstPaintMs, *bareSample->residentMb);
    }
    const double bareMs = median(barePaint);
    std::printf("time to first paint (median of %d): host %.1f ms, bare window %.1f ms, ratio "
                "%.2f (target at most 1.15)\n",
        runs, median(hostPaint), bareMs, median(hostPaint) / bareMs);
    std::printf("restored session to the dashboard painted from the sample backend (median): "
                "host %.1f ms, bare window first paint %.1f ms, ratio %.2f\n",
        median(hostDashboard), bareMs, median(hostDashboard) / bareMs);
    std::printf("the same on a desktop without animations, the signed-in shell's first frame "
                "(median): host %.1f ms, bare window first paint %.1f ms, ratio %.2f (target at "
                "most 2.0)\n",
        median(shellFrame), bareMs, median(shellFrame) / bareMs);
    std::printf("resident memory after 2 s idle (median): host %.1f MB, bare window %.1f MB, "
                "ratio %.2f (target at most 2.0)\n",
        median(hostMemory), median(bareMemory), median(hostMemory) / median(bareMemory));
    return 0;
}

#include "startup_probe.moc"
