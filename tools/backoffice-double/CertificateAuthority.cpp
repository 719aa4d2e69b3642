/*
 * Makes a P-256 certificate authority and a server certificate signed by it, and returns both as
 * PEM with the server's private key. The authority's own key is not returned and is freed at the
 * end, so it signs nothing further. The authority is finished first, because the server
 * certificate takes its issuer name and key identifier from it. Extensions are added before
 * signing, since the signature covers them.
 */
#include "CertificateAuthority.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace tillora::backofficedouble {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

// Holds null when OpenSSL cannot make the key; the caller checks for that.
Key newKey() {
    return Key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
}

bool addExtension(X509* subject, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The context lets values such as "hash" and "keyid:always" be worked out from the subject's
    // and the issuer's certificates.
    X509V3_set_ctx(&context, issuer, subject, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    // X509_add_ext appends a copy, so the extension made here is freed whether or not that worked.
    const bool added = X509_add_ext(subject, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A null issuerName makes the certificate name itself as issuer, as a root does.
Certificate newCertificate(EVP_PKEY* key, const char* commonName, X509_NAME* issuerName) {
    Certificate certificate(X509_new(), &X509_free);
    // The field counts from zero: 2 stands for X.509 v3, the version that allows extensions.
    X509_set_version(certificate.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // With the top bit clear, the positive serial fits in 16 octets; otherwise DER would put a
    // zero octet in front.
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    // Starting an hour back lets a client whose clock runs slow accept the certificate. It ends 30
    // days from now.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 60L * 60 * 24 * 30);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Tillora back-office double"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    X509_set_issuer_name(certificate.get(), issuerName ? issuerName : name);
    return certificate;
}

QByteArray pem(X509* certificate) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // Copies the text, because BIO_free releases the buffer that data points into.
    QByteArray text(data, static_cast<qsizetype>(size));
    BIO_free(bio);
    return text;
}

QByteArray pem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    // No cipher is given, so the key can be loaded without a passphrase.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray text(data, static_cast<qsizetype>(size));
    BIO_free(bio);
    return text;
}

} // namespace

ServerCertificates makeServerCertificates() {
    ServerCertificates result;
    Key caKey = newKey();
    Key serverKey = newKey();
    if (!caKey || !serverKey) {
        result.error = QStringLiteral("could not make keys");
        return result;
    }
    Certificate ca = newCertificate(caKey.get(), "Tillora double CA", nullptr);
    // The chain stops at the first failure. The subject key identifier must be in place before the
    // server certificate asks for it through "keyid:always".
    bool ok = addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE") &&
              addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") &&
              addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash") &&
              X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0;

    Certificate server = newCertificate(serverKey.get(), "127.0.0.1", X509_get_subject_name(ca.get()));
    // Starting from ok carries an earlier failure through. Clients match the address they dialled
    // against the alternative names, so both the IP and localhost are listed.
    ok = ok && addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE") &&
         addExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
         addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth") &&
         addExtension(server.get(), ca.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
         addExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always") &&
         X509_sign(server.get(), caKey.get(), EVP_sha256()) > 0;
    if (!ok) {
        result.error = QStringLiteral("could not sign the certificates");
        return result;
    }
    result.caCertificatePem = pem(ca.get());
    result.serverCertificatePem = pem(server.get());
    result.serverKeyPem = pem(serverKey.get());
    return result;
}

} // namespace tillora::backofficedouble
