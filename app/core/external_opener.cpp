/*
 * Checks an address against a few permitted schemes and hands an accepted one to a replaceable
 * launcher, which by default runs the platform's opener in a QProcess. Both ways of opening check
 * first; open discards the launcher's failure, while openAndWait passes it on.
 */
#include "app/core/external_opener.h"

#include "app/core/shared_result.h"
#include "base/task_runner.h"

#include <QProcess>
#include <QUrl>

#include <memory>
#include <stdexcept>

namespace orvex {

namespace {

QString systemOpener()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("open");
#else
    return QStringLiteral("xdg-open");
#endif
}

QCoro::Task<> runSystemOpener(QString address)
{
    auto process = std::make_unique<QProcess>();
    SharedResult<> ended;
    QObject::connect(process.get(), &QProcess::finished, [ended]() mutable { ended.setDone(); });
    // QProcess does not emit finished when the program fails to start, so without this handler the
    // wait below would never end. Other errors, such as a crash, are left to finished.
    QObject::connect(
        process.get(), &QProcess::errorOccurred, [ended](QProcess::ProcessError error) mutable {
            if (error == QProcess::FailedToStart)
                ended.setFailure(std::make_exception_ptr(
                    std::runtime_error("the system opener could not start")));
        });
    process->start(systemOpener(), QStringList {address});
    co_await ended;
}

ExternalOpener::Launcher &launcher()
{
    static ExternalOpener::Launcher current = runSystemOpener;
    return current;
}

} // namespace

bool ExternalOpener::isAllowed(const QString &address)
{
    // The opener would read a leading "-" as an option. Trimming first means that " -a" is refused
    // too.
    if (address.trimmed().startsWith(QLatin1Char('-')))
        return false;
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return false;
}

void ExternalOpener::open(const QString &address)
{
    if (!isAllowed(address))
        return;
    spawn(launcher()(address), [](std::exception_ptr) {});
}

QCoro::Task<> ExternalOpener::openAndWait(QString address)
{
    if (!isAllowed(address))
        throw std::invalid_argument("address refused");
    co_await launcher()(address);
}

ExternalOpener::Launcher ExternalOpener::setLauncher(Launcher next)
{
    return std::exchange(launcher(), std::move(next));
}

} // namespace orvex
