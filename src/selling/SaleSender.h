#pragma once

#include "backoffice/Sale.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <optional>
#include <string>

namespace tillora {

class ApiClient;

// The outcome of one sale post: "fresh" (accepted), "pending" (419 or 5xx), "failed" (any other
// answer, and a 2xx that says "success": false) or "unresolved" (no answer, or a page that is not
// the back office's), with the answer's status and body when one came.
struct SendOutcome {
    std::string state;
    int status = 0; // 0: no answer
    QByteArray body;

    // A 409 whose body says the back office already holds this transaction.
    [[nodiscard]] bool alreadyProcessed() const;
    // For the shop: "<status>: <the answer's message>", or nothing when there was no answer.
    [[nodiscard]] std::string answerText() const;
};

// Posts one sale to "/new-sale" with its own 5-second limit. A 401 here locks nothing.
class SaleSender {
public:
    static constexpr qint64 TimeoutMs = 5000;

    explicit SaleSender(ApiClient& client)
        : m_client(client) {}

    QCoro::Task<SendOutcome> send_sale(const Sale& sale);
    // A queued sale is posted with what the queue keeps of it.
    QCoro::Task<SendOutcome> send_sale(const QueuedSale& queued);
    // A 2xx body the back office would send: empty, or a JSON object.
    [[nodiscard]] static bool isBackOfficeAnswer(const QByteArray& body);

private:
    QCoro::Task<SendOutcome> post(QByteArray body);

    ApiClient& m_client;
};

} // namespace tillora
