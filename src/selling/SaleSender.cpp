#include "SaleSender.h"

#include "backoffice/ApiClient.h"

namespace tillora {

bool SendOutcome::alreadyProcessed() const {
    if (status != 409)
        return false;
    const auto body_ = parseJson(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    if (!body_ || !body_->is_object())
        return false;
    const auto flag = body_->find("already_processed");
    return flag != body_->end() && flag->is_boolean() && flag->get<bool>();
}

bool SaleSender::isBackOfficeAnswer(const QByteArray& body) {
    if (body.trimmed().isEmpty())
        return true;
    const auto parsed = parseJson(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    return parsed && parsed->is_object();
}

std::string SendOutcome::answerText() const {
    if (status == 0)
        return {};
    const auto parsed = parseJson(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    const auto message = parsed && parsed->is_object() ? parsed->find("message") : Json::const_iterator{};
    const bool hasMessage = parsed && parsed->is_object() && message != parsed->end() &&
                            message->is_string() && !message->get<std::string>().empty();
    return std::to_string(status) + ": " + (hasMessage ? message->get<std::string>() : "no message");
}

QCoro::Task<SendOutcome> SaleSender::send_sale(Json sale) {
    ApiClient::RequestOptions options;
    options.method = "POST";
    options.body = QByteArray::fromStdString(dumpJson(sale));
    options.timeoutMs = TimeoutMs;
    const HttpResponse response = co_await m_client.exchange(QStringLiteral("/new-sale"), std::move(options));

    SendOutcome outcome;
    if (response.outcome != HttpResponse::Outcome::Answered) {
        outcome.state = "unresolved";
        co_return outcome;
    }
    outcome.status = response.status;
    outcome.body = response.body;
    if (response.status >= 200 && response.status <= 299)
        // A proxy's or captive portal's page is not the back office taking the sale; posting it
        // again is safe, the transaction id makes a second copy "already processed".
        outcome.state = isBackOfficeAnswer(response.body) ? "fresh" : "unresolved";
    else if (response.status == 419 || response.status >= 500)
        outcome.state = "pending";
    else
        outcome.state = "failed";
    co_return outcome;
}

} // namespace tillora
