/*
 * Reads an update feed into items and picks the one to offer. parse() walks the channels and gives
 * each item element to readItem(), which has to consume it to its end so that the outer loop goes
 * on at the next sibling. newestUpdate() then filters the items by channel and ranks them with
 * compareVersions().
 */
#include "host/updates/appcast.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace orvex::host::appcast {

namespace {

AppcastItem readItem(QXmlStreamReader &xml, const QUrl &feedUrl)
{
    AppcastItem item;
    while (xml.readNextStartElement()) {
        // Matched by namespace address, not by prefix, so a feed may bind any prefix to it.
        const bool ours = xml.namespaceUri() == kNamespace;
        const auto name = xml.name();
        if (ours && name == QLatin1String("version")) {
            item.version = xml.readElementText().trimmed();
        } else if (ours && name == QLatin1String("shortVersionString")) {
            item.displayVersion = xml.readElementText().trimmed();
        } else if (ours && name == QLatin1String("channel")) {
            item.channel = xml.readElementText().trimmed();
        } else if (ours && name == QLatin1String("criticalUpdate")) {
            item.critical = true;
            xml.skipCurrentElement();
        } else if (!ours && name == QLatin1String("description")) {
            item.description = xml.readElementText();
        } else if (!ours && name == QLatin1String("enclosure")) {
            // Read before skipCurrentElement(), which moves the reader on and replaces the current
            // attributes.
            const QXmlStreamAttributes attributes = xml.attributes();
            const QString url = attributes.value(QLatin1String("url")).toString().trimmed();
            // An empty address would resolve to the feed's own and make the item look complete.
            if (!url.isEmpty())
                item.url = feedUrl.resolved(QUrl(url));
            // A missing or unreadable length becomes 0, which the updater treats as unknown.
            item.length = attributes.value(QLatin1String("length")).toLongLong();
            item.signature = attributes.value(kNamespace, QLatin1String("edSignature")).toLatin1();
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
    if (item.displayVersion.isEmpty())
        item.displayVersion = item.version;
    return item;
}

} // namespace

std::optional<std::vector<AppcastItem>> parse(const QByteArray &document, const QUrl &feedUrl)
{
    QXmlStreamReader xml(document);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("rss"))
        return std::nullopt;
    bool sawChannel = false;
    std::vector<AppcastItem> items;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("channel")) {
            xml.skipCurrentElement();
            continue;
        }
        sawChannel = true;
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("item")) {
                xml.skipCurrentElement();
                continue;
            }
            AppcastItem item = readItem(xml, feedUrl);
            if (!item.version.isEmpty() && item.url.isValid() && !item.url.isEmpty())
                items.push_back(std::move(item));
        }
    }
    // A parse error ends the loops just as a closing tag does, so it shows only here: a feed cut
    // off halfway gives none, not a partial list. A channel without items gives an empty list.
    if (xml.hasError() || !sawChannel)
        return std::nullopt;
    return items;
}

std::optional<AppcastItem> newestUpdate(const std::vector<AppcastItem> &items,
    const QString &currentBuild, const QSet<QString> &allowedChannels,
    const QString &skippedVersion)
{
    const AppcastItem *newest = nullptr;
    for (const AppcastItem &item : items) {
        if (!item.channel.isEmpty() && !allowedChannels.contains(item.channel))
            continue;
        // The strict comparison keeps the earlier of two equal versions.
        if (!newest || compareVersions(item.version, newest->version) > 0)
            newest = &item;
    }
    // The skipped version is compared with the newest item alone: with build 10 installed, 12
    // skipped and 11 also in the feed, nothing is offered.
    if (!newest || compareVersions(newest->version, currentBuild) <= 0
        || newest->version == skippedVersion)
        return std::nullopt;
    return *newest;
}

int compareVersions(const QString &a, const QString &b)
{
    // "1.4.0-beta" splits into 1, 4, 0 and beta. Empty parts are dropped, so "1..2" equals "1.2".
    static const QRegularExpression separators(QStringLiteral("[.\\-+ ]"));
    const QStringList left = a.split(separators, Qt::SkipEmptyParts);
    const QStringList right = b.split(separators, Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        // When all shared parts are equal, the longer text is the newer one: "1.4" sorts before
        // "1.4.0".
        if (i >= left.size())
            return -1;
        if (i >= right.size())
            return 1;
        bool leftNumber = false;
        bool rightNumber = false;
        const qulonglong l = left[i].toULongLong(&leftNumber);
        const qulonglong r = right[i].toULongLong(&rightNumber);
        // Numbers compare by value, so "07" equals "7". A part too large for 64 bits fails to
        // convert and is treated as text.
        if (leftNumber && rightNumber) {
            if (l != r)
                return l < r ? -1 : 1;
        } else if (const int text = QString::compare(left[i], right[i]); text != 0) {
            // A numeric part sorts before a text part.
            if (leftNumber != rightNumber)
                return leftNumber ? -1 : 1;
            return text < 0 ? -1 : 1;
        }
    }
    return 0;
}

} // namespace orvex::host::appcast
