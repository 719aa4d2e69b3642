#include "SaleSender.h"

#include "backoffice/ApiClient.h"
#include "backoffice/SaleCodec.h"

namespace tillora {

bool SendOutcome::alreadyProcessed() const {
    return status == 409 && readSaleAnswer(body).alreadyProcessed;
}

bool SaleSender::isBackOfficeAnswer(const QByteArray& body) {
    if (body.trimmed().isEmpty())
        return true;
    return readSaleAnswer(body).isObject;
}

std::string SendOutcome::answerText() const {
    if (status == 0)
        return {};
    const std::string message = readSaleAnswer(body).message;
    return std::to_string(status) + ": " + (message.empty() ? "no message" : message);
}

QCoro::Task<SendOutcome> SaleSender::send_sale(const Sale& sale) {
    return post(QByteArray::fromStdString(saleText(sale)));
}

QCoro::Task<SendOutcome> SaleSender::send_sale(const QueuedSale& queued) {
    return post(QByteArray::fromStdString(queuedSaleText(queued)));
}

QCoro::Task<SendOutcome> SaleSender::post(QByteArray body) {
    ApiClient::RequestOptions options;
    options.method = "POST";
    options.body = std::move(body);
    options.timeoutMs = TimeoutMs;
    const HttpResponse response = co_await m_client.exchange(QStringLiteral("/new-sale"), std::move(options));

    SendOutcome outcome;
    if (response.outcome != HttpResponse::Outcome::Answered) {
        outcome.state = "unresolved";
        co_return outcome;
    }
    outcome.status = response.status;
    outcome.body = response.body;
    const bool success = response.status >= 200 && response.status <= 299;
    if (success && !readSaleAnswer(response.body).refused)
        // A proxy's or captive portal's page is not the back office taking the sale; posting it
        // again is safe, the transaction id makes a second copy "already processed".
        outcome.state = isBackOfficeAnswer(response.body) ? "fresh" : "unresolved";
    else if (response.status == 419 || response.status >= 500)
        outcome.state = "pending";
    else
        // Any other answer, and a 2xx whose body says "success": false: the back office's own
        // word that it did not take the sale.
        outcome.state = "failed";
    co_return outcome;
}

} // namespace tillora
