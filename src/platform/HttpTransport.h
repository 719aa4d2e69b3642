#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <coroutine>
#include <memory>
#include <utility>
#include <vector>

namespace tillora {

struct HttpRequest {
    QUrl url;
    QByteArray method;
    std::vector<std::pair<QByteArray, QByteArray>> headers; // in the order they are sent
    QByteArray body;
};

struct HttpResponse {
    enum class Outcome {
        Answered,  // a status arrived (the body may be empty when it was cut short by a cancellation)
        Cancelled, // cancelled before any status arrived
        Failed,    // no answer: network, name resolution, refused connection, TLS, refused redirect
    };
    Outcome outcome = Outcome::Failed;
    int status = 0;
    QByteArray body;
    QString error;
    QString location; // a redirect's target, as sent

    [[nodiscard]] static HttpResponse answered(int status, QByteArray body = {}) {
        HttpResponse response;
        response.outcome = Outcome::Answered;
        response.status = status;
        response.body = std::move(body);
        return response;
    }
    [[nodiscard]] static HttpResponse cancelled() {
        HttpResponse response;
        response.outcome = Outcome::Cancelled;
        return response;
    }
    [[nodiscard]] static HttpResponse failed(QString error) {
        HttpResponse response;
        response.error = std::move(error);
        return response;
    }
};

// Cancels one exchange; the owner of the time-out fires it.
class Cancellation : public QObject {
    Q_OBJECT
public:
    void cancel() {
        if (m_cancelled)
            return;
        m_cancelled = true;
        emit cancelled();
    }
    [[nodiscard]] bool isCancelled() const { return m_cancelled; }

    // co_await cancellation.waitCancelled(): resumes, on the same call stack, when cancelled.
    class Awaiter {
    public:
        explicit Awaiter(Cancellation& owner)
            : m_owner(owner) {}
        [[nodiscard]] bool await_ready() const noexcept { return m_owner.isCancelled(); }
        void await_suspend(std::coroutine_handle<> handle) {
            auto connection = std::make_shared<QMetaObject::Connection>();
            *connection = QObject::connect(&m_owner, &Cancellation::cancelled, [connection, handle] {
                QObject::disconnect(*connection);
                handle.resume();
            });
        }
        void await_resume() const noexcept {}

    private:
        Cancellation& m_owner;
    };
    [[nodiscard]] Awaiter waitCancelled() { return Awaiter(*this); }

signals:
    void cancelled();

private:
    bool m_cancelled = false;
};

// One HTTP exchange: URL, method, headers, body, cancellation. Never throws; every outcome is a response.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual QCoro::Task<HttpResponse> exchange(HttpRequest request,
                                               std::shared_ptr<Cancellation> cancellation) = 0;
};

} // namespace tillora
