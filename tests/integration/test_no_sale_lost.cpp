// Kills a selling terminal at random moments across many checkouts and sync runs, then checks that
// every sale rung up (and so every sale whose receipt was shown) is held by the back office exactly once.
#include "CertificateAuthority.h"
#include "DemoShop.h"
#include "DoubleServer.h"
#include "support/BesideThisProgram.h"
#include "support/QtPrinters.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <sqlite3.h>

using namespace tillora::backofficedouble;

namespace {

// The program that sells in the killed child, built beside this one.
QString saleDriver() {
    return QString::fromStdString(tillora::testing::besideThisProgram("sale_driver").string());
}

void runEventsFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

std::set<std::string> journalled(const QString& file, const char* kind) {
    std::set<std::string> ids;
    QFile journal(file);
    if (!journal.open(QIODevice::ReadOnly))
        return ids;
    const QByteArray prefix = QByteArray(kind) + ' ';
    for (const QByteArray& line : journal.readAll().split('\n'))
        if (line.startsWith(prefix))
            ids.insert(line.mid(prefix.size()).toStdString());
    return ids;
}

// Transaction id -> receipt number of every sale in the terminal's own journal.
std::map<std::string, std::string> laneJournal(const std::string& database) {
    std::map<std::string, std::string> receipts;
    sqlite3* db = nullptr;
    sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT transaction_id, receipt FROM journal", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
        receipts[reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))] =
            reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return receipts;
}

// Transaction id -> marker of every sale the back office holds.
std::multimap<std::string, std::string> heldSales(const std::string& database) {
    std::multimap<std::string, std::string> ids;
    sqlite3* db = nullptr;
    sqlite3_open(database.c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT transaction_id, body FROM sales", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto body = nlohmann::json::parse(
            reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)), nullptr, false);
        const auto name = body.is_object() ? body.find("customer_name") : body.end();
        ids.emplace(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                    body.is_object() && name != body.end() && name->is_string() ? name->get<std::string>()
                                                                                : "");
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ids;
}

// The demo shop behind the double, over HTTPS on loopback, with the authority the terminal trusts
// in a file beside the shop's sales.
struct ShopOnLoopback {
    ServerCertificates certificates = makeServerCertificates();
    QTemporaryDir dir;
    QString caFile = dir.filePath(QStringLiteral("ca.pem"));
    std::string salesDb = dir.filePath(QStringLiteral("backoffice.sqlite3")).toStdString();
    DemoShop shop{"PAIR-KILL", salesDb};
    DoubleServer server{certificates.serverCertificatePem, certificates.serverKeyPem};

    [[nodiscard]] bool open() {
        QFile ca(caFile);
        if (!ca.open(QIODevice::WriteOnly) || ca.write(certificates.caCertificatePem) < 0)
            return false;
        ca.close();
        return server.listen();
    }
};

} // namespace

