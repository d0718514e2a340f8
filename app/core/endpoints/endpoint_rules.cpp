#include "app/core/endpoints/endpoint_rules.h"

#include <QUrl>

namespace orvex::endpoints {

QString segment(const QString &text)
{
    // QUrl's unreserved set lacks ! * ' ( ), which stay as they are in a path segment here.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!*'()"));
}

void addWhenNonEmpty(QueryItems &query, const QString &key, const std::optional<QString> &value)
{
    if (value && !value->isEmpty())
        query.append({key, *value});
}

} // namespace orvex::endpoints
