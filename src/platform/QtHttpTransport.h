#pragma once

#include "HttpTransport.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <optional>

namespace tillora {

// HttpTransport over QNetworkAccessManager. TLS is always verified; an extra CA may be trusted.
// Redirects are followed here, not by Qt, so that none downgrades https to http and the
// Authorization header never travels to another origin.
class QtHttpTransport final : public HttpTransport {
public:
    static constexpr qint64 MaxBodyBytes = 64LL * 1024 * 1024;
    static constexpr int MaxRedirects = 10;

    // `extraCaFile` empty: the system's CAs only. `error` says why the CA file could not be used.
    explicit QtHttpTransport(const QString& extraCaFile, QString* error = nullptr);

    QCoro::Task<HttpResponse> exchange(HttpRequest request,
                                       std::shared_ptr<Cancellation> cancellation) override;

    // Plain http is allowed only to this machine.
    [[nodiscard]] static bool isAllowedUrl(const QUrl& url);
    [[nodiscard]] static bool isLoopbackHost(const QString& host);
    // Why `text` cannot be the back office's base URL, or nothing when it can: an absolute https
    // URL (http only for this machine) with a host and no user, query or fragment.
    [[nodiscard]] static QString baseUrlProblem(const QString& text);

private:
    QCoro::Task<HttpResponse> exchangeOnce(const HttpRequest& request, Cancellation& cancellation);

    // Made at the first request: it loads the TLS library, which the first frame does not need.
    const QSslConfiguration& ssl();

    QNetworkAccessManager m_network;
    QList<QSslCertificate> m_extraCas;
    std::optional<QSslConfiguration> m_ssl;
};

} // namespace tillora
