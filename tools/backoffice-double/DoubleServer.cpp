/*
 * Accepts loopback connections, cuts the byte stream of each into HTTP requests and answers them
 * from scripts, control commands or a fallback handler. A Connection buffers what its socket
 * delivers and passes complete requests to handle(), which asks answerFor() for the Answer,
 * records the request unless it is a control one, and then writes, delays, truncates or withholds
 * the response as the Answer's mode says. Scripts are queued per method and path, and both the C++
 * interface and the control paths fill the same queues. Call listen() first: listenAgain() reuses
 * the port it stored.
 */
#include "DoubleServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <optional>

namespace tillora::backofficedouble {
namespace {

// Limits what one connection may hold unparsed, headers included: 16,777,216 bytes pass, one more
// aborts the socket.
constexpr qsizetype MaxRequestBytes = 16 * 1024 * 1024;

QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 419:
        return "Page Expired";
    case 422:
        return "Unprocessable Content";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Gives the form in which scripts and the fallback see a path: "/api/login?x=1" becomes "/login"
// and "/api" becomes "/", while "/apiary" stays as it is because the prefix must end at a slash.
QByteArray routePath(const QByteArray& target) {
    QByteArray path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    if (path == "/api")
        return "/";
    if (path.startsWith("/api/"))
        path = path.mid(4);
    return path;
}

} // namespace

// The first match wins when a header is repeated. A missing header and an empty one both give an
// empty result; hasHeader() tells them apart.
QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray& name) const {
    for (const auto& header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Reads requests from one socket, one after another (keep-alive), and hands each to the server.
class DoubleServer::Connection : public QObject {
public:
    // The socket is the parent, so the connection is destroyed with it and accept() need not keep
    // a pointer.
    Connection(DoubleServer& server, QTcpSocket* socket)
        : QObject(socket)
        , m_server(server)
        , m_socket(socket) {
        connect(socket, &QTcpSocket::readyRead, this, [this] { read(); });
        // Deletion is deferred because handle() can abort the socket while read() is still
        // looping; deleting at once would destroy this object under its own loop.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    void read() {
        m_buffer += m_socket->readAll();
        if (m_buffer.size() > MaxRequestBytes) {
            m_socket->abort();
            return;
        }
        // One readyRead may bring several requests or only part of one, so this drains the
        // complete ones and leaves the rest in the buffer for the next signal.
        while (auto request = takeRequest())
            m_server.handle(m_socket, std::move(*request));
    }

    // Returns nothing, and leaves the buffer untouched, until a whole request is there; the
    // headers are then parsed again on the next read.
    std::optional<RecordedRequest> takeRequest() {
        const qsizetype headerEnd = m_buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return std::nullopt;
        RecordedRequest request;
        const QList<QByteArray> lines = m_buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        request.path = routePath(request.target);
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.emplace_back(name, value);
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
        }
        // The 4 is the blank line's "\r\n\r\n". With headerEnd 40 and Content-Length 10, 54 bytes
        // must have arrived; without that header the body counts as empty.
        if (m_buffer.size() < headerEnd + 4 + contentLength)
            return std::nullopt;
        request.body = m_buffer.mid(headerEnd + 4, contentLength);
        m_buffer.remove(0, headerEnd + 4 + contentLength);
        return request;
    }

    DoubleServer& m_server;
    QTcpSocket* m_socket;
    QByteArray m_buffer;
};

DoubleServer::DoubleServer(const QByteArray& certificatePem, const QByteArray& keyPem, QObject* parent)
    : QObject(parent)
    , m_tls(!certificatePem.isEmpty()) {
    // An empty certificate selects plain HTTP. With TLS the key must be an elliptic-curve key in
    // PEM form, and clients are not asked for a certificate.
    if (m_tls) {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(certificatePem, QSsl::Pem));
        configuration.setPrivateKey(QSslKey(keyPem, QSsl::Ec, QSsl::Pem));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(configuration);
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    // This signal comes once a socket is in the pending queue, which for QSslServer is after the
    // TLS handshake, so Connection reads decrypted data.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &DoubleServer::accept);
    m_fallback = [](const RecordedRequest&) { return Answer::json(404, R"({"message":"Not found"})"); };
}

// Defined here because the unique_ptr needs the complete QTcpServer type, which the header only
// declares.
DoubleServer::~DoubleServer() = default;

bool DoubleServer::listen(quint16 port) {
    if (!m_server->listen(QHostAddress::LocalHost, port)) {
        m_error = m_server->errorString();
        return false;
    }
    // Port 0 lets the system choose, so the actual port is stored; serverPort() no longer reports
    // it after close().
    m_lastPort = m_server->serverPort();
    return true;
}

void DoubleServer::stopListening() {
    // close() only ends accepting. The accepted sockets are children of m_server, which is how the
    // loop finds them.
    m_server->close();
    // A server that went down takes its open connections with it.
    for (QTcpSocket* socket : m_server->findChildren<QTcpSocket*>())
        socket->abort();
}

bool DoubleServer::listenAgain() {
    return m_server->isListening() || listen(m_lastPort);
}

quint16 DoubleServer::port() const {
    return m_server->serverPort();
}

QString DoubleServer::baseUrl() const {
    return QStringLiteral("%1://127.0.0.1:%2/api")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port());
}

// The path must be in routePath() form, such as "/login". A negative count replaces whatever was
// queued for this key; other counts wait behind the earlier entries.
void DoubleServer::script(const QByteArray& method, const QByteArray& path, Answer answer, int times) {
    auto& queue = m_scripts[{method, path}];
    if (times < 0)
        queue.clear();
    queue.push_back({std::move(answer), times});
}

