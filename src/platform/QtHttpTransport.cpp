#include "QtHttpTransport.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>

namespace tillora {
namespace {

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    const int defaultA = a.scheme() == QLatin1String("https") ? 443 : 80;
    const int defaultB = b.scheme() == QLatin1String("https") ? 443 : 80;
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultA) == b.port(defaultB);
}

void dropHeader(HttpRequest& request, const QByteArray& name) {
    std::erase_if(request.headers, [&name](const auto& header) {
        return header.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

// Resumes on the reply's own finished signal rather than a queued call: a request cancelled while
// its owner is destroyed ends there and then, when no event loop may be left to run a queued one.
class ReplyFinished {
public:
    explicit ReplyFinished(QNetworkReply& reply)
        : m_reply(reply) {}
    [[nodiscard]] bool await_ready() const { return m_reply.isFinished(); }
    void await_suspend(std::coroutine_handle<> handle) {
        m_connection = QObject::connect(&m_reply, &QNetworkReply::finished, [this, handle] {
            QObject::disconnect(m_connection);
            handle.resume(); // may end the frame that holds this awaiter: nothing after it
        });
    }
    void await_resume() const noexcept {}

private:
    QNetworkReply& m_reply;
    QMetaObject::Connection m_connection;
};

// A header value that could end its line early and start another: never sent.
bool isSafeHeaderValue(const QByteArray& value) {
    return !value.contains('\r') && !value.contains('\n') && !value.contains('\0');
}

} // namespace

QtHttpTransport::QtHttpTransport(const QString& extraCaFile, QString* error) {
    if (extraCaFile.isEmpty())
        return;
    const auto certificates = QSslCertificate::fromPath(extraCaFile, QSsl::Pem);
    if (certificates.isEmpty()) {
        if (error)
            *error = QStringLiteral("TILLORA_CA_FILE: no certificate could be read from %1").arg(extraCaFile);
        return;
    }
    m_extraCas = certificates;
}

const QSslConfiguration& QtHttpTransport::ssl() {
    if (!m_ssl) {
        m_ssl = QSslConfiguration::defaultConfiguration();
        m_ssl->setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!m_extraCas.isEmpty())
            m_ssl->addCaCertificates(m_extraCas);
    }
    return *m_ssl;
}

bool QtHttpTransport::isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString QtHttpTransport::baseUrlProblem(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("is not an absolute URL with a host");
    if (url.scheme() != QLatin1String("https") &&
        !(url.scheme() == QLatin1String("http") && isLoopbackHost(url.host())))
        return QStringLiteral("must use https (http only for this machine)");
    if (!url.userInfo().isEmpty())
        return QStringLiteral("must not hold a user name or password");
    if (url.hasQuery() || url.hasFragment())
        return QStringLiteral("must not hold a query (?) or a fragment (#)");
    return {};
}

bool QtHttpTransport::isAllowedUrl(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
}

QCoro::Task<HttpResponse> QtHttpTransport::exchange(HttpRequest request,
                                                    std::shared_ptr<Cancellation> cancellation) {
    if (!cancellation)
        cancellation = std::make_shared<Cancellation>();
    for (const auto& [name, value] : request.headers)
        if (!isSafeHeaderValue(name) || !isSafeHeaderValue(value))
            co_return HttpResponse::failed(
                QStringLiteral("Refused to send a request whose %1 header holds a line break")
                    .arg(QString::fromLatin1(name.left(64))));
    for (int hop = 0;; ++hop) {
        if (!isAllowedUrl(request.url)) {
            co_return HttpResponse::failed(
                QStringLiteral("Refusing to contact %1: the back office must be reached over "
                               "https (plain http only on this machine).")
                    .arg(request.url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
        }
        HttpResponse response = co_await exchangeOnce(request, *cancellation);
        if (response.outcome != HttpResponse::Outcome::Answered || !isRedirect(response.status) ||
            response.location.isEmpty())
            co_return response;
        const QUrl target = request.url.resolved(QUrl(response.location));
        if (hop >= MaxRedirects)
            co_return HttpResponse::failed(QStringLiteral("Too many redirects"));
        if (request.url.scheme() == QLatin1String("https") && target.scheme() != QLatin1String("https"))
            co_return HttpResponse::failed(
                QStringLiteral("Refused a redirect from https to %1").arg(target.scheme()));
        if (!sameOrigin(request.url, target)) {
            // A body (a sale, a password) goes only where it was addressed.
            if (!request.body.isEmpty()) {
                HttpResponse refused = HttpResponse::failed(
                    QStringLiteral("Refused to follow a redirect (%1) to another host").arg(response.status));
                refused.status = response.status;
                co_return refused;
            }
            dropHeader(request, "Authorization");
        }
        const bool keepsMethod = response.status == 307 || response.status == 308;
        if (!keepsMethod && !request.body.isEmpty()) {
            // Following would turn the request into a GET without its body, and its answer would
            // look like the answer to what was sent: a sale would count as received.
            HttpResponse refused = HttpResponse::failed(
                QStringLiteral("The back office redirected the request (%1) instead of answering it")
                    .arg(response.status));
            refused.status = response.status;
            co_return refused;
        }
        if (!keepsMethod && response.status == 303 && request.method != "HEAD")
            request.method = "GET";
        request.url = target;
    }
}

QCoro::Task<HttpResponse> QtHttpTransport::exchangeOnce(const HttpRequest& request,
                                                        Cancellation& cancellation) {
    QNetworkRequest networkRequest(request.url);
    networkRequest.setSslConfiguration(ssl());
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::ManualRedirectPolicy);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setTransferTimeout(0);
    for (const auto& [name, value] : request.headers)
        networkRequest.setRawHeader(name, value);

    if (cancellation.isCancelled())
        co_return HttpResponse::cancelled();

    QNetworkReply* reply = m_network.sendCustomRequest(networkRequest, request.method, request.body);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(
        reply, [](QNetworkReply* r) { r->deleteLater(); });
    bool cancelled = false;
    bool tooLarge = false;
    QObject guard;
    QObject::connect(&cancellation, &Cancellation::cancelled, &guard, [&cancelled, reply] {
        cancelled = true;
        reply->abort();
    });
    // An announced length over the limit is refused as soon as the headers arrive.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &guard, [&tooLarge, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > MaxBodyBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &guard,
                     [&tooLarge, reply](qint64 received, qint64 total) {
                         if (received > MaxBodyBytes || total > MaxBodyBytes) {
                             tooLarge = true;
                             reply->abort();
                         }
                     });

    co_await ReplyFinished(*reply);

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    if (tooLarge)
        co_return HttpResponse::failed(
            QStringLiteral("The answer is larger than %1 bytes").arg(MaxBodyBytes));
    // Cut off by its time limit or its caller: whatever status line came first, the answer is
    // not whole, and a sale "accepted" by half an answer would be lost.
    if (cancelled)
        co_return HttpResponse::cancelled();
    // A reset in the middle of the body or a body that does not decompress is a failure, whatever
    // status line came before it. (Qt also sets content and server errors from the status
    // itself; those are the status's to classify.)
    const int error = reply->error();
    // Qt reports a 400 status as an invalid operation: that is the back office's answer, not a
    // failure of the exchange.
    const bool statusError = error == QNetworkReply::ProtocolInvalidOperationError && status > 0;
    const bool transportError = (error > 0 && error < 200) || (error >= 300 && error < 400 && !statusError);
    if (status == 0 || transportError) {
        const QString text = reply->errorString();
        co_return HttpResponse::failed(text);
    }
    HttpResponse response = HttpResponse::answered(status, reply->readAll());
    if (isRedirect(status))
        response.location = QString::fromUtf8(reply->rawHeader("Location"));
    co_return response;
}

} // namespace tillora
