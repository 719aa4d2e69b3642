#include "SaleSender.h"

#include "platform/Clock.h"
#include "platform/HttpTransport.h"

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

QCoro::Task<SendOutcome> SaleSender::send_sale(Json sale) {
    QString base = m_baseUrl();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    HttpRequest request;
    request.url = QUrl::fromEncoded((base + QStringLiteral("/new-sale")).toUtf8(), QUrl::TolerantMode);
    request.method = "POST";
    request.headers = {{"Accept", "application/json"}, {"Content-Type", "application/json"}};
    if (const auto token = m_token(); token && !token->empty())
        request.headers.emplace_back("Authorization",
                                     QByteArray("Bearer ") + QByteArray::fromStdString(*token));
    request.body = QByteArray::fromStdString(dumpJson(sale));

    auto cancellation = std::make_shared<Cancellation>();
    const Clock::TimerId timer = m_clock.startTimer(TimeoutMs, [cancellation] { cancellation->cancel(); });
    const HttpResponse response = co_await m_transport.exchange(std::move(request), cancellation);
    m_clock.cancelTimer(timer);

    SendOutcome outcome;
    if (response.outcome != HttpResponse::Outcome::Answered) {
        outcome.state = "unresolved";
        co_return outcome;
    }
    outcome.status = response.status;
    outcome.body = response.body;
    if (response.status >= 200 && response.status <= 299)
        outcome.state = "fresh";
    else if (response.status == 419 || response.status >= 500)
        outcome.state = "pending";
    else
        outcome.state = "failed";
    co_return outcome;
}

} // namespace tillora
