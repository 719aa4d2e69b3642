/*
 * Turns a path and its options into one HTTP exchange, and the response into an ApiResult. The
 * exchange step builds the URL and headers, arms a timer that can cancel the transport's work, and
 * tells the watcher how it ended; the request step wraps it, passes a 401 to the session and
 * classifies the answer. Both are coroutines that can resume after the client is destroyed, so
 * after a co_await they touch members only once the lifetime watch says the client is alive.
 */
#include "ApiClient.h"

#include "platform/Clock.h"
#include "platform/HttpTransport.h"
#include "platform/LocalStore.h"

namespace tillora {
namespace {

const QString AuthPrefix = QStringLiteral("/auth");

// "/auth" as a whole leading path segment.
bool startsWithAuthSegment(const QString& path) {
    // The added slash keeps longer names out: "/auth/login" matches, "/authors" does not.
    return path == AuthPrefix || path.startsWith(AuthPrefix + QLatin1Char('/'));
}

QString withoutAuthSegment(const QString& path) {
    // "/auth/login" gives "/login"; "/auth" alone leaves nothing, and becomes "/" so that the
    // result is still a path.
    const QString rest = path.mid(AuthPrefix.size());
    return rest.isEmpty() ? QStringLiteral("/") : rest;
}

void setHeader(std::vector<std::pair<QByteArray, QByteArray>>& headers, const QByteArray& name,
               const QByteArray& value) {
    for (auto& header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    headers.emplace_back(name, value);
}

std::string nonEmptyText(const Json& body, const char* key) {
    const auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

} // namespace

ApiClient::ApiClient(HttpTransport& transport, Clock& clock, LocalStore& storage, QString baseUrlSetting,
                     SessionCredentials* session, ExchangeWatcher* watcher)
    : m_transport(transport)
    , m_clock(clock)
    , m_storage(storage)
    , m_baseUrl(stripTrailingSlashes(std::move(baseUrlSetting)))
    , m_session(session)
    , m_watcher(watcher) {}

ApiClient::~ApiClient() {
    // Cancelling resumes the request at once; its frame then ends instead of waiting for an answer
    // that can no longer come.
    const auto unawaited = std::exchange(m_unawaited, {});
    // The list was moved out of the member first, so code resumed by a cancel cannot change it
    // during the loop. An entry that no longer locks has no request holding it.
    for (const auto& pending : unawaited)
        if (const auto cancellation = pending.lock())
            cancellation->cancel();
}

// Every trailing slash goes, because the base is joined directly to a path that normalisePath has
// given a leading one.
QString ApiClient::stripTrailingSlashes(QString url) {
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QString ApiClient::normalisePath(const QString& path) {
    return path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
}

QString ApiClient::unauthorizedNoticePath(const QString& normalisedPath) {
    return startsWithAuthSegment(normalisedPath) ? withoutAuthSegment(normalisedPath) : normalisedPath;
}

// Empty, malformed and non-object bodies, such as a bare array, all read as {}, so classify can
// look up members without checking the type first.
Json ApiClient::readBody(const QByteArray& body) {
    if (body.isEmpty())
        return Json::object();
    auto parsed = parseJson(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    return parsed && parsed->is_object() ? std::move(*parsed) : Json::object();
}

ApiResult ApiClient::classify(int status, const QByteArray& body) {
    const Json read = readBody(body);
    if (status == 401) {
        const std::string message = nonEmptyText(read, "message");
        return ApiResult::failure(401,
                                  message.empty() ? "Unauthorized session. Please log in again." : message);
    }
    if (status == 422) {
        const std::string message = nonEmptyText(read, "message");
        ApiResult result = ApiResult::failure(422, message.empty() ? "Validation failed." : message);
        const auto errors = read.find("errors");
        // A missing or null `errors` becomes {}, so fieldErrors returns a map for a 422 rather
        // than nothing.
        result.record["errors"] = errors != read.end() && !errors->is_null() ? *errors : Json::object();
        return result;
    }
    if (status >= 200 && status <= 299) {
        ApiResult result{Json{{"success", true}, {"status", status}}};
        // The body's members replace ours: a 200 carrying {"status":"active"} ends with the text
        // as its status, and statusIs(200) is then false.
        for (const auto& [key, value] : read.items())
            result.record[key] = value;
        return result;
    }
    const std::string message = nonEmptyText(read, "message");
    return ApiResult::failure(status, message.empty() ? "HTTP error " + std::to_string(status) : message);
}

QCoro::Task<HttpResponse> ApiClient::exchange(QString path, RequestOptions options) {
    const QString normalised = normalisePath(path);
    QString sentPath = normalised;
    // A base that already ends in "/auth" would otherwise turn "/auth/login" into
    // "/auth/auth/login".
    if (m_baseUrl.endsWith(AuthPrefix) && startsWithAuthSegment(normalised))
        sentPath = withoutAuthSegment(normalised);

    HttpRequest request;
    // Read as already encoded, so the percent escapes revokeDevice puts into an identifier are not
    // escaped a second time.
    request.url = QUrl::fromEncoded((m_baseUrl + sentPath).toUtf8(), QUrl::TolerantMode);
    request.method = options.method;
    request.body = options.body;

    const std::optional<std::string> token =
        m_session ? m_session->sessionToken() : m_storage.read("pos_auth_token");
    request.headers.emplace_back("Accept", "application/json");
    if (!options.body.isEmpty())
        request.headers.emplace_back("Content-Type", "application/json");
    if (token && !token->empty())
        request.headers.emplace_back("Authorization",
                                     QByteArray("Bearer ") + QByteArray::fromStdString(*token));
    // Applied last so that the caller's values win: endSession replaces the current Authorization
    // with the token of the session it ends.
    for (const auto& [name, value] : options.headers)
        setHeader(request.headers, name, value);

    // The caller and the timer share one cancellation, so either can end the exchange; timedOut
    // records which, as a Cancelled outcome alone does not tell.
    auto cancellation = options.cancellation ? options.cancellation : std::make_shared<Cancellation>();
    const qint64 timeoutMs = options.timeoutMs > 0 ? options.timeoutMs : DefaultTimeoutMs;
    Clock& clock = m_clock; // a port: it outlives this client
    auto timedOut = std::make_shared<bool>(false);
    const Clock::TimerId timer = clock.startTimer(timeoutMs, [cancellation, timedOut] {
        *timedOut = true;
        cancellation->cancel();
    });
    const auto self = m_lifetime.watch();
    HttpResponse response = co_await m_transport.exchange(std::move(request), cancellation);
    // Done through the local reference and before the lifetime check, so the timer is stopped even
    // when the client is gone.
    clock.cancelTimer(timer);
    if (self.alive() && m_watcher)
        if (const auto ending = ExchangeWatcher::endingOf(response, *timedOut))
            m_watcher->exchangeEnded(*ending);
    co_return response;
}

QCoro::Task<ApiResult> ApiClient::request(QString path, RequestOptions options) {
    const QString normalised = normalisePath(path);
    const auto self = m_lifetime.watch();
    const HttpResponse response = co_await exchange(std::move(path), std::move(options));
    switch (response.outcome) {
    case HttpResponse::Outcome::Answered:
        // The session is told before the caller gets the result. The notice path drops the leading
        // segment, so a 401 on "/auth/verify" is reported as "/verify".
        if (response.status == 401 && self.alive() && m_session)
            m_session->unauthorized(unauthorizedNoticePath(normalised).toStdString());
        co_return classify(response.status, response.body);
    // A cancel by the caller ends here too, with the same text and status 0 as a time-out.
    case HttpResponse::Outcome::Cancelled:
        co_return ApiResult::failure(0, "Request timed out while contacting the server.");
    case HttpResponse::Outcome::Failed:
        break;
    }
    // The status is 0 but for a redirect that was refused, which keeps its own.
    co_return ApiResult::failure(response.status, response.error.isEmpty() ? "Network request failed"
                                                                           : response.error.toStdString());
}

} // namespace tillora
