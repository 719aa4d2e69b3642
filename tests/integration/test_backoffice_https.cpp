/*
 * Drives the back office client through real HTTP exchanges with a double run by the test itself,
 * then checks both ends: the ApiResult the caller gets and the requests the double recorded. A
 * typical test starts a server, scripts an answer for a method and path, builds a Client on the
 * server's base URL and waits for one call at a time. The whole-day test puts a DemoShop behind
 * the server instead of scripts; the shop keeps state between calls, so pairing, activation,
 * sign-in, sale and revocation must run in that order. The catalogue test needs no server and
 * compares DemoShop objects directly.
 */
#include "CertificateAuthority.h"
#include "DemoShop.h"
#include "DoubleServer.h"
#include "backoffice/ApiClient.h"
#include "backoffice/SaleCodec.h"
#include "platform/QtHttpTransport.h"
#include "platform/SystemClock.h"
#include "selling/SaleSender.h"
#include "support/MemoryLocalStore.h"
#include "support/VirtualClock.h"

#include "support/QtPrinters.h"
#include "support/TestCertificates.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace tillora;
using namespace tillora::backofficedouble;
using tillora::testing::caFile;
using tillora::testing::certificates;
using tillora::testing::MemoryLocalStore;

namespace {

// Starts a double with the shared test certificate. A failed listen is recorded with EXPECT, which
// does not stop the test, so the server is returned either way and later checks fail as well.
std::unique_ptr<DoubleServer> httpsDouble() {
    auto server =
        std::make_unique<DoubleServer>(certificates().serverCertificatePem, certificates().serverKeyPem);
    EXPECT_TRUE(server->listen()) << server->error().toStdString();
    return server;
}

// Bundles an ApiClient with what it needs and acts as its credentials by passing itself to the
// constructor. api is declared last on purpose: members are built in declaration order and
// destroyed in reverse, so the transport, clock, storage and token exist before api and outlive
// it.
struct Client : SessionCredentials {
    QtHttpTransport transport;
    SystemClock clock;
    MemoryLocalStore storage;
    // Assigned directly by the tests. sessionToken() returns the value held at the moment of the
    // call, so a token set after api is built still counts.
    std::optional<std::string> token;
    ApiClient api;

    Client(const QString& baseUrl, const QString& ca)
        : transport(ca)
        , api(transport, clock, storage, baseUrl, this) {}

    [[nodiscard]] std::optional<std::string> sessionToken() const override { return token; }
    // Does nothing, so a 401 leaves the token in place and the test sees the refusal only in the
    // ApiResult.
    void unauthorized(const std::string& /*path*/) override {}

    // Turns the asynchronous call into a blocking one by running a nested event loop until the
    // task finishes. Socket and timer events of this thread are still handled meanwhile.
    ApiResult wait(QCoro::Task<ApiResult> task) { return QCoro::waitFor(std::move(task)); }
};

} // namespace

TEST(BackofficeHttps, RoundTripCarriesExactBodyAndHeaders) {
    auto server = httpsDouble();
    // Scripted paths leave out the /api prefix that the base URL carries: a script for /auth/login
    // answers the request recorded below as /api/auth/login.
    server->script("POST", "/auth/login",
                   Answer::json(200, R"({"data":{"token":"s-1","user":{"id":4}},"extra":[1]})"));
    Client client(server->baseUrl(), caFile());
    client.token = "tok-9";
    const ApiResult result = client.wait(client.api.login("ada@shop.test", "1234", "term-1"));
    // The record is the answer's own object with success and status added beside its keys, so a
    // key the client does not know, such as extra, must come through unchanged.
    EXPECT_EQ(
        result.record,
        Json::parse(R"({"success":true,"status":200,"data":{"token":"s-1","user":{"id":4}},"extra":[1]})"));

    ASSERT_EQ(server->requests().size(), 1u);
    const RecordedRequest& request = server->requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/auth/login");
    // Compared as text, not as parsed JSON, so a change in key order or spacing fails too. The
    // abilities list is added by the client; the test passes only the first three values.
    EXPECT_EQ(
        request.body,
        R"({"email":"ada@shop.test","password":"1234","terminal_token":"term-1","abilities":["pos:access","pos:transactions","pos:offline-sync"]})");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Authorization"), "Bearer tok-9");
}