TEST(NoSaleLost, KilledAtRandomMomentsEverySaleWithAReceiptReachesTheBackOfficeOnce) {
    ShopOnLoopback loopback;
    ASSERT_TRUE(loopback.open());
    QTemporaryDir& dir = loopback.dir;
    const QString& caFile = loopback.caFile;
    const std::string& salesDb = loopback.salesDb;
    DemoShop& shop = loopback.shop;
    DoubleServer& server = loopback.server;

    std::mt19937 chance(20261215);
    bool troubled = true;
    server.setFallback([&](const RecordedRequest& request) {
        if (!troubled || request.path != "/new-sale")
            return shop.handle(request);
        switch (chance() % 6) {
        case 0:
            return Answer::json(503, R"({"message":"busy"})");
        case 1: {
            Answer silent;
            silent.mode = Answer::Mode::NoAnswer;
            return silent;
        }
        case 2: {
            // Accepted, but the answer never arrives.
            (void)shop.handle(request);
            Answer dropped;
            dropped.mode = Answer::Mode::Drop;
            return dropped;
        }
        default:
            return shop.handle(request);
        }
    });

    const QString terminalDir = dir.filePath(QStringLiteral("terminal"));
    QDir().mkpath(terminalDir);
    const QString journal = dir.filePath(QStringLiteral("journal.txt"));
    const auto driver = [&](int seed, const QStringList& extra) {
        auto process = std::make_unique<QProcess>();
        process->setProgram(qEnvironmentVariable("TILLORA_SALE_DRIVER", saleDriver()));
        process->setArguments(QStringList{terminalDir, server.baseUrl(), caFile, journal,
                                          QString::number(seed), QStringLiteral("40")} +
                              extra);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start();
        return process;
    };

    // A short seeded run here; a soak sets TILLORA_KILL_ROUNDS (see bench/README.md).
    const int Rounds = qEnvironmentVariableIsSet("TILLORA_KILL_ROUNDS")
                           ? qEnvironmentVariableIntValue("TILLORA_KILL_ROUNDS")
                           : 12;
    for (int round = 0; round < Rounds; ++round) {
        auto process = driver(round, {});
        ASSERT_TRUE(process->waitForStarted());
        // Most kills land while selling, however slowly the machine starts the terminal; one in
        // four lands anywhere from the start, sign-in and catalogue load included.
        if (chance() % 4 != 0)
            for (int waited = 0;
                 waited < 60'000 && !process->canReadLine() && process->state() != QProcess::NotRunning;
                 waited += 10)
                runEventsFor(10);
        runEventsFor(150 + static_cast<int>(chance() % 900));
        if (process->state() != QProcess::NotRunning)
            ::kill(static_cast<pid_t>(process->processId()), SIGKILL);
        while (process->state() != QProcess::NotRunning)
            runEventsFor(10);
    }

    troubled = false;
    auto drain = driver(999, {QStringLiteral("drain")});
    while (drain->state() != QProcess::NotRunning)
        runEventsFor(20);
    EXPECT_EQ(drain->exitCode(), 0) << "the queue empties once the back office answers";

    const auto receipts = journalled(journal, "receipt");
    const auto rungUp = journalled(journal, "rungup");
    const auto confirmed = journalled(journal, "confirm");
    const auto held = heldSales(salesDb);
    EXPECT_GT(receipts.size(), 20u) << "the rounds rang up enough sales to mean something";
    std::map<std::string, int> heldMarkers;
    for (const auto& [id, marker] : held)
        ++heldMarkers[marker];
    std::map<std::string, std::string> markerOf;
    for (const auto& line : journalled(journal, "marker")) {
        const auto space = line.find(' ');
        markerOf[line.substr(0, space)] = line.substr(space + 1);
    }
    int lost = 0;
    int doubled = 0;
    for (const auto& id : rungUp) {
        lost += held.count(id) == 0 ? 1 : 0;
        EXPECT_EQ(held.count(id), 1u) << id << " was rung up";
        EXPECT_EQ(heldMarkers[markerOf[id]], 1)
            << id << " (" << markerOf[id] << ") reached the back office under another id";
        doubled += heldMarkers[markerOf[id]] > 1 ? 1 : 0;
    }
    for (const auto& id : receipts)
        EXPECT_TRUE(rungUp.contains(id)) << id << " had a receipt";
    for (const auto& [id, marker] : held)
        EXPECT_TRUE(confirmed.contains(id)) << id << " was never confirmed by a cashier";
    // The lane's journal names exactly the sales the back office holds, each under a number of its own.
    const auto lane =
        laneJournal(QDir(terminalDir).filePath(QStringLiteral("tillora.sqlite3")).toStdString());
    std::set<std::string> numbers;
    for (const auto& [id, number] : lane) {
        EXPECT_EQ(held.count(id), 1u) << id << " is journalled but the back office does not hold it";
        EXPECT_TRUE(numbers.insert(number).second) << number << " was given twice";
        EXPECT_EQ(number.find("-T"), std::string::npos) << number << ": the sequence could always count";
    }
    for (const auto& [id, marker] : held)
        EXPECT_TRUE(lane.contains(id)) << id << " is held by the back office but not in the lane's journal";
    std::printf(
        "%d rounds: %zu sales rung up, %zu receipts, %zu held by the back office, %d lost, %d doubled\n",
        Rounds, rungUp.size(), receipts.size(), held.size(), lost, doubled);
}

