#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

// TLS on loopback for the sample's https listeners and the tests that talk to them.
namespace orvex::sample {

// A self-signed certificate for 127.0.0.1 and localhost that only tests and the demo trust, and its
// key.
inline QSslCertificate loopbackCertificate()
{
    return QSslCertificate(R"(-----BEGIN CERTIFICATE-----
MIIBrjCCAVWgAwIBAgIUZBR1X7kflzyG0NYTThthVR60+7wwCgYIKoZIzj0EAwIw
HjEcMBoGA1UEAwwTb3J2ZXggbG9vcGJhY2sgdGVzdDAgFw0yNjEyMTMyMjA4Mjda
GA8yMTI2MTExOTIyMDgyN1owHjEcMBoGA1UEAwwTb3J2ZXggbG9vcGJhY2sgdGVz
dDBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABC1R3DjohN39G71wOwIBZ7mp8Ai8
Z4K8L8KQMoq6ngCT5a7yqHil73BDN0/6hENjUl8mwPP5j4msqGZk0xoSz02jbzBt
MB0GA1UdDgQWBBS7qXVcuWUXXZLSeE9yNBwbdbi3RTAfBgNVHSMEGDAWgBS7qXVc
uWUXXZLSeE9yNBwbdbi3RTAaBgNVHREEEzARhwR/AAABgglsb2NhbGhvc3QwDwYD
VR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNHADBEAiADrtRLI/zZHUSbZ4l6xbav
/6ItsyhdcoEzHtcGC1EvEQIgKEikXwoVNc6eODZRJLfyft+OBLTwzuoZLdrDMgiZ
eWQ=
-----END CERTIFICATE-----)");
}

inline QSslKey loopbackKey()
{
    return QSslKey(QByteArray(R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgZZJlHKVMS74qBP0C
U2ZcBfuE+eJu6Dg3hsAadfM4LXahRANCAAQtUdw46ITd/Ru9cDsCAWe5qfAIvGeC
vC/CkDKKup4Ak+Wu8qh4pe9wQzdP+oRDY1JfJsDz+Y+JrKhmZNMaEs9N
-----END PRIVATE KEY-----)"),
        QSsl::Ec);
}

// What a loopback TLS server presents.
inline QSslConfiguration loopbackServerTls()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(loopbackCertificate());
    tls.setPrivateKey(loopbackKey());
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

} // namespace orvex::sample
