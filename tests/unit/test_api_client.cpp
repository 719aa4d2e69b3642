/*
 * Checks how ApiClient turns calls into HTTP requests, and answers, failures and timeouts into an
 * ApiResult. No network or real time is involved: a test scripts what the transport will do,
 * starts a task, then reads the requests the transport recorded. Pipeline wires the fakes to one
 * client and stands in for the session, so the test sets the token and reads the notices directly.
 * Its run() is for calls that finish at once; a hung call is started by hand and ended by
 * advancing the clock. Requests are recorded in sending order, which the indexes below rely on.
 */
#include "backoffice/ApiClient.h"
#include "selling/SaleSender.h"
#include "support/MemoryLocalStore.h"
#include "support/ScriptedTransport.h"
#include "support/VirtualClock.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tillora;
using namespace tillora::testing;

namespace {

struct Pipeline : SessionCredentials {
    ScriptedTransport transport;
    VirtualClock clock;
    MemoryLocalStore storage;
    // Unset means signed out. An empty string is a different state, and the header test covers
    // both.
    std::optional<std::string> token;
    std::vector<std::string> notices;
    // Declared last because its constructor is handed the members above, which must already exist;
    // it is also destroyed before them.
    ApiClient client;

    explicit Pipeline(QString baseUrl = QStringLiteral("https://bo.test/api"))
        : client(transport, clock, storage, std::move(baseUrl), this) {}

    [[nodiscard]] std::optional<std::string> sessionToken() const override { return token; }
    void unauthorized(const std::string& path) override { notices.push_back(path); }

