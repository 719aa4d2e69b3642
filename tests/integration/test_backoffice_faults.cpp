// What a misbehaving server on 127.0.0.1 does to a sale and to the client: every row ends with the
// sale accepted exactly once or still queued, and nothing crashes.
#include "CertificateAuthority.h"
#include "DoubleServer.h"
#include "app/PosApp.h"
#include "backoffice/ApiClient.h"
#include "platform/QtHttpTransport.h"
#include "platform/SystemClock.h"
#include "selling/QueueWorker.h"
#include "selling/SaleSender.h"
#include "support/FakeCamera.h"
#include "support/FakeReachability.h"
#include "support/InPlaceHashing.h"
#include "support/MemoryLocalStore.h"
#include "support/RecordingTonePlayer.h"
#include "support/SequenceRandom.h"
#include "support/VirtualClock.h"

#include "support/QtPrinters.h"
#include "support/TestCertificates.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <map>
#include <set>

using namespace tillora;
using namespace tillora::backofficedouble;
using namespace tillora::testing;

namespace {

std::unique_ptr<DoubleServer> makeDouble(bool tls) {
    auto server =
        tls ? std::make_unique<DoubleServer>(certificates().serverCertificatePem, certificates().serverKeyPem)
            : std::make_unique<DoubleServer>(QByteArray(), QByteArray());
    EXPECT_TRUE(server->listen()) << server->error().toStdString();
    return server;
}

QByteArray deepJson(int levels, char open, char close) {
    return QByteArray(levels, open) + QByteArray(levels, close);
}

// A back office that holds each transaction once and answers a second post as already processed.
struct HoldingBackOffice {
    std::map<std::string, int> accepted;
    Answer operator()(const RecordedRequest& request) {
        if (request.path != "/new-sale")
            return Answer::json(404, R"({"message":"not here"})");
        const auto body = Json::parse(request.body.toStdString(), nullptr, false);
        const std::string id = body.is_object() ? body.value("transaction_id", "") : "";
        if (accepted[id]++ > 0)
            return Answer::json(409, R"({"already_processed":true})");
        return Answer::json(201, R"({"success":true})");
    }
};

struct Terminal {
    VirtualClock clock;
    MemoryLocalStore storage;
    FakeReachability reachability;
    SequenceRandom random;
    QtHttpTransport transport;
    RecordingTonePlayer tones;
    FakeCameraSource camera;
    InlineZXingDecoder decoder;
    std::unique_ptr<PosApp> app;

    explicit Terminal(const QString& baseUrl)
        : transport(caFile()) {
        storage.values["pos_auth_token"] = "tok";
        storage.values["pos_is_locked"] = "false\ntok";
        storage.values["pos_auth_user"] = R"({"email":"ada@shop.test"})";
        storage.values["staff"] = R"({"id":4,"name":"Ada","email":"ada@shop.test","client_id":9})";
        storage.values["products"] =
            R"([{"id":1,"uuid":"#P1","name":"Soap","sale_price":5,"available_stock":500}])";
        app = std::make_unique<PosApp>(PosApp::Ports{clock, storage, reachability, random, transport, tones,
                                                     camera, decoder, baseUrl, inPlaceHashing()});
        app->init();
    }