TEST(BackofficeHttps, EveryEndpointReachesTheDoubleWithItsMethodAndPath) {
    auto server = httpsDouble();
    Client client(server->baseUrl(), caFile());
    client.wait(client.api.registerDevice(ScanCode{"C", "#C", std::nullopt}, true,
                                          "0f8fad5b-d9cb-469f-a165-70867728950e", "desktop"));
    client.wait(client.api.activate_and_load_data("t"));
    client.wait(client.api.getProducts());
    client.wait(client.api.getStaffs());
    QCoro::waitFor(SaleSender(client.api).send_sale(*saleFromJson(Json{{"transaction_id", "cart-1"}})));
    client.wait(client.api.verify());
    client.wait(client.api.getMe());
    client.wait(client.api.logout());
    client.wait(client.api.logoutAll());
    client.wait(client.api.getDevices());
    // The id holds a slash to prove that it is escaped. Sent as it is, a/b would become two path
    // segments instead of the single a%2Fb expected below.
    client.wait(client.api.revokeDevice("a/b"));
    // Entry i is compared with the i-th request recorded, so this list must keep the order of the
    // calls above. A call added there needs its entry at the same place here.
    const std::pair<const char*, const char*> expected[] = {{"POST", "/api/auth/register-device"},
                                                            {"POST", "/api/auth/device-activation"},
                                                            {"GET", "/api/products/all"},
                                                            {"GET", "/api/staffs/all"},
                                                            {"POST", "/api/new-sale"},
                                                            {"GET", "/api/auth/verify"},
                                                            {"GET", "/api/me"},
                                                            {"POST", "/api/logout"},
                                                            {"POST", "/api/logout-all"},
                                                            {"GET", "/api/devices"},
                                                            {"DELETE", "/api/devices/a%2Fb"}};
    // Must be an ASSERT: with fewer requests than expected, the indexing below would read past the
    // end of the list.
    ASSERT_EQ(server->requests().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(server->requests()[i].method, expected[i].first);
        EXPECT_EQ(server->requests()[i].target, expected[i].second);
    }
    // The missing label is sent as an explicit null rather than left out.
    EXPECT_EQ(
        server->requests()[0].body,
        R"({"code":{"raw":"C","productUuid":"#C","labelUuid":null},"is_safe":true,"finger_print":"0f8fad5b-d9cb-469f-a165-70867728950e","client":"tillora","runtime":"desktop"})");
    EXPECT_EQ(server->requests()[1].body, R"({"terminal_token":"t"})");
    // Request 2 is getProducts, a GET without a body, so it has no content type to declare.
    EXPECT_FALSE(server->requests()[2].hasHeader("Content-Type"));
}

TEST(BackofficeHttps, CertificateIsRefusedWithoutTheCa) {
    auto server = httpsDouble();
    Client client(server->baseUrl(), QString());
    const ApiResult result = client.wait(client.api.verify());
    EXPECT_FALSE(result.success());
    // Status 0 marks a call that ended without an accepted HTTP answer. The reason is then found
    // only in message(), as in the timeout, redirect and size tests below.
    EXPECT_TRUE(result.statusIs(0));
    EXPECT_FALSE(result.message().empty());
    EXPECT_TRUE(server->requests().empty()) << "no request may cross an unverified connection";
}

TEST(BackofficeHttps, PlainHttpIsOnlyForThisMachine) {
    // The .invalid domain is reserved and never resolves, so a plain failure is certain here.
    // Looking for https in the message tells a refusal of the scheme from a failed name lookup.
    Client client(QStringLiteral("http://example.invalid/api"), QString());
    const ApiResult result = client.wait(client.api.verify());
    EXPECT_TRUE(result.statusIs(0));
    EXPECT_NE(result.message().find("https"), std::string::npos) << result.message();

    DoubleServer plain({}, {});
    ASSERT_TRUE(plain.listen());
    Client local(plain.baseUrl(), QString());
    plain.script("GET", "/auth/verify", Answer::json(200, R"({"status":"authenticated"})"));
    // The answer has a status key of its own, and that text takes the place of the HTTP code 200
    // in the record. This is why statusIs accepts both words and numbers.
    EXPECT_TRUE(local.wait(local.api.verify()).statusIs("authenticated"));
}

TEST(BackofficeHttps, RedirectFromHttpsToHttpIsRefused) {
    auto server = httpsDouble();
    DoubleServer plain({}, {});
    ASSERT_TRUE(plain.listen());
    // The Location is an absolute http address on the second double, so following it would mean
    // leaving TLS.
    server->script("GET", "/devices", Answer::redirect(302, (plain.baseUrl() + "/devices").toUtf8()));
    Client client(server->baseUrl(), caFile());
    client.token = "secret";
    const ApiResult result = client.wait(client.api.getDevices());
    EXPECT_TRUE(result.statusIs(0));
    EXPECT_NE(result.message().find("Refused a redirect"), std::string::npos) << result.message();
    // The refusal has to come before anything is sent: an error reported after the request went
    // out would already have exposed the token in clear text.
    EXPECT_TRUE(plain.requests().empty());
}

// Follows two hops. The first stays on the same server and keeps the token; the second goes to
// another double, whose different port makes it a different origin, and must arrive without it.
TEST(BackofficeHttps, TokenFollowsSameOriginRedirectsOnly) {
    auto server = httpsDouble();
    auto other = httpsDouble();
    // A Location starting with a slash is resolved against the host, not the base URL, so /api is
    // written out here although the script paths omit it.
    server->script("GET", "/devices", Answer::redirect(307, "/api/devices-moved"));
    server->script("GET", "/devices-moved", Answer::redirect(307, (other->baseUrl() + "/devices").toUtf8()));
    other->script("GET", "/devices", Answer::json(200, R"({"data":[]})"));
    Client client(server->baseUrl(), caFile());
    client.token = "secret";
    const ApiResult result = client.wait(client.api.getDevices());
    EXPECT_TRUE(result.success()) << result.record.dump();
    ASSERT_EQ(server->requests().size(), 2u);
    EXPECT_EQ(server->requests()[1].header("Authorization"), "Bearer secret");
    ASSERT_EQ(other->requests().size(), 1u);
    EXPECT_FALSE(other->requests()[0].hasHeader("Authorization"));
}

TEST(BackofficeHttps, SlowSilentDroppedAndOversizedAnswers) {
    auto server = httpsDouble();
    Client client(server->baseUrl(), caFile());

    Answer silent;
    silent.mode = Answer::Mode::NoAnswer;
    // The final 1 limits the script to one request. Without a count, as for the dropped answer
    // below, it applies every time.
    server->script("GET", "/auth/verify", silent, 1);
    ApiClient::RequestOptions quick;
    // A short limit for this call alone, so the test need not sit through the usual timeout.
    quick.timeoutMs = 300;
    EXPECT_EQ(client.wait(client.api.request(QStringLiteral("/auth/verify"), quick)).message(),
              "Request timed out while contacting the server.");

    // The counterpart of the silent case: an answer 100 ms late is still within the normal timeout
    // and must be delivered.
    Answer slow = Answer::json(200, R"({"late":true})");
    slow.delayMs = 100;
    server->script("GET", "/me", slow, 1);
    EXPECT_EQ(client.wait(client.api.getMe()).member("late"), true);

    Answer dropped;
    dropped.mode = Answer::Mode::Drop;
    server->script("GET", "/devices", dropped); // every time: the transport may retry a dropped GET once
    const ApiResult droppedResult = client.wait(client.api.getDevices());
    EXPECT_TRUE(droppedResult.statusIs(0));
    EXPECT_FALSE(droppedResult.message().empty());

    Answer huge = Answer::json(200, "{}");
    // Only the header claims 104857600 bytes; the body is the two characters of an empty object.
    // The client must therefore refuse on the declared length, before reading that much.
    huge.headers.emplace_back("Content-Length", QByteArray::number(100LL * 1024 * 1024));
    server->script("GET", "/products/all", huge, 1);
    const ApiResult hugeResult = client.wait(client.api.getProducts());
    EXPECT_TRUE(hugeResult.statusIs(0));
    EXPECT_NE(hugeResult.message().find("larger than"), std::string::npos) << hugeResult.message();

    // The body is HTML despite the helper's name, so there is no JSON message to show and the
    // client builds one from the status code.
    server->script("GET", "/staffs/all", Answer::json(500, "<html>down</html>"), 1);
    EXPECT_EQ(client.wait(client.api.getStaffs()).message(), "HTTP error 500");
}

// A replaced session's logout is sent and not awaited; when the terminal closes before it is
// answered, the request is cancelled rather than left suspended for good.
TEST(BackofficeHttps, AnUnansweredLogoutEndsWithItsClient) {
    auto server = httpsDouble();
    Answer silent;
    silent.mode = Answer::Mode::NoAnswer;
    server->script("POST", "/logout", silent, 1);
    // The parts are built one by one instead of through Client, so that api can be destroyed alone
    // while the transport and clock live on to be inspected.
    QtHttpTransport transport(caFile());
    tillora::testing::VirtualClock clock;
    MemoryLocalStore storage;
    auto api = std::make_unique<ApiClient>(transport, clock, storage, server->baseUrl());
    // Nothing is awaited here. The token comes in as an argument, since the session it belongs to
    // has already been replaced.
    api->endSession("replaced");
    QDeadlineTimer deadline(10000);
    // Runs the event loop in slices of at most 20 ms until the logout reaches the double, giving
    // up after 10 seconds so that a request never sent fails the next check instead of hanging.
    while (server->requests().empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(server->requests().size(), 1u);
    EXPECT_EQ(server->requests()[0].header("Authorization"), "Bearer replaced");
    // The one pending timer belongs to the logout still waiting for its answer. Destroying api
    // must remove it, which shows that the suspended request was ended and not just forgotten.
    EXPECT_EQ(clock.pendingTimers(), 1u);
    api.reset();
    EXPECT_EQ(clock.pendingTimers(), 0u) << "the request is still waiting for an answer";
}

TEST(BackofficeHttps, DemoShopServesAWholeDay) {
    auto server = httpsDouble();
    DemoShop shop("PAIR-TEST", "");
    // The fallback answers requests that have no script. It holds shop by reference, so shop must
    // stay alive for as long as requests are served.
    server->setFallback([&shop](const RecordedRequest& request) { return shop.handle(request); });
    Client client(server->baseUrl(), caFile());

    EXPECT_EQ(client
                  .wait(client.api.registerDevice(ScanCode{"WRONG", std::nullopt, std::nullopt}, true, "f",
                                                  "desktop"))
                  .member("status"),
              422);
    const ApiResult paired = client.wait(
        client.api.registerDevice(ScanCode{"PAIR-TEST", "#PAIR-TEST", std::nullopt}, true, "f", "desktop"));
    ASSERT_TRUE(paired.success());
    // Pairing yields the key that both activation and login must present from here on. An unknown
    // key is sent back to pairing, as the next check shows.
    const std::string terminalToken = paired.member("key").get<std::string>();

    EXPECT_TRUE(client.wait(client.api.activate_and_load_data("unknown")).statusIs("pairing"));
    const ApiResult active = client.wait(client.api.activate_and_load_data(terminalToken));
    ASSERT_TRUE(active.statusIs("active"));
    EXPECT_EQ(active.member("branches").size(), 2u);
    EXPECT_EQ(active.member("stores").size(), 3u);
    EXPECT_EQ(active.member("staffs").size(), 4u);

    EXPECT_EQ(client.wait(client.api.login("ada@tillora.test", "0000", terminalToken)).member("status"), 422);
    const ApiResult signedIn = client.wait(client.api.login("ada@tillora.test", "1234", terminalToken));
    ASSERT_TRUE(signedIn.success());
    // From this point each call is made as the signed-in user; the checks on devices and verify
    // depend on it.
    client.token = signedIn.member("data")["token"].get<std::string>();

    const ApiResult products = client.wait(client.api.getProducts());
    ASSERT_TRUE(products.success());
    EXPECT_GE(products.member("data").size(), 60u);

    const Sale sale = *saleFromJson(Json{{"transaction_id", "cart-1-abcdef"}, {"total", 12.5}});
    SaleSender sales(client.api);
    EXPECT_EQ(QCoro::waitFor(sales.send_sale(sale)).state, "fresh");
    // Sends the same transaction id again, as a terminal does when it never saw the first answer.
    // The 409 counts as already processed, and the shop still holds one sale.
    const SendOutcome again = QCoro::waitFor(sales.send_sale(sale));
    EXPECT_EQ(again.status, 409);
    EXPECT_TRUE(again.alreadyProcessed());
    EXPECT_EQ(shop.salesCount(), 1);

    const ApiResult devices = client.wait(client.api.getDevices());
    // One device, although two registrations were tried: the one refused with 422 left nothing
    // behind.
    ASSERT_EQ(devices.member("data").size(), 1u);
    EXPECT_EQ(devices.member("data")[0]["is_current"], true);
    EXPECT_TRUE(client.wait(client.api.verify()).statusIs("authenticated"));
    // The id is a number in the answer but revokeDevice takes text. The device revoked is the
    // current one, so the session ends with it and the next verify gets 401.
    EXPECT_TRUE(
        client.wait(client.api.revokeDevice(std::to_string(devices.member("data")[0]["id"].get<int>())))
            .success());
    EXPECT_TRUE(client.wait(client.api.verify()).statusIs(401));
}

// A large demo shop: the seeded products first, then generated ones up to the count, the same on
// every run, with no code or id given twice.
TEST(DemoShopScale, FillsTheCatalogueUpToTheCountTheSameEveryRun) {
    const DemoShop seeded("PAIR-1", "");
    const DemoShop large("PAIR-1", "", 5000);
    const DemoShop again("PAIR-1", "", 5000);
    ASSERT_EQ(large.products().size(), 5000u);
    EXPECT_EQ(large.products(), again.products());
    for (std::size_t i = 0; i < seeded.products().size(); ++i)
        EXPECT_EQ(large.products()[i], seeded.products()[i]) << "the demo's own products come first";
    // Product uuids and label uuids share this set, so a clash between the two kinds is caught as
    // well. Barcodes get a prefix because a barcode may equal a uuid without being a duplicate.
    std::set<std::string> codes;
    std::set<double> ids;
    int labelled = 0;
    for (const auto& product : large.products()) {
        ids.insert(product["id"].get<double>());
        codes.insert(product["uuid"].get<std::string>());
        if (product.contains("barcode"))
            codes.insert("barcode " + product["barcode"].get<std::string>());
        if (product.contains("labels"))
            for (const auto& label : product["labels"]) {
                codes.insert(label["uuid"].get<std::string>());
                ++labelled;
            }
    }
    EXPECT_EQ(ids.size(), 5000u);
    EXPECT_GT(labelled, 600);
    // A set drops repeats, so its size equals the number of codes inserted only if none occurs
    // twice. With 2 products, 1 barcode and 3 labels it would be 6; one repeated label uuid would
    // make it 5.
    EXPECT_EQ(codes.size(), 5000u +
                                static_cast<std::size_t>(
                                    std::count_if(large.products().begin(), large.products().end(),
                                                  [](const auto& p) { return p.contains("barcode"); })) +
                                static_cast<std::size_t>(labelled));
    EXPECT_EQ(DemoShop("PAIR-1", "", 3).products().size(), seeded.products().size())
        << "a count below the seeded catalogue leaves it whole";
}

int main(int argc, char** argv) {
    // Must exist before any test runs, since the event loops, timers and sockets used above depend
    // on it.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
