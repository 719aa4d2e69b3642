// The back-office endpoints: each builds a path, a method and a body, and returns the
// pipeline's result unchanged. Body members go out in their documented order.
#include "ApiClient.h"
#include "SessionRecordCodec.h"

#include <string.h>

namespace tillora {
namespace {

void wipe(std::string& text) {
    explicit_bzero(text.data(), text.size());
}

// Zeroes the buffer it shares with every copy of the request body once the exchange is over (or
// abandoned), so that the password does not outlive it in this process's memory. Nobody reads the
// body after its exchange: redirects are refused, so it is never sent twice.
class WipedAfterExchange {
public:
    explicit WipedAfterExchange(QByteArray shared)
        : m_shared(std::move(shared)) {}
    ~WipedAfterExchange() { explicit_bzero(const_cast<char*>(m_shared.constData()), m_shared.size()); }
    WipedAfterExchange(const WipedAfterExchange&) = delete;
    WipedAfterExchange& operator=(const WipedAfterExchange&) = delete;

private:
    QByteArray m_shared;
};

} // namespace

std::vector<std::string> ApiClient::defaultAbilities() {
    return {"pos:access", "pos:transactions", "pos:offline-sync"};
}

QCoro::Task<ApiResult> ApiClient::postJson(const char* path, const Json& body) {
    RequestOptions options;
    options.method = "POST";
    options.body = QByteArray::fromStdString(dumpJson(body));
    co_return co_await request(QString::fromLatin1(path), std::move(options));
}

QCoro::Task<ApiResult> ApiClient::getJson(const char* path) {
    RequestOptions options;
    options.method = "GET";
    co_return co_await request(QString::fromLatin1(path), std::move(options));
}

QCoro::Task<ApiResult> ApiClient::login(const std::string& email, const std::string& password,
                                        const std::string& terminalToken,
                                        std::optional<std::vector<std::string>> abilities) {
    Json body = Json::object();
    body["email"] = email;
    body["password"] = password;
    body["terminal_token"] = terminalToken;
    body["abilities"] = abilities ? Json(*abilities) : Json(defaultAbilities());
    std::string text = dumpJson(body);
    wipe(body["password"].get_ref<std::string&>());
    RequestOptions options;
    options.method = "POST";
    options.body = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    wipe(text);
    const WipedAfterExchange wiped(options.body);
    co_return co_await request(QStringLiteral("/auth/login"), std::move(options));
}

QCoro::Task<ApiResult> ApiClient::registerDevice(const ScanCode& code, bool isSafe,
                                                 const std::string& fingerPrint, const std::string& runtime) {
    Json body = Json::object();
    body["code"] = scanCodeToJson(code);
    body["is_safe"] = isSafe;
    body["finger_print"] = fingerPrint;
    body["client"] = "tillora";
    body["runtime"] = runtime;
    co_return co_await postJson("/auth/register-device", body);
}

QCoro::Task<ApiResult> ApiClient::activate_and_load_data(const std::string& terminalToken) {
    Json body = Json::object();
    body["terminal_token"] = terminalToken;
    co_return co_await postJson("/auth/device-activation", body);
}

QCoro::Task<ApiResult> ApiClient::getProducts() {
    co_return co_await getJson("/products/all");
}

QCoro::Task<ApiResult> ApiClient::getStaffs() {
    co_return co_await getJson("/staffs/all");
}

QCoro::Task<ApiResult> ApiClient::verify() {
    co_return co_await getJson("/auth/verify");
}

QCoro::Task<ApiResult> ApiClient::getMe() {
    co_return co_await getJson("/me");
}

QCoro::Task<ApiResult> ApiClient::logout() {
    RequestOptions options;
    options.method = "POST";
    co_return co_await request(QStringLiteral("/logout"), std::move(options));
}

QCoro::Task<ApiResult> ApiClient::logoutAll() {
    RequestOptions options;
    options.method = "POST";
    co_return co_await request(QStringLiteral("/logout-all"), std::move(options));
}

void ApiClient::endSession(const std::string& token) {
    RequestOptions options;
    options.method = "POST";
    options.headers.emplace_back("Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(token));
    options.cancellation = std::make_shared<Cancellation>();
    std::erase_if(m_unawaited, [](const auto& pending) { return pending.expired(); });
    m_unawaited.push_back(options.cancellation);
    (void)sendUnawaited(*this, QStringLiteral("/logout"), std::move(options));
}

// Touches nothing after the answer: it may resume while the client is being destroyed.
QCoro::Task<> ApiClient::sendUnawaited(ApiClient& client, QString path, RequestOptions options) {
    co_await client.exchange(std::move(path), std::move(options));
}

QCoro::Task<ApiResult> ApiClient::getDevices() {
    co_return co_await getJson("/devices");
}

QCoro::Task<ApiResult> ApiClient::revokeDevice(const std::string& identifier) {
    // One path segment, whatever the identifier holds. A segment of dots alone would still name
    // another path once the URL is resolved, so such an identifier is refused unsent.
    if (identifier.empty() || identifier.find_first_not_of('.') == std::string::npos)
        co_return ApiResult::failure(0, "This device session has no identifier that can be revoked.");
    const QByteArray segment = QByteArray::fromStdString(identifier).toPercentEncoding();
    RequestOptions options;
    options.method = "DELETE";
    co_return co_await request(QStringLiteral("/devices/") + QString::fromLatin1(segment),
                               std::move(options));
}

} // namespace tillora