    // `stalls`: the answer never ends, and the post's time limit passes once it has begun.
    // `settle`: the queue's worker, if it started a run, is given time to end it.
    std::string sell(bool stalls = false, bool settle = true) {
        app->baskets()->addToCart(0);
        const std::string id = app->baskets()->activeCart().id;
        app->checkout()->openCheckout();
        app->checkout()->setCashGiven(QStringLiteral("100"));
        if (stalls)
            QTimer::singleShot(500, [this] { clock.advance(SaleSender::TimeoutMs); });
        QCoro::waitFor(app->checkout()->processCheckoutTask());
        // As checkout left it, before the queue's worker posts it again.
        stateAtCheckout = stateOf(id);
        clock.advance(1200);
        if (settle)
            waitForTheQueue();
        return id;
    }
    // The queue's own worker sends what waits whenever the back office answers; the next row's
    // script is laid only once it is done, so that it answers the sale it is meant for.
    void waitForTheQueue() const {
        QElapsedTimer waited;
        waited.start();
        while (app->pendingSales()->isRunning() && waited.elapsed() < 10'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    std::string stateAtCheckout;
    [[nodiscard]] std::string stateOf(const std::string& id) const {
        for (const QueuedSale& queued : app->pendingSales()->sales())
            if (queued.sale.transactionId == id)
                return queued.sale.state;
        return {};
    }
    [[nodiscard]] std::set<std::string> queued() const {
        std::set<std::string> ids;
        for (const QueuedSale& queued : app->pendingSales()->sales())
            ids.insert(queued.sale.transactionId);
        return ids;
    }
};

struct Row {
    const char* name;
    std::function<void(DoubleServer&)> script;
    bool acceptedAtOnce;            // the first post is taken by the back office
    const char* queuedAs = nullptr; // the queued sale's state, where it matters
    bool stalls = false;            // the answer begins and never ends
};

Answer answer(int status, QByteArray body, std::vector<std::pair<QByteArray, QByteArray>> headers = {}) {
    Answer a = Answer::json(status, std::move(body));
    a.headers = std::move(headers);
    return a;
}

std::vector<Row> rows() {
    std::vector<Row> table;
    for (int code : {301, 302, 303, 307, 308}) {
        const bool keeps = code == 307 || code == 308;
        table.push_back(
            {keeps ? "redirectKeepingThePost" : "redirectTurningThePostIntoAGet",
             [code](DoubleServer& server) {
                 server.script("POST", "/new-sale", Answer::redirect(code, "/api/new-sale-moved"), 1);
                 server.script("GET", "/new-sale-moved", Answer::json(200, R"({"success":true})"));
                 server.script("POST", "/new-sale-moved", Answer::json(201, R"({"success":true})"));
             },
             keeps});
    }
    table.push_back({"resetMidBody",
                     [](DoubleServer& server) {
                         Answer cut = Answer::json(200, R"({"success":true,"data":{"receipt":"R-1"}})");
                         cut.mode = Answer::Mode::CutShort;
                         server.script("POST", "/new-sale", cut, 1);
                     },
                     false});
    table.push_back({"bodyThatDoesNotDecompress",
                     [](DoubleServer& server) {
                         server.script("POST", "/new-sale",
                                       answer(200, QByteArray(4096, '\x5A'), {{"Content-Encoding", "gzip"}}),
                                       1);
                     },
                     false});
    table.push_back({"captivePortalPage",
                     [](DoubleServer& server) {
                         server.script("POST", "/new-sale",
                                       answer(200, "<html><body>Sign in to the Wi-Fi</body></html>",
                                              {{"Content-Type", "text/html"}}),
                                       1);
                     },
                     false});
    table.push_back({"deepJson",
                     [](DoubleServer& server) {
                         server.script("POST", "/new-sale", Answer::json(200, deepJson(100000, '{', '}')), 1);
                     },
                     false});
    table.push_back({"okWhoseBodyStalls",
                     [](DoubleServer& server) {
                         Answer stalled = Answer::json(200, R"({"success":true,"data":{"receipt":"R-1"}})");
                         stalled.mode = Answer::Mode::StallBody;
                         server.script("POST", "/new-sale", stalled, 1);
                     },
                     false, "unresolved", true});
    table.push_back({"okThatSaysNo",
                     [](DoubleServer& server) {
                         server.script("POST", "/new-sale",
                                       Answer::json(200, R"({"success":false,"message":"Till closed"})"), 1);
                     },
                     false, "failed"});
    table.push_back({"badRequest",
                     [](DoubleServer& server) {
                         server.script("POST", "/new-sale", Answer::json(400, R"({"message":"Bad sale"})"),
                                       1);
                     },
                     false, "failed"});
    table.push_back({"plainAcceptance",
                     [](DoubleServer& server) {
                         server.script("POST", "/new-sale", Answer::json(201, R"({"success":true})"), 1);
                     },
                     true});
    return table;
}

} // namespace

TEST(BackofficeFaults, EverySaleIsAcceptedExactlyOnceOrStaysQueued) {
    for (const bool tls : {true, false}) {
        auto server = makeDouble(tls);
        Terminal terminal(server->baseUrl());
        std::map<std::string, const char*> sales;
        for (const Row& row : rows()) {
            server->clearScripts();
            row.script(*server);
            const std::string id = terminal.sell(row.stalls);
            sales[id] = row.name;
            const bool queued = terminal.queued().contains(id);
            EXPECT_EQ(queued, !row.acceptedAtOnce) << row.name << (tls ? " https" : " http");
            if (row.queuedAs && queued) {
                EXPECT_EQ(terminal.stateAtCheckout, row.queuedAs) << row.name;
            }
            EXPECT_TRUE(terminal.app->checkout()->showReceiptModal()) << row.name;
            for (const RecordedRequest& request : server->requests())
                EXPECT_FALSE(request.method == "GET" && request.path.startsWith("/new-sale"))
                    << row.name << ": a sale post never becomes a GET";
        }
        // The back office is itself again: the queue drains, each sale taken once.
        server->clearScripts();
        HoldingBackOffice backOffice;
        for (const RecordedRequest& request : server->requests()) {
            if (request.method == "POST" && request.path == "/new-sale-moved")
                ++backOffice
                      .accepted[Json::parse(request.body.toStdString())["transaction_id"].get<std::string>()];
        }
        for (const auto& [id, name] : sales)
            if (!terminal.queued().contains(id) && !backOffice.accepted.contains(id))
                backOffice.accepted[id] = 1; // taken at once by the plain row
        server->setFallback(std::ref(backOffice));
        for (int run = 0; run < 5 && terminal.app->pendingSales()->count() > 0; ++run)
            QCoro::waitFor(terminal.app->pendingSales()->sync_pending_sales());
        EXPECT_EQ(terminal.app->pendingSales()->count(), 0);
        for (const auto& [id, name] : sales)
            EXPECT_EQ(backOffice.accepted[id], 1) << name << ": held exactly once";
    }
}

// A post that the back office sends to another host goes nowhere: the sale stays queued here and
// the other host hears nothing of it.
TEST(BackofficeFaults, ASalePostIsNeverFollowedToAnotherHost) {
    auto server = makeDouble(true);
    auto elsewhere = makeDouble(true);
    elsewhere->script("POST", "/new-sale", Answer::json(201, R"({"success":true})"));
    Terminal terminal(server->baseUrl());
    for (const int code : {307, 308}) {
        server->clearScripts();
        server->script("POST", "/new-sale",
                       Answer::redirect(code, (elsewhere->baseUrl() + "/new-sale").toUtf8()), 1);
        const std::string id = terminal.sell();
        EXPECT_TRUE(terminal.queued().contains(id)) << code;
    }
    EXPECT_TRUE(elsewhere->requests().empty()) << "no sale reached another host";
}

TEST(BackofficeFaults, RedirectedLoginAndRegistrationAreFailures) {
    auto server = makeDouble(true);
    server->script("POST", "/auth/login", Answer::redirect(302, "/api/elsewhere"));
    server->script("GET", "/elsewhere", Answer::json(200, R"({"data":{"token":"t"}})"));
    QtHttpTransport transport(caFile());
    SystemClock clock;
    MemoryLocalStore storage;
    ApiClient api(transport, clock, storage, server->baseUrl());
    const ApiResult result = QCoro::waitFor(api.login("a@b.c", "1234", "term"));
    EXPECT_FALSE(result.success());
    EXPECT_EQ(result.status(), 302);
    EXPECT_NE(result.message().find("redirected"), std::string::npos) << result.message();
    EXPECT_EQ(server->requests().size(), 1u) << "the redirect is not followed";
}

TEST(BackofficeFaults, HeaderValuesWithLineBreaksAreNeverSent) {
    auto server = makeDouble(true);
    QtHttpTransport transport(caFile());
    SystemClock clock;
    MemoryLocalStore storage;
    const std::string tokens[] = {"tok\r\nX-Injected: 1", "tok\nX-Injected: 1", "tok\rX",
                                  std::string("tok\0x", 5)};
    for (const std::string& token : tokens) {
        storage.values["pos_auth_token"] = token;
        ApiClient api(transport, clock, storage, server->baseUrl());
        const ApiResult result = QCoro::waitFor(api.getProducts());
        EXPECT_FALSE(result.success());
    }
    EXPECT_TRUE(server->requests().empty()) << "nothing reached the wire";
}

TEST(BackofficeFaults, DeepJsonIsUnreadableEvenOnASmallStack) {
    // Run where a 1 MB stack is all there is, as on a Windows main thread.
    struct Work {
        bool survived = false;
        static void* run(void* self) {
            auto* work = static_cast<Work*>(self);
            for (const int levels : {10000, 100000})
                for (const auto& [open, close] : {std::pair{'{', '}'}, std::pair{'[', ']'}}) {
                    QByteArray text = deepJson(levels, open, close);
                    if (open == '{') {
                        // Objects need members to be JSON at all.
                        text.clear();
                        for (int i = 0; i < levels; ++i)
                            text += "{\"a\":";
                        text += "1" + QByteArray(levels, '}');
                    }
                    const ApiResult result = ApiClient::classify(200, text);
                    if (!result.success() || result.record.size() != 2)
                        return nullptr;
                }
            work->survived = true;
            return nullptr;
        }
    } work;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 1 << 20);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, &Work::run, &work), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_TRUE(work.survived) << "a deep answer reads as an empty object";
}

