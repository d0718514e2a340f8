#include "sample_backend/commodity_routes.h"
#include "sample_backend/research_runs.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/wall_routes.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Without TZ, the C library checks the zone file on every local date the answers read.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvextolvin-sample-backend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in for the OrvexTolvin backend."));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1."),
        QStringLiteral("port"), QStringLiteral("8765"));
    parser.addOption(portOption);
    QCommandLineOption wallOption(QStringLiteral("wall-faults"),
        QStringLiteral("Market wall faults: off, stale, fail-after:N, poll:OPEN/CLOSED, joined "
                       "with commas."),
        QStringLiteral("faults"));
    parser.addOption(wallOption);
    QCommandLineOption commodityOption(QStringLiteral("commodity-faults"),
        QStringLiteral("Commodity faults: snapshot, detail-404, cot-500, slow-detail, joined with "
                       "commas."),
        QStringLiteral("faults"));
    parser.addOption(commodityOption);
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "invalid port: %s\n", qPrintable(parser.value(portOption)));
        return 2;
    }

    orvex::sample::SampleBackend backend;
    // Nobody reads the requests back from this process; keeping them would grow it per request.
    backend.setRecordingRequests(false);
    orvex::sample::installRoutes(backend);
    if (parser.isSet(wallOption)) {
        const auto faults = orvex::sample::parseWallFaults(parser.value(wallOption));
        if (!faults) {
            std::fprintf(stderr, "invalid wall faults: %s\n", qPrintable(parser.value(wallOption)));
            return 2;
        }
        orvex::sample::SampleWall::of(backend).faults = *faults;
    }
    if (parser.isSet(commodityOption)
        && !orvex::sample::injectCommodityFaults(backend, parser.value(commodityOption))) {
        std::fprintf(
            stderr, "invalid commodity faults: %s\n", qPrintable(parser.value(commodityOption)));
        return 2;
    }
    // Research runs that are under way move on by themselves here; tests step them.
    orvex::sample::SampleResearchRuns::of(backend).setStepInterval(4000);
    orvex::sample::SampleResearchRuns::of(backend).seedSavedHistory();
    if (backend.start(quint16(port)) == 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("sample backend listening on %s\n", qPrintable(backend.origin().toString()));
    std::fflush(stdout);
    return app.exec();
}
