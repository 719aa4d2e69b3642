#pragma once

#include "ApiResult.h"
#include "ExchangeWatcher.h"
#include "Json.h"
#include "ScanCodeRecord.h"
#include "SessionCredentials.h"
#include "platform/HttpTransport.h"
#include "platform/Lifetime.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tillora {

class Clock;
class HttpTransport;
class LocalStore;

// The request pipeline to the back office: every outcome of a request becomes one ApiResult;
// nothing is ever thrown to a caller.
class ApiClient {
public:
    static constexpr qint64 DefaultTimeoutMs = 15000;
    // The abilities a sign-in asks for, and assumes when an answer names none.
    [[nodiscard]] static std::vector<std::string> defaultAbilities();

    struct RequestOptions {
        QByteArray method = QByteArrayLiteral("GET");
        QByteArray body;
        std::vector<std::pair<QByteArray, QByteArray>> headers;
        qint64 timeoutMs = 0; // 0: the default
        // Set by a caller that may have to end the request before its time-out.
        std::shared_ptr<Cancellation> cancellation;
    };

    // `baseUrlSetting` is the configured root. Without a session the stored token is sent and a
    // 401 is only returned.
    // `watcher`, when given, hears how every exchange ended.
    ApiClient(HttpTransport& transport, Clock& clock, LocalStore& storage, QString baseUrlSetting,
              SessionCredentials* session = nullptr, ExchangeWatcher* watcher = nullptr);
    // Requests nobody awaits are cancelled, so none is left suspended for good.
    ~ApiClient();
    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    [[nodiscard]] const QString& baseUrl() const { return m_baseUrl; }

    QCoro::Task<ApiResult> request(QString path, RequestOptions options);
    // The same request, its answer unread and no one told of a 401: for callers that classify
    // answers by their own rules.
    QCoro::Task<HttpResponse> exchange(QString path, RequestOptions options);

    // Endpoints; each returns the pipeline's result unchanged.
    QCoro::Task<ApiResult> login(const std::string& email, const std::string& password,
                                 const std::string& terminalToken,
                                 std::optional<std::vector<std::string>> abilities = std::nullopt);
    QCoro::Task<ApiResult> registerDevice(const ScanCode& code, bool isSafe, const std::string& fingerPrint,
                                          const std::string& runtime);
    QCoro::Task<ApiResult> activate_and_load_data(const std::string& terminalToken);
    QCoro::Task<ApiResult> getProducts();
    QCoro::Task<ApiResult> getStaffs();
    QCoro::Task<ApiResult> verify();
    QCoro::Task<ApiResult> getMe();
    QCoro::Task<ApiResult> logout();
    QCoro::Task<ApiResult> logoutAll();
    // `logout` for a session this terminal has replaced, under that session's own token. Nothing
    // waits for the answer, and a 401 (the session had ended already) tells no one. The client
    // owns the request: it is cancelled if the client goes first.
    void endSession(const std::string& token);
    QCoro::Task<ApiResult> getDevices();
    QCoro::Task<ApiResult> revokeDevice(const std::string& identifier);

    // Pieces of the pipeline, exposed for their own tests.
    [[nodiscard]] static QString stripTrailingSlashes(QString url);
    [[nodiscard]] static QString normalisePath(const QString& path);
    [[nodiscard]] static QString unauthorizedNoticePath(const QString& normalisedPath);
    [[nodiscard]] static Json readBody(const QByteArray& body);
    [[nodiscard]] static ApiResult classify(int status, const QByteArray& body);

private:
    QCoro::Task<ApiResult> postJson(const char* path, const Json& body);
    QCoro::Task<ApiResult> getJson(const char* path);
    static QCoro::Task<> sendUnawaited(ApiClient& client, QString path, RequestOptions options);

    HttpTransport& m_transport;
    Clock& m_clock;
    LocalStore& m_storage;
    QString m_baseUrl;
    SessionCredentials* m_session;
    ExchangeWatcher* m_watcher;
    std::vector<std::weak_ptr<Cancellation>> m_unawaited;
    Lifetime m_lifetime; // last: an answer that arrives after the client is gone tells no one
};

} // namespace tillora