// A week offline, then the network comes back and the terminal is killed again and again in the
// middle of its long synchronisation runs: every sale reaches the back office, no run posts a sale
// twice, and a run after a kill posts again only the one sale that was in flight at the kill.
TEST(NoSaleLost, KilledDuringLongSyncRunsEachAcceptedSaleIsPostedOnce) {
    ShopOnLoopback loopback;
    ASSERT_TRUE(loopback.open());
    QTemporaryDir& dir = loopback.dir;
    const QString& caFile = loopback.caFile;
    const std::string& salesDb = loopback.salesDb;
    DemoShop& shop = loopback.shop;
    DoubleServer& server = loopback.server;
    int run = 0;
    std::map<std::string, std::vector<int>> postsOf; // transaction id -> the run of each post
    server.setFallback([&](const RecordedRequest& request) {
        if (request.path == "/new-sale") {
            const auto body = nlohmann::json::parse(request.body.toStdString(), nullptr, false);
            if (body.is_object() && body.contains("transaction_id"))
                postsOf[body["transaction_id"].get<std::string>()].push_back(run);
        }
        return shop.handle(request);
    });
    const QString terminalDir = dir.filePath(QStringLiteral("terminal"));
    QDir().mkpath(terminalDir);
    const QString journal = dir.filePath(QStringLiteral("journal.txt"));
    const auto driver = [&](const QStringList& mode) {
        auto process = std::make_unique<QProcess>();
        process->setProgram(qEnvironmentVariable("TILLORA_SALE_DRIVER", saleDriver()));
        process->setArguments(QStringList{terminalDir, server.baseUrl(), caFile, journal, QStringLiteral("1"),
                                          QStringLiteral("3000")} +
                              mode);
        // Posts time out after a minute: on a machine busy with other tests and sanitizers a
        // re-post here can still only come from a kill.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TILLORA_DRIVER_PATIENCE"), QStringLiteral("4"));
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start();
        return process;
    };
    const auto waitFor = [](QProcess& process) {
        while (process.state() != QProcess::NotRunning)
            runEventsFor(10);
    };

    // Queued while offline; nothing is posted while queueing.
    {
        auto queueing = driver({QStringLiteral("queue")});
        waitFor(*queueing);
        ASSERT_EQ(queueing->exitCode(), 0);
    }
    ASSERT_TRUE(postsOf.empty());

    constexpr int Kills = 4;
    int killedMidRun = 0;
    std::mt19937 chance(20261216);
    for (run = 1; run <= Kills; ++run) {
        const std::size_t postedBefore = postsOf.size();
        auto syncing = driver({QStringLiteral("drain")});
        ASSERT_TRUE(syncing->waitForStarted());
        for (int waited = 0;
             waited < 60'000 && !syncing->canReadLine() && syncing->state() != QProcess::NotRunning;
             waited += 10)
            runEventsFor(10);
        runEventsFor(250 + static_cast<int>(chance() % 500));
        if (syncing->state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(syncing->processId()), SIGKILL);
            killedMidRun += postsOf.size() > postedBefore ? 1 : 0;
        }
        waitFor(*syncing);
    }
    ASSERT_GE(killedMidRun, 2) << "the kills must land inside runs that were posting";
    auto last = driver({QStringLiteral("drain")});
    waitFor(*last);
    EXPECT_EQ(last->exitCode(), 0) << "the queue empties";

    const auto held = heldSales(salesDb);
    EXPECT_EQ(held.size(), 3000u) << "every queued sale reached the back office";
    int postedAgain = 0;
    for (const auto& [id, runs] : postsOf) {
        EXPECT_EQ(held.count(id), 1u) << id;
        for (std::size_t i = 1; i < runs.size(); ++i) {
            EXPECT_NE(runs[i], runs[i - 1]) << id << " was posted twice in one run";
            ++postedAgain;
        }
    }
    EXPECT_LE(postedAgain, Kills) << "only the sale in flight at each kill is posted again";
    std::printf("%zu sales posted, %d posted again after %d kills (%d mid-run)\n", postsOf.size(),
                postedAgain, Kills, killedMidRun);
}

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
