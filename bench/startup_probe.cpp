#include "app/core/backend_origin.h"
#include "app/core/session_store.h"
#include "bench/bench_timing.h"
#include "bench/resident_memory.h"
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
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <map>

// Start-up probe: in one run, alternately starts the host and a bare Qt Widgets window of the
// same size, and compares their time to first paint and their resident memory after 2 s idle:
// the host signed out (no session in the secret store; idle once the splash has flown) and
// signed in (a session stored; idle after its dashboard painted), with the ten largest mappings
// of the signed-out host beside the bare window's. A third start of the host on a desktop that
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
    // After 2 s idle, when asked for: in all, and by what is mapped (a library's file name,
    // "[heap]", "anonymous").
    std::optional<double> residentMb;
    std::map<QString, double> residentMbByMapping;
};

// What to wait for besides the first paint.
struct Watch {
    bool dashboard = false;
    bool memory = false;
    // Idle begins this long after the first frame (the dashboard, when watched): for a host that
    // stays signed out, once the splash has flown (at most 5 s).
    int idleAfterMs = 0;
};

std::map<QString, double> residentMbByMapping(qint64 pid)
{
    std::map<QString, double> resident;
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly))
        return resident;
    QString mapping;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[0].contains('-') && !fields[0].endsWith(':')) {
            // "start-end perms offset device inode [path]"
            mapping = fields.size() > 5 ? QFileInfo(QString::fromUtf8(fields[5])).fileName()
                                        : QStringLiteral("anonymous");
            if (mapping.isEmpty()) // "[heap]" and the like keep their whole name
                mapping = QString::fromUtf8(fields[5]);
        } else if (fields.size() >= 2 && fields[0] == "Rss:") {
            resident[mapping] += fields[1].toDouble() / 1024.0;
        }
    }
    return resident;
}

// The ten mappings holding most of `host`, each beside what `bare` holds of the same.
void printTopMappings(const std::map<QString, double> &host, const std::map<QString, double> &bare)
{
    std::vector<std::pair<QString, double>> sorted(host.begin(), host.end());
    std::sort(sorted.begin(), sorted.end(),
        [](const auto &left, const auto &right) { return left.second > right.second; });
    sorted.resize(std::min<std::size_t>(sorted.size(), 10));
    for (const auto &[mapping, megabytes] : sorted) {
        const auto baseline = bare.find(mapping);
        std::printf("  %-28s host %5.1f MB, bare window %5.1f MB\n", qPrintable(mapping), megabytes,
            baseline == bare.end() ? 0.0 : baseline->second);
    }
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
        runEventsFor(watch.idleAfterMs + 2000);
        sample.residentMb = residentMb(process.processId());
        sample.residentMbByMapping = residentMbByMapping(process.processId());
    }
    end(process);
    return sample;
}

// The host's secret store as the probe sees it: a signed-in session of the sample backend kept
// there, as the host's session store would after a sign-in, or none.
class StoredSession {
public:
    explicit StoredSession(orvex::sample::SampleBackend &backend) : _backend(backend) { }

    bool keep()
    {
        using orvex::sample::SampleAccounts;
        const QString cookie = SampleAccounts::of(_backend).openSession(
            QString::fromLatin1(SampleAccounts::kOrdinaryUserId));
        return settle(write({{"origin", _account.toStdString()},
            {"cookies",
                boost::json::array {{{"name", SampleAccounts::kSessionCookie},
                    {"value", cookie.toStdString()}}}}}));
    }

    bool drop() { return settle(remove()); }

private:
    QCoro::Task<bool> write(boost::json::object record)
    {
        co_await _store.write(_account, std::move(record));
        co_return (co_await _store.read(_account)).has_value();
    }

    QCoro::Task<bool> remove()
    {
        co_await _store.remove(_account);
        co_return !(co_await _store.read(_account)).has_value();
    }

    static QCoro::Task<> deliver(QCoro::Task<bool> work, std::optional<bool> *answer)
    {
        *answer = co_await std::move(work);
    }

    // Runs the event loop until `work` has answered, for at most 10 s.
    static bool settle(QCoro::Task<bool> work)
    {
        std::optional<bool> answer;
        auto delivery = deliver(std::move(work), &answer);
        QElapsedTimer clock;
        clock.start();
        while (!answer && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return answer.value_or(false);
    }

    orvex::sample::SampleBackend &_backend;
    const QString _account = orvex::sessionAccountFor(QUrl(QStringLiteral(ORVEXTOLVIN_API)));
    orvex::engine::Engine _engine;
    orvex::host::SessionKeychain _keychain {_engine.messenger()};
    orvex::KeychainSessionStore _store {_engine.messenger()};
};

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
    StoredSession session(backend);
    if (!session.keep()) {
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
    std::vector<double> hostPaint, barePaint, hostDashboard, shellFrame, signedOutMemory,
        signedInMemory, bareMemory;
    std::optional<Sample> signedOut, bareSample;
    for (int run = 0; run < runs; ++run) {
        portal.animationsEnabled = true;
        if (!session.drop())
            return 1;
        signedOut = measure(host, {.memory = true, .idleAfterMs = 5000});
        if (!session.keep())
            return 1;
        const std::optional<Sample> signedIn = measure(host, {.dashboard = true, .memory = true});
        portal.animationsEnabled = false;
        const std::optional<Sample> still = measure(host, {.dashboard = true});
        bareSample = measure(bare, {.memory = true});
        if (!signedOut || !signedIn || !still || !bareSample)
            return 1;
        hostPaint.push_back(signedIn->firstPaintMs);
        hostDashboard.push_back(*signedIn->dashboardMs);
        shellFrame.push_back(*still->dashboardMs);
        barePaint.push_back(bareSample->firstPaintMs);
        signedOutMemory.push_back(*signedOut->residentMb);
        signedInMemory.push_back(*signedIn->residentMb);
        bareMemory.push_back(*bareSample->residentMb);
        std::printf("run %d: host %.1f ms (dashboard %.1f ms, without animations %.1f ms) signed "
                    "out %.1f MB, on the dashboard %.1f MB; bare %.1f ms %.1f MB\n",
            run + 1, signedIn->firstPaintMs, *signedIn->dashboardMs, *still->dashboardMs,
            *signedOut->residentMb, *signedIn->residentMb, bareSample->firstPaintMs,
            *bareSample->residentMb);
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
    const double bareMb = median(bareMemory);
    std::printf("resident memory after 2 s idle, signed out (median): host %.1f MB, bare window "
                "%.1f MB, ratio %.2f (target at most 1.6)\n",
        median(signedOutMemory), bareMb, median(signedOutMemory) / bareMb);
    std::printf("resident memory 2 s after the dashboard painted, signed in (median): host %.1f "
                "MB (target at most 100), bare window %.1f MB, ratio %.2f\n",
        median(signedInMemory), bareMb, median(signedInMemory) / bareMb);
    std::printf("largest mappings of the last run, signed out:\n");
    printTopMappings(signedOut->residentMbByMapping, bareSample->residentMbByMapping);
    return 0;
}

#include "startup_probe.moc"