    // Runs a task that needs no clock movement. If it is still waiting, the expectation fails and
    // an empty ApiResult comes back, so the test carries on instead of reading a missing value.
    ApiResult run(QCoro::Task<ApiResult> task) {
        auto outcome = start(std::move(task));
        EXPECT_TRUE(outcome->done()) << "a scripted answer completes at once";
        return outcome->value.value_or(ApiResult{});
    }
    // Fully encoded, so that escapes such as %2F stay visible to the comparison. An index with no
    // request throws from at().
    [[nodiscard]] QString sentUrl(std::size_t index = 0) const {
        return transport.requests.at(index).url.toString(QUrl::FullyEncoded);
    }
    [[nodiscard]] std::string sentBody(std::size_t index = 0) const {
        return transport.requests.at(index).body.toStdString();
    }
};

struct ClassifyCase {
    const char* name;
    int status;
    const char* body;
    const char* expected;
};

void PrintTo(const ClassifyCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

// Calls the static classify() directly, so these cases need no transport, clock or session.
class Classification : public ::testing::TestWithParam<ClassifyCase> {};

} // namespace

TEST_P(Classification, StatusAndBodyBecomeOneRecord) {
    const ClassifyCase& c = GetParam();
    const ApiResult result = ApiClient::classify(c.status, QByteArray(c.body));
    EXPECT_EQ(result.record, Json::parse(c.expected)) << result.record.dump();
}

// On success the body's members are laid over the defaults: ok_overrides replaces both success and
// status. A body that is not a JSON object adds nothing, so a list with status 201 leaves just
// those two. Failures are stricter and take only message, plus errors for 422:
// unauthorized_message drops its data member, and server_error_message drops retry. The case names
// become test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, Classification,
    ::testing::Values(
        ClassifyCase{"ok_empty", 200, "", R"({"success":true,"status":200})"},
        ClassifyCase{"no_content", 204, "", R"({"success":true,"status":204})"},
        ClassifyCase{"ok_members", 200, R"({"data":[1],"message":"hi"})",
                     R"({"success":true,"status":200,"data":[1],"message":"hi"})"},
        ClassifyCase{"ok_overrides", 200, R"({"success":false,"status":"pairing"})",
                     R"({"success":false,"status":"pairing"})"},
        ClassifyCase{"ok_null_body", 200, "null", R"({"success":true,"status":200})"},
        ClassifyCase{"ok_list_body", 201, "[1,2]", R"({"success":true,"status":201})"},
        ClassifyCase{"ok_number_body", 200, "42", R"({"success":true,"status":200})"},
        ClassifyCase{"ok_not_json", 200, "<html>", R"({"success":true,"status":200})"},
        ClassifyCase{"unauthorized_default", 401, "", R"({"success":false,"status":401,
                     "message":"Unauthorized session. Please log in again."})"},
        ClassifyCase{"unauthorized_message", 401, R"({"message":"Token expired","data":1})",
                     R"({"success":false,"status":401,"message":"Token expired"})"},
        ClassifyCase{
            "unauthorized_empty_message", 401, R"({"message":""})",
            R"({"success":false,"status":401,"message":"Unauthorized session. Please log in again."})"},
        ClassifyCase{"validation_default", 422, "{}",
                     R"({"success":false,"status":422,"message":"Validation failed.","errors":{}})"},
        ClassifyCase{"validation_message_only", 422, R"({"message":"Bad PIN"})",
                     R"({"success":false,"status":422,"message":"Bad PIN","errors":{}})"},
        ClassifyCase{
            "validation_errors", 422, R"({"errors":{"password":["Wrong PIN"]}})",
            R"({"success":false,"status":422,"message":"Validation failed.","errors":{"password":["Wrong PIN"]}})"},
        ClassifyCase{"server_error_page", 500, "<h1>Oops</h1>",
                     R"({"success":false,"status":500,"message":"HTTP error 500"})"},
        ClassifyCase{"server_error_message", 503, R"({"message":"Maintenance","retry":5})",
                     R"({"success":false,"status":503,"message":"Maintenance"})"},
        ClassifyCase{"redirect_unfollowed", 302, "",
                     R"({"success":false,"status":302,"message":"HTTP error 302"})"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Base and path are joined by exactly one slash, whichever of them brings it. A base that already
// ends in /auth absorbs a leading /auth of the path, so /api/auth with /auth/verify gives
// /api/auth/verify. Other paths are appended whole, so /devices becomes /api/auth/devices. The
// bare path /auth leaves just the trailing slash.
TEST(ApiClientUrls, BaseUrlAndPathRules) {
    struct Case {
        const char* base;
        const char* path;
        const char* url;
    };
    const Case cases[] = {
        {"https://bo.test/api//", "devices", "https://bo.test/api/devices"},
        {"https://bo.test/api/", "/devices", "https://bo.test/api/devices"},
        {"https://bo.test", "/products/all", "https://bo.test/products/all"},
        {"https://bo.test/api/auth", "/auth", "https://bo.test/api/auth/"},
        {"https://bo.test/api/auth", "/auth/verify", "https://bo.test/api/auth/verify"},
        {"https://bo.test/api/auth/", "/auth/login", "https://bo.test/api/auth/login"},
        {"https://bo.test/api/auth", "/devices", "https://bo.test/api/auth/devices"},
        {"https://bo.test/api", "/auth/login", "https://bo.test/api/auth/login"},
    };
    for (const Case& c : cases) {
        // A new pipeline for each case keeps its request at index 0, where sentUrl() looks by
        // default.
        Pipeline p(QString::fromLatin1(c.base));
        p.run(p.client.request(QString::fromLatin1(c.path), ApiClient::RequestOptions()));
        EXPECT_EQ(p.sentUrl(), QString::fromLatin1(c.url)) << c.base << " + " << c.path;
    }
}

TEST(ApiClientHeaders, BuiltInOrderWithOnlyTheHeadersThatApply) {
    Pipeline p;
    p.run(p.client.request(QStringLiteral("/devices"), ApiClient::RequestOptions()));
    ASSERT_EQ(p.transport.requests[0].headers.size(), 1u);
    EXPECT_EQ(p.transport.header(0, "Accept"), "application/json");
    EXPECT_FALSE(p.transport.hasHeader(0, "Content-Type"));
    EXPECT_FALSE(p.transport.hasHeader(0, "Authorization"));

    // Set but empty must behave like unset, otherwise the header would be a bare "Bearer" with no
    // token.
    p.token = "";
    p.run(p.client.request(QStringLiteral("/devices"), ApiClient::RequestOptions()));
    EXPECT_FALSE(p.transport.hasHeader(1, "Authorization")) << "an empty token sends none";

    p.token = "tok-1";
    ApiClient::RequestOptions options;
    options.method = "POST";
    options.body = "{}";
    // The lower-case accept must match the built-in Accept whatever its case: it replaces the
    // value in place, and the built-in name and position stay. X-Trace matches none, so it goes
    // last, making four headers and not five.
    options.headers = {{"accept", "text/plain"}, {"X-Trace", "7"}};
    p.run(p.client.request(QStringLiteral("/new-sale"), options));
    const auto& headers = p.transport.requests[2].headers;
    ASSERT_EQ(headers.size(), 4u);
    EXPECT_EQ(headers[0], std::make_pair(QByteArray("Accept"), QByteArray("text/plain")));
    EXPECT_EQ(headers[1], std::make_pair(QByteArray("Content-Type"), QByteArray("application/json")));
    EXPECT_EQ(headers[2], std::make_pair(QByteArray("Authorization"), QByteArray("Bearer tok-1")));
    EXPECT_EQ(headers[3], std::make_pair(QByteArray("X-Trace"), QByteArray("7")));
}

// Both requests use one client, so a token remembered from construction or from the first call
// would show up in the second header.
TEST(ApiClientHeaders, TokenIsReadWhenEachRequestStarts) {
    Pipeline p;
    p.token = "first";
    p.run(p.client.verify());
    p.token = "second";
    p.run(p.client.verify());
    EXPECT_EQ(p.transport.header(0, "Authorization"), "Bearer first");
    EXPECT_EQ(p.transport.header(1, "Authorization"), "Bearer second");
}

TEST(ApiClientHeaders, DefaultTokenSourceIsTheStoredSessionToken) {
    ScriptedTransport transport;
    VirtualClock clock;
    MemoryLocalStore storage;
    storage.values["pos_auth_token"] = "stored-token";
    // With no credentials object passed, the client has to fall back to the token in storage.
    ApiClient client(transport, clock, storage, QStringLiteral("https://bo.test"));
    auto outcome = start(client.verify());
    // Index 1 because a request without a body has no Content-Type: Accept comes first and
    // Authorization follows it.
    EXPECT_EQ(transport.requests.at(0).headers.at(1).second, "Bearer stored-token");
}

TEST(ApiClientTimeout, UnansweredRequestTimesOutAfterFifteenSeconds) {
    Pipeline p;
    p.transport.hang();
    // Started by hand, since run() expects the task to be finished on return.
    auto outcome = start(p.client.getProducts());
    // One millisecond short of the limit, then the last one: 14999 + 1 = 15000. This pins the
    // limit from both sides.
    p.clock.advance(14999);
    EXPECT_FALSE(outcome->done());
    p.clock.advance(1);
    // Must be an ASSERT, because the next check dereferences the value, which is there only once
    // the task is done.
    ASSERT_TRUE(outcome->done());
    EXPECT_EQ(outcome->value->record, Json::parse(R"({"success":false,"status":0,
        "message":"Request timed out while contacting the server."})"));
    EXPECT_EQ(p.clock.pendingTimers(), 0u);
}

TEST(ApiClientTimeout, CallerTimeoutAndTimerStoppedOnAnswer) {
    Pipeline p;
    p.transport.hang();
    ApiClient::RequestOptions options;
    options.timeoutMs = 500;
    auto outcome = start(p.client.request(QStringLiteral("/x"), options));
    p.clock.advance(500);
    EXPECT_TRUE(outcome->done());

    // The first request's timer has already fired, so a timer counted below could only come from
    // this answered one.
    p.transport.answer(200);
    p.run(p.client.verify());
    EXPECT_EQ(p.clock.pendingTimers(), 0u) << "an answered request leaves no timer behind";
}

// The client gets a scope of its own so that it is destroyed while the transport and clock live
// on. The clock can then be asked whether the abandoned request left its timeout behind.
TEST(ApiClientTimeout, AnUnawaitedLogoutEndsWhenTheClientGoes) {
    ScriptedTransport transport;
    VirtualClock clock;
    MemoryLocalStore storage;
    transport.hang();
    {
        ApiClient client(transport, clock, storage, QStringLiteral("https://bo.test"));
        // Storage is empty here, so the token in the header can only have come from this argument.
        // That lets a session be ended after its token has been replaced.
        client.endSession("replaced-token");
        ASSERT_EQ(transport.requests.size(), 1u);
        EXPECT_EQ(transport.requests[0].url.path(), "/logout");
        EXPECT_EQ(transport.header(0, "Authorization"), "Bearer replaced-token");
        // The pending timeout shows that the request is still waiting when the scope closes;
        // without that, the check after the scope would prove nothing.
        EXPECT_EQ(clock.pendingTimers(), 1u);
    }
    // The request resumed and finished: nothing is left waiting for an answer.
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(ApiClientFailures, TransportFailuresCarryTheirOwnTextOrTheFallback) {
    Pipeline p;
    p.transport.fail(QStringLiteral("Connection refused"));
    EXPECT_EQ(p.run(p.client.verify()).record,
              Json::parse(R"({"success":false,"status":0,"message":"Connection refused"})"));
    // An empty failure text must not reach the user as a blank message, so the fallback wording
    // takes its place.
    p.transport.fail({});
    EXPECT_EQ(p.run(p.client.verify()).message(), "Network request failed");
}

TEST(ApiClientUnauthorized, NoticeReachesTheCallbackBeforeTheCaller) {
    Pipeline p;
    p.transport.answer(401, R"({"message":"expired"})");
    // Receives whether a notice had been recorded by the time the awaiting caller resumed. The
    // starting value does not decide the result, as the task must be done before this is checked
    // and so has overwritten it.
    bool callbackSawResult = true;
    Pipeline* pipeline = &p;
    // The lambda captures nothing and takes pointers as parameters on purpose. The closure is a
    // temporary that is gone after this statement, while parameters are copied into the coroutine
    // frame and stay valid if it suspends.
    auto outcome = start([](Pipeline* q, bool* sawResult) -> QCoro::Task<ApiResult> {
        ApiResult result = co_await q->client.login("a@b.c", "1234", "term");
        *sawResult = !q->notices.empty();
        co_return result;
    }(pipeline, &callbackSawResult));
    ASSERT_TRUE(outcome->done());
    EXPECT_TRUE(callbackSawResult);
    ASSERT_EQ(p.notices.size(), 1u);
    // The login request goes to /auth/login, but the notice carries the path without its /auth
    // prefix.
    EXPECT_EQ(p.notices[0], "/login");

    // The prefix is dropped only where it is present: /devices is reported unchanged, and /auth
    // alone becomes "/" and not an empty string. Notices pile up over the loop, so back() is the
    // latest one.
    for (const auto& [path, noticePath] : std::vector<std::pair<const char*, const char*>>{
             {"/auth/verify", "/verify"}, {"/devices", "/devices"}, {"/auth", "/"}}) {
        p.transport.answer(401);
        p.run(p.client.request(QString::fromLatin1(path), ApiClient::RequestOptions()));
        EXPECT_EQ(p.notices.back(), noticePath) << path;
    }
}

// Bodies are compared as text, not as parsed JSON, so a changed member order or a null left out
// fails the test too.
TEST(ApiEndpoints, EachSendsItsMethodPathAndExactBody) {
    Pipeline p;
    p.run(p.client.login("ada@shop.test", "4321", "term-9"));
    // The absent third member of the scan code must be sent as an explicit null labelUuid. The
    // client member of the body is not an argument here; ApiClient adds it.
    p.run(p.client.registerDevice(ScanCode{"PAIR-1", "#PAIR-1", std::nullopt}, true,
                                  "0f8fad5b-d9cb-469f-a165-70867728950e", "desktop"));
    p.run(p.client.activate_and_load_data("term-9"));
    // Sends through the same client, so its request lands in the same transport as the fourth, at
    // index 3.
    SaleSender sales(p.client);
    // Only two fields are set, so the expected body also fixes what an untouched sale sends: zero
    // totals, empty lists, null customer fields and the state "fresh".
    Sale sale;
    sale.transactionId = "cart-1";
    sale.paymentMethod = "cash";
    EXPECT_TRUE(start(sales.send_sale(sale))->done());
    struct Expected {
        const char* method;
        const char* path;
        const char* body;
    };
    const Expected expected[] = {
        {"POST", "/api/auth/login",
         R"({"email":"ada@shop.test","password":"4321","terminal_token":"term-9","abilities":["pos:access","pos:transactions","pos:offline-sync"]})"},
        {"POST", "/api/auth/register-device",
         R"({"code":{"raw":"PAIR-1","productUuid":"#PAIR-1","labelUuid":null},"is_safe":true,"finger_print":"0f8fad5b-d9cb-469f-a165-70867728950e","client":"tillora","runtime":"desktop"})"},
        {"POST", "/api/auth/device-activation", R"({"terminal_token":"term-9"})"},
        {"POST", "/api/new-sale",
         R"({"transaction_id":"cart-1","client_id":null,"payment_method":"cash","is_refund":false,"products":[],"labels":[],"subtotal":0,"discount_total":0,"total":0,"customer_name":null,"customer_phone":null,"customer_email":null,"state":"fresh"})"},
    };
    // Row i is matched with request i, so the table must keep the order of the calls above.
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(p.transport.requests[i].method, expected[i].method);
        EXPECT_EQ(p.transport.requests[i].url.path(), expected[i].path);
        EXPECT_EQ(p.sentBody(i), expected[i].body);
    }

    // A second pipeline starts its request indexes at 0 again, in step with the table below.
    Pipeline q;
    q.run(q.client.getProducts());
    q.run(q.client.verify());
    q.run(q.client.logout());
    q.run(q.client.logoutAll());
    q.run(q.client.getDevices());
    q.run(q.client.getStaffs());
    q.run(q.client.getMe());
    const std::pair<const char*, const char*> bodiless[] = {{"GET", "/api/products/all"},
                                                            {"GET", "/api/auth/verify"},
                                                            {"POST", "/api/logout"},
                                                            {"POST", "/api/logout-all"},
                                                            {"GET", "/api/devices"},
                                                            {"GET", "/api/staffs/all"},
                                                            {"GET", "/api/me"}};
    for (std::size_t i = 0; i < std::size(bodiless); ++i) {
        EXPECT_EQ(q.transport.requests[i].method, bodiless[i].first);
        EXPECT_EQ(q.transport.requests[i].url.path(), bodiless[i].second);
        EXPECT_TRUE(q.transport.requests[i].body.isEmpty());
        // Applies to the POST calls as well: the content type follows the body, not the method.
        EXPECT_FALSE(q.transport.hasHeader(i, "Content-Type"));
    }
}

// The password must not outlive its exchange in this process's memory (a core file, a swap page):
// however the exchange ends, the buffer handed to the transport is zeroed.
TEST(ApiEndpoints, TheSignInBodyIsWipedWhenItsExchangeEnds) {
    // Each entry scripts one way for the exchange to end, and is applied before the login starts.
    const std::vector<std::pair<const char*, std::function<void(Pipeline&)>>> endings{
        {"accepted", [](Pipeline& p) { p.transport.answer(200, R"({"success":true,"data":{}})"); }},
        {"refused", [](Pipeline& p) { p.transport.answer(422, R"({"message":"Wrong PIN"})"); }},
        {"no answer", [](Pipeline& p) { p.transport.fail(QStringLiteral("Connection refused")); }},
        {"timed out", [](Pipeline& p) { p.transport.hang(); }},
    };
    for (const auto& [name, ending] : endings) {
        SCOPED_TRACE(name);
        Pipeline p;
        ending(p);
        auto outcome = start(p.client.login("ada@shop.test", "4321", "term-9"));
        // Only the hung case needs this, to reach the 15-second default timeout; the others have
        // already finished.
        p.clock.advance(15000);
        ASSERT_TRUE(outcome->done());
        // The recorded request still holds the password, which shows that it was sent, while
        // bodiesAsSent gives the buffer the client handed over, where the wiping must show.
        EXPECT_NE(p.sentBody().find(R"("password":"4321")"), std::string::npos) << "it was sent";
        ASSERT_EQ(p.transport.bodiesAsSent.size(), 1u);
        const QByteArray& handedOver = p.transport.bodiesAsSent[0];
        EXPECT_EQ(handedOver.count('\0'), handedOver.size()) << handedOver.toStdString();
    }
}

// The identifier is percent-encoded so that it cannot add a segment, a query or a fragment: a/b
// becomes a%2Fb, and ?q becomes %3Fq. A literal percent sign becomes %25, so it cannot be read as
// the start of an escape.
TEST(ApiEndpoints, RevokeDeviceKeepsTheIdentifierInOnePathSegment) {
    const std::pair<const char*, const char*> cases[] = {
        {"42", "https://bo.test/api/devices/42"},     {"../x", "https://bo.test/api/devices/..%2Fx"},
        {"a/b", "https://bo.test/api/devices/a%2Fb"}, {"?q", "https://bo.test/api/devices/%3Fq"},
        {"#f", "https://bo.test/api/devices/%23f"},   {"a b%", "https://bo.test/api/devices/a%20b%25"},
    };
    for (const auto& [identifier, url] : cases) {
        Pipeline p;
        p.run(p.client.revokeDevice(identifier));
        EXPECT_EQ(p.transport.requests.at(0).method, "DELETE");
        EXPECT_EQ(p.sentUrl(), QString::fromLatin1(url)) << identifier;
    }
    // Encoding cannot help with these. Dots are left as they are, and a segment of "." or ".." is
    // resolved away under URL rules, so the DELETE would address a parent path; an empty one would
    // name no device.
    for (const char* identifier : {"", ".", ".."}) {
        Pipeline p;
        // The refusal is an ordinary failed result that completes at once, as run() expects, so
        // callers need no separate error path.
        const ApiResult result = p.run(p.client.revokeDevice(identifier));
        EXPECT_FALSE(result.success());
        EXPECT_TRUE(p.transport.requests.empty()) << "'" << identifier << "' is not sent";
    }
}
