/*
 * Serves update feeds and the tar packages they point to, along with variants that are altered,
 * unsigned, cut short or redirected. Both packages are built when the routes are installed, and
 * the feed items are signed at that point too, so requests only look up finished bytes. itemXml
 * takes the length and signature from the content it is given and the address separately; most of
 * the faulty feeds come from pairing the stable content with another address. The redirect and the
 * broken-off download have routes of their own beside the two tables.
 */
#include "sample_backend/update_routes.h"

#include "sample_backend/sample_backend.h"

#include <QCryptographicHash>
#include <QTcpSocket>

#include <sodium.h>

#include <array>

namespace orvex::sample {

namespace {

struct Build {
    int number;
    const char *version;
    const char *notes;
};
// The build numbers are repeated in the package names and addresses further down, so a change here
// has to be made there as well.
const Build kStable {
    4470, "1.4.0", "## What's new\n\n- Charts draw faster.\n- Alerts open the page they name."};
const Build kBeta {4480, "1.5.0-beta.1", "## Beta\n\n- A new strategy lab."};

struct KeyPair {
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey {};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey {};
};

// Derived from a fixed text, so every run signs alike; test data, never the product's key.
const KeyPair &testKey()
{
    // A local static is initialised once, on first use, so the published key and all signatures
    // come from the same pair.
    static const KeyPair pair = [] {
        KeyPair made;
        // Has to run before other libsodium calls. It returns 1 when the library is already
        // initialised, so only a negative result is a failure.
        if (sodium_init() < 0)
            qFatal("libsodium could not start");
        // SHA-256 yields 32 bytes, exactly the seed length that the call below reads. Changing the
        // text changes the key pair, and installations holding the old public key would then
        // reject the packages.
        const QByteArray seed = QCryptographicHash::hash(
            "orvextolvin sample backend update signing key", QCryptographicHash::Sha256);
        crypto_sign_seed_keypair(made.publicKey.data(), made.secretKey.data(),
            reinterpret_cast<const unsigned char *>(seed.constData()));
        return made;
    }();
    return pair;
}

// Makes a detached Ed25519 signature over the raw bytes. Its length is fixed at 64 bytes, so the
// length output is passed as null; in Base64 it takes 88 characters.
QByteArray signatureOf(const QByteArray &content)
{
    std::array<unsigned char, crypto_sign_BYTES> signature {};
    crypto_sign_detached(signature.data(), nullptr,
        reinterpret_cast<const unsigned char *>(content.constData()), quint64(content.size()),
        testKey().secretKey.data());
    return QByteArray(reinterpret_cast<const char *>(signature.data()), signature.size())
        .toBase64();
}

// A ustar archive of regular files.
class TarWriter {
public:
    // Appends one file: a 512-byte header, the content, and zeros up to the next multiple of 512.
    // Names longer than 100 bytes are cut.
    void add(const QByteArray &name, const QByteArray &content, int mode = 0644)
    {
        QByteArray header(512, '\0');
        // Replaces as many bytes as it inserts, so the header stays at 512 bytes and later offsets
        // hold. A shorter value leaves the zeros behind it in place.
        auto field = [&header](int at, int width, const QByteArray &value) {
            header.replace(at, std::min<int>(value.size(), width), value.left(width));
        };
        // Pads to one digit less than the width, which leaves a zero byte as terminator: mode 0755
        // in a field of 8 becomes 0000755.
        auto octal = [&field](int at, int width, qint64 value) {
            field(at, width, QByteArray::number(value, 8).rightJustified(width - 1, '0'));
        };
        field(0, 100, name);
        octal(100, 8, mode);
        octal(108, 8, 0);
        octal(116, 8, 0);
        octal(124, 12, content.size());
        // A constant modification time instead of the clock keeps the archive, and with it the
        // signature, identical from run to run.
        octal(136, 12, 1704067200);
        // The tar format computes the checksum with its own field counted as eight spaces, so they
        // must be in place before the sum is taken.
        field(148, 8, QByteArray(8, ' '));
        header[156] = '0';
        field(257, 6, QByteArray("ustar\0", 6));
        field(263, 2, "00");
        int sum = 0;
        // The format sums unsigned bytes; without the cast, bytes above 127 would count as
        // negative where char is signed.
        for (const char byte : header)
            sum += static_cast<unsigned char>(byte);
        field(148, 8, QByteArray::number(sum, 8).rightJustified(6, '0') + QByteArray("\0 ", 2));
        // The outer remainder prevents an extra block when the content already fills one: 100
        // bytes get 412 zeros, 512 bytes get none.
        _archive += header + content + QByteArray((512 - content.size() % 512) % 512, '\0');
    }
    // Two zero blocks mark the end of a tar archive. They are added to a copy, so the writer
    // itself stays unfinished.
    QByteArray finish() const { return _archive + QByteArray(1024, '\0'); }

private:
    QByteArray _archive;
};

QByteArray packageOf(const Build &build)
{
    TarWriter tar;
    tar.add(
        "OrvexTolvin", "#!/bin/sh\necho 'OrvexTolvin " + QByteArray(build.version) + "'\n", 0755);
    tar.add("VERSION", samplePackageVersionFile(build.number));
    tar.add("lib/README", "Libraries of build " + QByteArray::number(build.number) + ".\n");
    return tar.finish();
}

// The length and signature describe the content passed in, whatever the enclosure address really
// serves. Nothing is escaped, so the address and the extra markup must be valid XML already, and
// the notes must not contain the sequence that closes a CDATA section.
QByteArray itemXml(const Build &build, const QByteArray &enclosure, const QByteArray &content,
    const QByteArray &extra = {}, bool signedPackage = true)
{
    QByteArray item = "<item><title>OrvexTolvin " + QByteArray(build.version)
        + "</title><ot:version>" + QByteArray::number(build.number) + "</ot:version>"
        + "<ot:shortVersionString>" + build.version + "</ot:shortVersionString>" + extra
        + "<description><![CDATA[" + build.notes + "]]></description><enclosure url=\"" + enclosure
        + "\" length=\"" + QByteArray::number(content.size()) + "\" type=\"application/x-tar\"";
    if (signedPackage)
        item += " ot:edSignature=\"" + signatureOf(content) + "\"";
    return item + "/></item>";
}

QByteArray feedXml(const QByteArray &items)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" xmlns:ot=\"urn:orvextolvin:appcast\"><channel>"
           "<title>OrvexTolvin</title>"
        + items + "</channel></rss>\n";
}

HttpResponse bytes(const QByteArray &body, const QByteArray &type)
{
    HttpResponse response;
    response.body = body;
    response.contentType = type;
    return response;
}

} // namespace

