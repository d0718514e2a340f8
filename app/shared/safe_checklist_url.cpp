/*
 * Accepts a link only after two looks at it: QUrl judges the parsed parts, and writtenAuthority
 * judges the text as it was typed.
 */
#include "app/shared/safe_checklist_url.h"

#include <QUrl>

namespace orvex {
namespace {

// The authority as written: between "//" and the first "/", "?" or "#"; none without "//".
std::optional<QStringView> writtenAuthority(QStringView text)
{
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0 || !text.mid(colon + 1).startsWith(u"//"))
        return std::nullopt;
    QStringView rest = text.mid(colon + 3);
    qsizetype end = 0;
    while (end < rest.size() && rest[end] != u'/' && rest[end] != u'?' && rest[end] != u'#')
        ++end;
    return rest.left(end);
}

} // namespace

std::optional<QString> safeChecklistUrl(const std::optional<QString> &raw)
{
    if (!raw)
        return std::nullopt;
    const QString text = raw->trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    const auto authority = writtenAuthority(text);
    if (!url.isValid() || !authority || authority->contains(u'@'))
        return std::nullopt;
    if ((url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty()
        || !url.userInfo().isEmpty())
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

} // namespace orvex
