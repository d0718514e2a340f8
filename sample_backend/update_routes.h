#pragma once

#include <QByteArray>
#include <QString>

namespace orvex::sample {

class SampleBackend;

// Software updates: appcast feeds under /updates/{feed}/appcast.xml and the packages they
// offer, signed with a test key pair that belongs to the sample backend only. Feeds:
//   main      build 4470 ("1.4.0") on the default channel, 4480 ("1.5.0-beta.1") on "beta"
//   required  build 4470 marked critical
//   tampered  build 4470 whose package was changed after signing
//   unsigned  build 4470 without a signature
//   cut       build 4470 whose download stops half-way
//   oversized build 4470 whose package is larger than the feed says
//   redirected build 4470 whose download is sent on to a plain http address elsewhere
//   broken    a feed that is not an appcast
void installUpdateRoutes(SampleBackend &backend);

// The test key's public half, in Base64, for the settings file of a test installation.
QString sampleUpdatePublicKey();

// The VERSION file that the package of `build` installs.
QByteArray samplePackageVersionFile(int build);

} // namespace orvex::sample
