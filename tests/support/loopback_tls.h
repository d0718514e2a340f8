#pragma once

#include "sample_backend/loopback_tls.h"

namespace orvex::test {

using sample::loopbackCertificate;
using sample::loopbackKey;
using sample::loopbackServerTls;

// A client configuration that trusts the loopback certificate besides the system's.
inline QSslConfiguration trustingLoopback()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificate(loopbackCertificate());
    return tls;
}

} // namespace orvex::test
