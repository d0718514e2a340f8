/*
 * Picks a bare file name out of a content-disposition header, or returns the caller's fallback.
 */
#include "app/admin/admin_download.h"

#include <QRegularExpression>

namespace orvex {

QString AdminDownload::fileNameFrom(const QString &contentDisposition, const QString &fallback)
{
    static const QRegularExpression parameter(QStringLiteral("filename=\"?([^\";]+)\"?"));
    const QRegularExpressionMatch match = parameter.match(contentDisposition);
    if (!match.hasMatch())
        return fallback;
    QString name = match.captured(1);
    // With one separator left, a single cut drops both folder styles: "a\b/c.csv" gives "c.csv".
    name.replace(u'\\', u'/');
    name = name.section(u'/', -1);
    name.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    name = name.trimmed();
    if (name.isEmpty() || name == u"." || name == u"..")
        return fallback;
    return name;
}

} // namespace orvex
