#pragma once

#include "CertificateAuthority.h"

#include <QString>
#include <QTemporaryFile>

namespace tillora::testing {

// One CA and server certificate for the whole test program.
inline const backofficedouble::ServerCertificates& certificates() {
    static const backofficedouble::ServerCertificates made = backofficedouble::makeServerCertificates();
    return made;
}

// The CA written to a file, as TILLORA_CA_FILE would name it.
inline QString caFile() {
    static QTemporaryFile file;
    if (!file.isOpen()) {
        file.open();
        file.write(certificates().caCertificatePem);
        file.flush();
    }
    return file.fileName();
}

} // namespace tillora::testing