QString sampleUpdatePublicKey()
{
    const auto &key = testKey().publicKey;
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(key.data()), key.size()).toBase64());
}

QByteArray samplePackageVersionFile(int build)
{
    // Any number other than the beta's gives the stable text, including the stable number.
    const Build &known = build == kBeta.number ? kBeta : kStable;
    return QByteArray(known.version) + " (" + QByteArray::number(known.number) + ")\n";
}

void installUpdateRoutes(SampleBackend &backend)
{
    using Method = SampleBackend::Method;
    // Each of the three files takes one header block and one content block, so with the two
    // closing blocks the archive is 4096 bytes.
    const QByteArray stable = packageOf(kStable);
    const QByteArray beta = packageOf(kBeta);
    QByteArray tampered = stable;
    // Flips a single bit and keeps the size, so the announced length still fits while the
    // signature no longer does.
    tampered[tampered.size() / 3] = char(tampered[tampered.size() / 3] ^ 0x20);

    const QByteArray stableUrl = "/updates/packages/4470.tar";
    const QByteArray betaItem
        = itemXml(kBeta, "/updates/packages/4480.tar", beta, "<ot:channel>beta</ot:channel>");
    // The keys are the feed names in the request path, so a further table-served feed needs only
    // an entry here. For the oversized feed, the length of 4096 is rewritten to 2048 after
    // signing, so its signature still matches the package.
    const QHash<QString, QByteArray> feeds {
        {QStringLiteral("main"), feedXml(itemXml(kStable, stableUrl, stable) + betaItem)},
        {QStringLiteral("required"),
            feedXml(itemXml(kStable, stableUrl, stable, "<ot:criticalUpdate/>"))},
        // Signed as the genuine package, served changed.
        {QStringLiteral("tampered"),
            feedXml(itemXml(kStable, "/updates/packages/4470-tampered.tar", stable))},
        {QStringLiteral("unsigned"), feedXml(itemXml(kStable, stableUrl, stable, {}, false))},
        {QStringLiteral("cut"), feedXml(itemXml(kStable, "/updates/cut/4470.tar", stable))},
        // Announces half the package's size.
        {QStringLiteral("oversized"),
            feedXml(itemXml(kStable, stableUrl, stable)
                        .replace("length=\"" + QByteArray::number(stable.size()),
                            "length=\"" + QByteArray::number(stable.size() / 2)))},
        {QStringLiteral("redirected"),
            feedXml(itemXml(kStable, "/updates/moved/4470.tar", stable))},
        {QStringLiteral("broken"), "<rss><channel><item><title>OrvexTolvin"},
    };
    const QHash<QString, QByteArray> packages {{QStringLiteral("4470.tar"), stable},
        {QStringLiteral("4480.tar"), beta}, {QStringLiteral("4470-tampered.tar"), tampered}};

    // Serves the named entry of `table`, or the error shape when there is none.
    auto serve = [](QHash<QString, QByteArray> table, QString param, QByteArray type) {
        // The table is captured by value because the handler outlives this function; QHash shares
        // its data, so the copy is cheap.
        return [table, param, type](const HttpRequest &request) {
            const auto found = table.constFind(request.params.value(param));
            if (found == table.constEnd())
                return HttpResponse::error(
                    404, QStringLiteral("Not found."), QStringLiteral("not_found"));
            return bytes(*found, type);
        };
    };
    backend.route(Method::Get, QStringLiteral("/updates/{feed}/appcast.xml"),
        serve(feeds, QStringLiteral("feed"), "application/rss+xml"));
    backend.route(Method::Get, QStringLiteral("/updates/packages/{name}"),
        serve(packages, QStringLiteral("name"), "application/x-tar"));
    // Sends the download on to a plain http address on another machine.
    backend.route(Method::Get, QStringLiteral("/updates/moved/{name}"), [](const HttpRequest &) {
        HttpResponse moved;
        moved.status = 302;
        // The reserved .invalid domain never resolves, so a client that follows the redirect
        // reaches no server.
        moved.headers = {{"Location", "http://updates.example.invalid/4470.tar"}};
        return moved;
    });
    // Announces the whole package, sends half of it and hangs up.
    backend.streamRoute(Method::Get, QStringLiteral("/updates/cut/{name}"),
        [stable](const HttpRequest &, QTcpSocket *socket) {
            // The response is written by hand so that the header can promise 4096 bytes while only
            // 2048 follow.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/x-tar\r\nContent-Length: "
                + QByteArray::number(stable.size()) + "\r\n\r\n" + stable.left(stable.size() / 2));
            socket->flush();
            // Closes only after pending bytes are written, whereas abort() could discard the half
            // that should arrive.
            socket->disconnectFromHost();
        });
}

} // namespace orvex::sample
