#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace tillora::backofficedouble {

struct RecordedRequest {
    QByteArray method;
    QByteArray target; // as sent, with any query
    QByteArray path;   // without the query and without a leading "/api" segment
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    [[nodiscard]] QByteArray header(const QByteArray& name) const;
    [[nodiscard]] bool hasHeader(const QByteArray& name) const;
};

struct Answer {
    enum class Mode {
        Respond,   // status, headers and body
        NoAnswer,  // keep the connection open and never answer
        Drop,      // close the connection without a word
        CutShort,  // announce the whole body, send part of it, then reset the connection
        StallBody, // announce the whole body, send part of it, then say nothing more
    };
    Mode mode = Mode::Respond;
    int status = 200;
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    int delayMs = 0;

    [[nodiscard]] static Answer json(int status, QByteArray body) {
        Answer answer;
        answer.status = status;
        answer.body = std::move(body);
        return answer;
    }
    [[nodiscard]] static Answer redirect(int status, const QByteArray& location) {
        Answer answer;
        answer.status = status;
        answer.headers.emplace_back("Location", location);
        return answer;
    }
};

// A real HTTP(S) server on 127.0.0.1 that answers as scripted per method and path, falls back to
// a handler (the demo shop) and records every request it receives.
class DoubleServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<Answer(const RecordedRequest&)>;

    // With `certificatePem`/`keyPem` the server speaks TLS; without, plain HTTP.
    DoubleServer(const QByteArray& certificatePem, const QByteArray& keyPem, QObject* parent = nullptr);
    ~DoubleServer() override;

    bool listen(quint16 port = 0);
    // Connections to the port are refused until it listens again on the same port: a back office
    // that is down while the shop's link stays up.
    void stopListening();
    bool listenAgain();
    [[nodiscard]] quint16 port() const;
    [[nodiscard]] QString baseUrl() const; // scheme, 127.0.0.1, port and "/api"
    [[nodiscard]] QString error() const { return m_error; }

    // `times` < 0: every request from now on; otherwise that many, then the next script or the fallback.
    void script(const QByteArray& method, const QByteArray& path, Answer answer, int times = -1);
    void clearScripts() { m_scripts.clear(); }
    void setFallback(Handler handler) { m_fallback = std::move(handler); }
    // The control paths under "/__double/" let another process script this server.
    void enableControl(bool enabled) { m_controlEnabled = enabled; }

    [[nodiscard]] const std::vector<RecordedRequest>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

signals:
    void requestReceived();

private:
    struct Script {
        Answer answer;
        int remaining;
    };
    class Connection;

    void accept();
    void handle(QTcpSocket* socket, RecordedRequest request);
    [[nodiscard]] Answer answerFor(const RecordedRequest& request);
    [[nodiscard]] Answer control(const RecordedRequest& request);

    std::unique_ptr<QTcpServer> m_server;
    bool m_tls;
    quint16 m_lastPort = 0;
    QString m_error;
    std::map<std::pair<QByteArray, QByteArray>, std::deque<Script>> m_scripts;
    Handler m_fallback;
    bool m_controlEnabled = false;
    std::vector<RecordedRequest> m_requests;
};

} // namespace tillora::backofficedouble