TEST(BackofficeSettings, BaseUrlProblems) {
    const std::pair<const char*, bool> cases[] = {
        {"https://bo.example/api", true},
        {"https://bo.example:8443/api/", true},
        {"http://127.0.0.1:8080/api", true},
        {"http://localhost/api", true},
        {"http://bo.example/api", false},
        {"https://bo.example/api?x=1", false},
        {"https://bo.example/api#frag", false},
        {"https://user:secret@bo.example/api", false},
        {"ftp://bo.example/api", false},
        {"bo.example/api", false},
        {"", false},
    };
    for (const auto& [url, fine] : cases)
        EXPECT_EQ(QtHttpTransport::baseUrlProblem(QString::fromLatin1(url)).isEmpty(), fine) << url;
}

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The shop's link stays up while the back office is down for an hour, in three ways. Sales made
// meanwhile wait; once it answers again they drain by themselves within one longest backoff,
// each held once, with no one pressing Sync.
TEST(BackofficeOutage, QueuedSalesDrainByThemselvesWhenTheBackOfficeAnswersAgain) {
    struct Outage {
        const char* name;
        std::function<void(DoubleServer&)> begin;
        bool stalls; // the checkout's own post waits out its time limit
    };
    const Outage outages[] = {
        {"refused", [](DoubleServer& s) { s.stopListening(); }, false},
        {"hanging",
         [](DoubleServer& s) {
             Answer silent;
             silent.mode = Answer::Mode::NoAnswer;
             s.script("POST", "/new-sale", silent);
         },
         true},
        {"unavailable", [](DoubleServer& s) { s.script("POST", "/new-sale", Answer::json(503, "busy")); },
         false},
    };
    constexpr qint64 Hour = 60 * 60 * 1000;
    for (const Outage& outage : outages) {
        auto server = makeDouble(true);
        HoldingBackOffice backOffice;
        server->setFallback(std::ref(backOffice));
        Terminal terminal(server->baseUrl());
        bool down = true;
        // Virtual time moves from one timer to the next; before it moves, a run in progress gets
        // the real time its exchange needs (a back office that never answers, none: once the run's
        // post has reached it, only the post's time limit on the clock ends the run).
        const auto pass = [&](qint64 ms) {
            std::size_t heardBeforeRun = server->requests().size();
            for (qint64 passed = 0; passed < ms;) {
                QElapsedTimer waited;
                waited.start();
                do
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                while (terminal.app->pendingSales()->isRunning() && waited.elapsed() < 2000 &&
                       !(down && outage.stalls && server->requests().size() > heardBeforeRun));
                if (!terminal.app->pendingSales()->isRunning())
                    heardBeforeRun = server->requests().size();
                const qint64 step =
                    std::clamp<qint64>(terminal.clock.untilNextTimer().value_or(ms), 1, ms - passed);
                terminal.clock.advance(step);
                passed += step;
            }
        };

        outage.begin(*server);
        std::set<std::string> sold;
        for (int i = 0; i < 3; ++i)
            sold.insert(terminal.sell(outage.stalls, false));
        EXPECT_EQ(terminal.queued(), sold) << outage.name;
        pass(Hour);
        EXPECT_EQ(terminal.queued(), sold) << outage.name << ": nothing is lost while it is down";
        EXPECT_TRUE(backOffice.accepted.empty()) << outage.name;

        server->clearScripts();
        down = false;
        ASSERT_TRUE(server->listenAgain()) << server->error().toStdString();
        pass(QueueWorker::LongestRetryMs * 6 / 5 + SaleSender::TimeoutMs);
        EXPECT_TRUE(terminal.queued().empty()) << outage.name << ": drained by itself";
        for (const std::string& id : sold)
            EXPECT_EQ(backOffice.accepted[id], 1) << outage.name << ": held exactly once";
        EXPECT_TRUE(terminal.app->authStore()->isOnline()) << outage.name;
    }
}