void DoubleServer::accept() {
    while (QTcpSocket* socket = m_server->nextPendingConnection())
        new Connection(*this, socket);
}

Answer DoubleServer::answerFor(const RecordedRequest& request) {
    // Checked before the scripts, so no script can shadow a control path while control is enabled.
    if (m_controlEnabled && request.path.startsWith("/__double/"))
        return control(request);
    auto it = m_scripts.find({request.method, request.path});
    if (it != m_scripts.end() && !it->second.empty()) {
        Script& script = it->second.front();
        // Copied before pop_front(), which destroys the entry that script refers to. A count of 2
        // drops to 1, then to 0 and is removed; a negative count is never decremented.
        Answer answer = script.answer;
        if (script.remaining > 0 && --script.remaining == 0)
            it->second.pop_front();
        return answer;
    }
    return m_fallback(request);
}

void DoubleServer::handle(QTcpSocket* socket, RecordedRequest request) {
    const bool isControl = m_controlEnabled && request.path.startsWith("/__double/");
    Answer answer = answerFor(request);
    if (!isControl) {
        // Recorded before any delay or drop takes effect, so requests that get no response are
        // listed too, and listeners to the signal already find the entry.
        m_requests.push_back(std::move(request));
        emit requestReceived();
    }
    // The client may disconnect during a delay; the guarded pointer turns null when the socket is
    // deleted.
    QPointer<QTcpSocket> guarded(socket);
    auto send = [guarded, answer] {
        if (!guarded)
            return;
        if (answer.mode == Answer::Mode::NoAnswer)
            return;
        if (answer.mode == Answer::Mode::Drop) {
            guarded->abort();
            return;
        }
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n";
        bool hasType = false;
        bool hasLength = false;
        for (const auto& [name, value] : answer.headers) {
            head += name + ": " + value + "\r\n";
            hasType = hasType || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
            hasLength = hasLength || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
        }
        if (!hasType)
            head += "Content-Type: application/json\r\n";
        // The length is that of the full body even in the truncating modes: a 21-byte body
        // announces 21 and sends 10. A scripted Content-Length takes precedence.
        if (!hasLength)
            head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        head += "\r\n";
        if (answer.mode == Answer::Mode::StallBody) {
            guarded->write(head + answer.body.left(answer.body.size() / 2));
            guarded->flush();
            return;
        }
        if (answer.mode == Answer::Mode::CutShort) {
            guarded->write(head + answer.body.left(answer.body.size() / 2));
            guarded->flush();
            // abort() discards unsent data, so the pause gives the first half time to leave before
            // the reset.
            QTimer::singleShot(50, guarded.data(), [guarded] {
                if (guarded)
                    guarded->abort();
            });
            return;
        }
        guarded->write(head + answer.body);
    };
    if (answer.delayMs > 0)
        QTimer::singleShot(answer.delayMs, socket, send);
    else
        send();
}

Answer DoubleServer::control(const RecordedRequest& request) {
    if (request.path == "/__double/reset") {
        m_scripts.clear();
        m_requests.clear();
        return Answer::json(200, R"({"success":true})");
    }
    if (request.path == "/__double/requests") {
        QJsonArray list;
        // "path" carries the raw target, with its query and any "/api" prefix, unlike the path
        // used to match scripts.
        for (const auto& recorded : m_requests)
            list.append(QJsonObject{{QStringLiteral("method"), QString::fromLatin1(recorded.method)},
                                    {QStringLiteral("path"), QString::fromLatin1(recorded.target)},
                                    {QStringLiteral("body"), QString::fromUtf8(recorded.body)}});
        return Answer::json(
            200,
            QJsonDocument(QJsonObject{{QStringLiteral("requests"), list}}).toJson(QJsonDocument::Compact));
    }
    if (request.path == "/__double/script" && request.method == "POST") {
        const QJsonObject scripted = QJsonDocument::fromJson(request.body).object();
        Answer answer;
        answer.status = scripted.value(QStringLiteral("status")).toInt(200);
        answer.delayMs = scripted.value(QStringLiteral("delayMs")).toInt(0);
        const QJsonValue body = scripted.value(QStringLiteral("body"));
        // A string is sent verbatim, an object or array as compact JSON, and a missing body as an
        // empty one.
        answer.body = body.isString()
                          ? body.toString().toUtf8()
                          : QJsonDocument::fromVariant(body.toVariant()).toJson(QJsonDocument::Compact);
        // An absent or unknown mode keeps the default, Respond.
        const QString mode = scripted.value(QStringLiteral("mode")).toString();
        if (mode == QLatin1String("noAnswer"))
            answer.mode = Answer::Mode::NoAnswer;
        else if (mode == QLatin1String("drop"))
            answer.mode = Answer::Mode::Drop;
        else if (mode == QLatin1String("cut_short"))
            answer.mode = Answer::Mode::CutShort;
        else if (mode == QLatin1String("stall_body"))
            answer.mode = Answer::Mode::StallBody;
        script(scripted.value(QStringLiteral("method")).toString().toLatin1(),
               scripted.value(QStringLiteral("path")).toString().toLatin1(), std::move(answer),
               scripted.value(QStringLiteral("times")).toInt(-1));
        return Answer::json(200, R"({"success":true})");
    }
    return Answer::json(404, R"({"message":"Unknown control path"})");
}

} // namespace tillora::backofficedouble
