/*
 * Routes each diagnostic line to one shared, replaceable sink, created on first use, or to Qt's
 * info log while that sink is empty.
 */
#include "app/voice/vaun_diagnostics.h"

#include <QDebug>

namespace orvex {

namespace {
std::function<void(const QString &)> &sink()
{
    static std::function<void(const QString &)> current;
    return current;
}
} // namespace

void vaunDiagnostic(const QString &line)
{
    if (sink())
        sink()(line);
    else
        qInfo().noquote() << line;
}

void setVaunDiagnosticSink(std::function<void(const QString &)> next)
{
    sink() = std::move(next);
}

} // namespace orvex
