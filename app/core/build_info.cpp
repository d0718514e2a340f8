#include "app/core/build_info.h"

namespace orvex {

QString BuildInfo::clientVersion() const
{
    return version + QLatin1Char('+') + build;
}

QString BuildInfo::display() const
{
    return QStringLiteral("OrvexTolvin %1 (%2)").arg(version, build);
}

const BuildInfo &BuildInfo::current()
{
    static const BuildInfo info {QStringLiteral("0.1.1"), QStringLiteral("4466"),
        QStringLiteral("a6eedd703"), QStringLiteral("2026-10-30T23:30:07Z"),
        QStringLiteral("stable")};
    return info;
}

} // namespace orvex
