/*
 * Reads the update settings from a JSON file and turns them into a feed address and signing key,
 * or into nothing. Reading never reports an error: bad input becomes empty text, and updateFeed()
 * then refuses it, so a caller has a single result to test.
 */
#include "host/updates/install_settings.h"

#include "host/updates/update_signature.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>

namespace orvex::host {

namespace {

// Spaces and tabs only: a line break in a value is not forgiven.
QString trimSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    // For blank text start meets end, and the slice is empty.
    return text.sliced(start, end - start);
}

// QHostAddress parses literal addresses without a name lookup, so a host name other than
// "localhost" becomes a null address, which is not loopback.
bool isLoopback(const QString &host)
{
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

} // namespace

InstallSettings InstallSettings::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Malformed JSON gives a null document, whose object is empty, so every lookup below yields
    // empty text.
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    auto text = [&object](const char *key) {
        const QJsonValue value = object.value(QLatin1String(key));
        return value.isString() ? value.toString() : QString();
    };
    return {text("OTChannel"), trimSpacesAndTabs(text("SUFeedURL")),
        trimSpacesAndTabs(text("SUPublicEDKey"))};
}

QString InstallSettings::defaultPath()
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("OrvexTolvin.settings.json"));
}

std::optional<UpdateFeed> InstallSettings::updateFeed() const
{
    if (channel != QLatin1String("stable") && channel != QLatin1String("beta"))
        return std::nullopt;
    // The scheme as written: QUrl would lower-case it.
    const QString scheme = feedUrl.section(QLatin1Char(':'), 0, 0);
    const QUrl url(feedUrl, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    if (scheme != QLatin1String("https")
        && !(scheme == QLatin1String("http") && isLoopback(url.host())))
        return std::nullopt;
    const std::optional<QByteArray> key = update_signature::decodePublicKey(publicKey);
    if (!key)
        return std::nullopt;
    return UpdateFeed {url, *key};
}

} // namespace orvex::host
