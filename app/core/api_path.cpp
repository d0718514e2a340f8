#include "app/core/api_path.h"

#include <QUrl>

#include <stdexcept>

namespace orvex {

QString segment(const QString &text)
{
    // QUrl's unreserved set lacks ! * ' ( ), which stay as they are in a path segment here.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!*'()"));
}

QString apiPath(QStringView pattern, std::initializer_list<PathArgument> arguments)
{
    QString path;
    const PathArgument *next = arguments.begin();
    qsizetype from = 0;
    for (qsizetype hole = pattern.indexOf(u"{}"); hole >= 0; hole = pattern.indexOf(u"{}", from)) {
        if (next == arguments.end())
            throw std::logic_error("a path pattern has more holes than arguments");
        path += pattern.mid(from, hole - from);
        path += segment(next->text());
        ++next;
        from = hole + 2;
    }
    if (next != arguments.end())
        throw std::logic_error("a path pattern has fewer holes than arguments");
    path += pattern.mid(from);
    return path;
}

} // namespace orvex
