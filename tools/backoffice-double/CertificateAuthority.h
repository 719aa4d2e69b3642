#pragma once

#include <QByteArray>
#include <QString>

namespace tillora::backofficedouble {

// A throw-away certificate authority and a server certificate it signs for 127.0.0.1 and
// localhost, made fresh at each start.
struct ServerCertificates {
    QByteArray caCertificatePem;
    QByteArray serverCertificatePem;
    QByteArray serverKeyPem;
    QString error; // set when making them failed
};

[[nodiscard]] ServerCertificates makeServerCertificates();

} // namespace tillora::backofficedouble
