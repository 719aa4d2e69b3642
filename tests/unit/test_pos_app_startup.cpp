#include "app/Appearance.h"
#include "app/CustomerDisplaySetting.h"
#include "app/Notifications.h"
#include "app/PosApp.h"
#include "backoffice/ProductCodec.h"
#include "platform/ReceiptPrinter.h"
#include "platform/SqliteLocalStore.h"
#include "platform/TonePlayer.h"
#include "scanning/CameraScanner.h"
#include "selling/BasketKeeper.h"
#include "selling/Baskets.h"
#include "selling/Catalog.h"
#include "selling/Checkout.h"
#include "selling/PendingSales.h"
#include "session/AuthStore.h"
#include "support/FailingLocalStore.h"
#include "support/InPlaceHashing.h"
#include "support/TempDir.h"
#include "support/Till.h"

#include "support/QtPrinters.h"
#include <QAbstractItemModelTester>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tillora;
using namespace tillora::testing;

// Fixes the defaults that later tests build on: dark theme, one empty basket, cash payment, no
// session and no open shift.
TEST(PosAppStartup, FirstStartOnAnEmptyStore) {
    Till t;
    PosApp& app = t.start();
    EXPECT_TRUE(app.appearance()->isDark());
    EXPECT_TRUE(app.appearance()->pageDark());
    EXPECT_EQ(app.catalog()->products().size(), 0u);
    EXPECT_EQ(app.catalog()->activeCategory(), "All");
    ASSERT_EQ(app.baskets()->carts().size(), 1u);
    EXPECT_TRUE(app.baskets()->lines().empty());
    EXPECT_EQ(app.baskets()->orderDiscount(), 0);
    EXPECT_FALSE(app.shifts()->current()) << "a new lane opens its first shift with its first sale";
    EXPECT_FALSE(app.shifts()->awaitingFloat());
    EXPECT_FALSE(app.isAuthenticated());
    EXPECT_EQ(app.syncStatusText(), "Online");
    EXPECT_EQ(app.checkout()->selectedPayment(), "cash");
    EXPECT_EQ(app.scanner()->scannerMode(), "both");
    EXPECT_EQ(app.pendingSales()->count(), 0);
    // The store was empty before the start, so the start itself has created and saved the device
    // id.
    EXPECT_TRUE(t.storage.values.contains("pos_device_id"));
}

// The same 401 has two meanings. With nobody signed in it leaves the status logged_out and writes
// no lock flag, while with a session it means the session has expired.
TEST(PosAppStartup, ACatalogueRefusedBeforeAnySessionIsNoExpiredSession) {
    Till t;
    PosApp& app = t.start();
    // Queued after the start and right before load_stock, so it is the catalogue request that
    // receives it.
    t.transport.answer(401, R"({"message":"Unauthenticated."})");
    app.load_stock();
    EXPECT_EQ(app.authStore()->sessionStatus(), "logged_out");
    EXPECT_FALSE(app.isLocked());
    EXPECT_NE(app.authStore()->syncStatus(), "reauth_required");
    EXPECT_FALSE(t.storage.values.contains("pos_is_locked"));

    // With a session, the same answer locks it.
    Till signedIn;
    // A second till, signed in before its start, keeps the lock this half produces away from the
    // signed-out one above.
    signedIn.signIn();
    signedIn.start();
    signedIn.transport.answer(401);
    signedIn.app->load_stock();
    EXPECT_EQ(signedIn.app->authStore()->sessionStatus(), "reauth_required");
}

namespace {

// One product with three in stock. The last test in the file sells one of them and expects two to
// be left.
constexpr const char* Shelf =
    R"([{"id":1,"uuid":"#P1","name":"Cola Zero","sale_price":5,"available_stock":3}])";

} // namespace

// A terminal set up from nothing was refused the catalogue before its first sign-in; the sign-in
// fetches it. A terminal that has a catalogue, or that starts with a session open, asks nothing more.
TEST(PosAppStartup, TheCatalogueIsFetchedAtTheSignInThatOpensAnEmptyTerminal) {
    // The two flags describe the store before the start; paths lists the requests expected over
    // the till's whole run, in order.
    struct Case {
        const char* name;
        bool storedCatalogue;
        bool sessionAtStart;
        std::vector<std::string> paths;
    };
    // The last row expects no request at all: with a session open at the start the till does not
    // fetch the catalogue by itself, even though none is stored.
    const Case cases[] = {
        {"empty", false, false, {"/api/auth/login", "/api/products/all"}},
        {"stocked", true, false, {"/api/auth/login"}},
        {"openAtStart", false, true, {}},
    };
    for (const Case& c : cases) {
        Till t;
        t.storage.values["terminal_token"] = "term-1";
        t.storage.values["staff"] = R"({"id":4,"name":"Ada","email":"ada@shop.test"})";
        if (c.storedCatalogue)
            t.stock(Shelf);
        // Must come before the start, which is where a stored session is picked up.
        if (c.sessionAtStart)
            t.signIn();
        t.start();
        if (!c.sessionAtStart) {
            // Both answers are queued before the first digit, because the fourth digit sets off
            // the login and, on an empty terminal, the catalogue request straight after it. In the
            // stocked case the second answer stays unused.
            t.transport.answer(200, R"({"data":{"user":{"email":"ada@shop.test"},"token":"s1"}})");
            t.transport.answer(200, R"({"data":[{"id":1,"name":"A"}]})");
            for (const char* digit : {"1", "2", "3", "4"})
                t.app->session()->pin_input(QString::fromLatin1(digit));
            ASSERT_TRUE(t.app->isAuthenticated()) << c.name;
        }
        // Counts from the till's creation, so a request made during the start would show up here
        // as well as those made by the sign-in.
        std::vector<std::string> paths;
        for (const auto& request : t.transport.requests)
            paths.push_back(request.url.path().toStdString());
        EXPECT_EQ(paths, c.paths) << c.name;
        // Wrapped in std::string because comparing two char pointers would compare addresses, not
        // text.
        if (std::string(c.name) == "empty") {
            EXPECT_EQ(t.catalog().products().size(), 1u);
        }
    }
}

TEST(PosAppStartup, BasketIdIsTimeAndSixBase36Characters) {
    Till t;
    // A fraction just under 1 tests the top of the alphabet: 0.999999 * 36 = 35.99996, which
    // truncates to 35, the digit z. Rounding up would give 36, one past the last digit.
    t.random.nextFraction = 0.999999;
    PosApp& app = t.start();
    // The expected time can be read after the start because the fake clock has not moved since the
    // basket was made.
    EXPECT_EQ(app.baskets()->carts()[0].id, "cart-" + std::to_string(t.clock.nowMs()) + "-zzzzzz");
}

TEST(PosAppStartup, StoredThemeRules) {
    // The match is exact and case-sensitive: of the words here only "dark" gives the dark theme,
    // while "Dark" and "blue" both count as light. A nullopt leaves the key out of the store, and
    // a missing key is dark.
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {std::nullopt, true}, {"", true}, {"dark", true}, {"light", false}, {"Dark", false}, {"blue", false}};
    for (const auto& [stored, dark] : cases) {
        Till t;
        if (stored)
            t.storage.values["pos_theme"] = *stored;
        PosApp& app = t.start();
        EXPECT_EQ(app.appearance()->isDark(), dark) << stored.value_or("<missing>");
        EXPECT_EQ(app.appearance()->pageDark(), dark) << stored.value_or("<missing>");
    }
}

TEST(PosAppStartup, ToggleThemePersistsAndApplies) {
    Till t;
    PosApp& app = t.start();
    // A first start is dark, so the first toggle has to give light and the second has to bring
    // dark back. Each toggle is stored at once, with no separate save.
    app.appearance()->toggleTheme();
    EXPECT_FALSE(app.appearance()->pageDark());
    EXPECT_EQ(t.storage.values["pos_theme"], "light");
    app.appearance()->toggleTheme();
    EXPECT_EQ(t.storage.values["pos_theme"], "dark");
}

TEST(PosAppStartup, StoredProductsFallBackToAnEmptyCatalogue) {
    // Text that does not parse and a JSON object where a list is expected both give an empty
    // catalogue, not a failed start. In the last row the second product has only an id and a name
    // and still counts, so absent fields do not drop a product.
    const std::pair<std::optional<std::string>, std::size_t> cases[] = {
        {std::nullopt, 0},
        {"", 0},
        {"not json", 0},
        {"{\"name\":\"x\"}", 0},
        {R"([{"id":1,"uuid":"#A","name":"A","sale_price":2,"available_stock":3},{"id":2,"name":"B"}])", 2}};
    for (const auto& [stored, count] : cases) {
        Till t;
        if (stored)
            t.storage.values["products"] = *stored;
        EXPECT_EQ(t.start().catalog()->products().size(), count) << stored.value_or("<missing>");
        // Checks the model's row, index and parent rules, for empty catalogues as well as the
        // filled one; Warning mode logs a violation instead of aborting the run. It is declared
        // after the till, so it goes away before the model it watches.
        QAbstractItemModelTester tester(t.app->catalog()->productsModel(),
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
    }
}

TEST(PosAppStartup, StoredStaffBecomesTheUser) {
    Till t;
    t.signIn();
    t.storage.values["staff"] = R"({"id":4,"name":"Ada","email":"ada@shop.test","client_id":9})";
    t.storage.values["staffs"] = R"([{"id":4,"name":"Ada"}])";
    t.storage.values["terminal_name"] = "Till 2";
    PosApp& app = t.start();
    EXPECT_EQ(app.authStore()->user().email, "ada@shop.test");
    // The record holds the number 4, and the id is compared as the text 4.
    EXPECT_EQ(app.authStore()->staff().id, Verbatim{"4"});
    EXPECT_EQ(app.authStore()->staffs().size(), 1u);
    EXPECT_EQ(app.authStore()->terminalName(), "Till 2");
}

// Signing in supplies the user, and a staff record that cannot be parsed must not replace or clear
// it. The staff member reads as null, the list as empty, and a terminal name that was never stored
// as absent.
TEST(PosAppStartup, UnreadableStaffChangesNothing) {
    Till t;
    t.signIn();
    t.storage.values["staff"] = "{broken";
    t.storage.values["staffs"] = "also broken";
    PosApp& app = t.start();
    EXPECT_EQ(app.authStore()->user().email, "ada@shop.test");
    EXPECT_TRUE(app.authStore()->staff().isNull());
    EXPECT_TRUE(app.authStore()->staffs().empty());
    EXPECT_FALSE(app.authStore()->terminalName().has_value());
}

TEST(PosAppStartup, TheRunningTotalsOfAnOlderLaneBecomeItsOpenShiftOnce) {
    Till t;
    t.storage.values["pos_shift_stats"] =
        R"({"salesCount":3,"totalRevenue":45.5,"cashTotal":45.5,"noSaleOpenings":2,"startTime":"08:15"})";
    t.start();
    // Copied into a local, so the comparison after the restart does not depend on the first app,
    // which is gone by then.
    const Shift shift = t.shift();
    EXPECT_EQ(shift.takings.sales, 3);
    // Amounts are held as whole hundredths: the stored 45.5 becomes 45.5 * 100 = 4550.
    EXPECT_EQ(shift.takings.cash, 4550);
    EXPECT_EQ(shift.takings.items, 0) << "a member the stored record lacks reads as none";
    EXPECT_EQ(shift.noSales, 2);
    EXPECT_FALSE(t.storage.values.contains("pos_shift_stats")) << "converted in the same write";
    EXPECT_TRUE(t.storage.values.contains(ShiftBook::OpenKey));

    // Destroys only the app. The till keeps its storage, so the next start reads exactly what the
    // first one wrote.
    t.app.reset();
    t.start();
    EXPECT_EQ(t.shift(), shift) << "a second start finds the same shift, not the totals twice";
}

TEST(PosAppStartup, PendingSalesAreRestoredAndUnreadableOnesKeptAside) {
    {
        Till t;
        t.storage.values["pending_sales"] =
            R"([{"transaction_id":"cart-1","total":5},{"transaction_id":"cart-2"}])";
        // Sales are sent only under a session, so the till is signed in before the start that
        // sends them.
        t.signIn();
        t.transport.hang(); // the start's own run finds the back office silent
        EXPECT_EQ(t.start().pendingSales()->count(), 2);
        t.clock.advance(SaleSender::TimeoutMs); // and gives up
        // A send that times out leaves its sales in the queue, so both are still there for a later
        // attempt.
        EXPECT_EQ(t.app->pendingSales()->count(), 2);
    }
    {
        // And sends them by itself when it answers.
        Till t;
        t.signIn();
        t.storage.values["pending_sales"] =
            R"([{"transaction_id":"cart-1","total":5},{"transaction_id":"cart-2"}])";
        // Already zero when the start returns: both stored sales went out during it, one request
        // each.
        EXPECT_EQ(t.start().pendingSales()->count(), 0);
        EXPECT_EQ(t.transport.requests.size(), 2u);
    }
    Till t;
    // Cut off after the first record, so the list as a whole is not valid JSON. The intact record
    // inside it is not restored on its own, and the count is 0.
    const std::string unreadable = R"([{"transaction_id":"cart-1","total":5},)";
    t.storage.values["pending_sales"] = unreadable;
    PosApp& app = t.start();
    EXPECT_EQ(app.pendingSales()->count(), 0);
    EXPECT_FALSE(t.storage.values.contains("pending_sales"));
    // The key for the set-aside copy is derived from the text itself. The text is kept there byte
    // for byte and the normal key is removed, so the queue can start again empty.
    const std::string asideKey = PendingSales::unreadableCopyKey(unreadable);
    EXPECT_EQ(t.storage.values[asideKey], unreadable);
}

// Keeps two results apart: suppressed is what handleKey returns, meaning the key goes no further,
// and opensCheckout is whether it had an effect. F9 on an empty basket is suppressed but opens
// nothing. The name doubles as the test's suffix, so it must be unique and made of letters and
// digits only.
struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool signedIn;
    bool withLine;
    bool suppressed;
    bool opensCheckout;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// KeyCase. Without it, a failing case would be printed as raw bytes.
void PrintTo(const KeyCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class PosAppKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PosAppKeys, HandlesShortcutsOnlyWhenTheyApply) {
    const KeyCase& c = GetParam();
    Till t;
    if (c.signedIn)
        t.signIn();
    PosApp& app = t.start();
    if (c.withLine) {
        // Puts the line into a ready-made basket, so the cases need no catalogue and no scan.
        Cart cart = newCart(t.clock, t.random);
        cart.items.push_back(
            CartLine{productFromJson(Json{{"id", 1}, {"name", "A"}}), 1, std::nullopt, std::nullopt});
        app.baskets()->startWith(std::move(cart));
    }
    int focusRequests = 0;
    QObject::connect(&app, &PosApp::focusBarcodeFieldRequested, [&] { ++focusRequests; });
    EXPECT_EQ(app.handleKey(c.key, c.modifiers), c.suppressed);
    EXPECT_EQ(app.checkout()->showCheckoutModal(), c.opensCheckout);
    // F2 asks for the focus exactly once, even with nobody signed in; the other keys never do.
    EXPECT_EQ(focusRequests, c.key == Qt::Key_F2 ? 1 : 0);
}

TEST(PosAppKeysUnderADialog, ShortcutsAreTakenAndDoNothing) {
    Till t;
    t.signIn();
    PosApp& app = t.start();
    int focusRequests = 0;
    QObject::connect(&app, &PosApp::focusBarcodeFieldRequested, [&] { ++focusRequests; });
    app.checkout()->setShowShiftModal(true);
    // With a session and a basket line in place, F9 would open the checkout, so the open shift
    // dialog is the only thing holding it back.
    Cart cart = newCart(t.clock, t.random);
    cart.items.push_back(
        CartLine{productFromJson(Json{{"id", 1}, {"name", "A"}}), 1, std::nullopt, std::nullopt});
    app.baskets()->startWith(std::move(cart));
    EXPECT_TRUE(app.handleKey(Qt::Key_F2, Qt::NoModifier));
    EXPECT_TRUE(app.handleKey(Qt::Key_F9, Qt::NoModifier));
    // Unlike F2 and F9, Ctrl+Enter is not taken while the dialog is open. The CtrlEnter row of the
    // table below shows it taken when there is none.
    EXPECT_FALSE(app.handleKey(Qt::Key_Return, Qt::ControlModifier));
    EXPECT_EQ(focusRequests, 0) << "the code field under the dialog is not focused";
    EXPECT_FALSE(app.checkout()->showCheckoutModal()) << "no checkout opens over the shift report";
}

// The F9 rows remove one condition at a time, the line or the session, and the key stays
// suppressed in each. The keypad row matters because Qt reports that key as Key_Enter with
// KeypadModifier added, so testing the modifiers for equality with Control alone would miss it.
// Plain Enter and ordinary letters must pass through, or text fields would stop receiving them.
INSTANTIATE_TEST_SUITE_P(
    Cases, PosAppKeys,
    ::testing::Values(KeyCase{"F2", Qt::Key_F2, Qt::NoModifier, false, false, true, false},
                      KeyCase{"F9Ready", Qt::Key_F9, Qt::NoModifier, true, true, true, true},
                      KeyCase{"F9EmptyBasket", Qt::Key_F9, Qt::NoModifier, true, false, true, false},
                      KeyCase{"F9SignedOut", Qt::Key_F9, Qt::NoModifier, false, true, true, false},
                      KeyCase{"CtrlEnter", Qt::Key_Return, Qt::ControlModifier, true, true, true, true},
                      KeyCase{"CtrlKeypadEnter", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier,
                              true, true, true, true},
                      KeyCase{"PlainEnter", Qt::Key_Return, Qt::NoModifier, true, true, false, false},
                      KeyCase{"ShiftF9", Qt::Key_F9, Qt::ShiftModifier, true, true, true, true},
                      KeyCase{"OtherKey", Qt::Key_A, Qt::NoModifier, true, true, false, false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Tells a barcode reader from a person by timing. Keys 150 ms apart are typing; thirteen digits 6
// ms apart, ended by Enter, are a scan that must leave no trace in the cash amount.
TEST(PosAppKeysInCheckout, AReaderBurstIsTakenBackAndTypedCashStays) {
    Till t;
    t.signIn();
    PosApp& app = t.start();
    Cart cart = newCart(t.clock, t.random);
    cart.items.push_back(CartLine{productFromJson(Json{{"id", 1}, {"name", "A"}, {"price", 7}}), 1,
                                  std::nullopt, std::nullopt});
    app.baskets()->startWith(std::move(cart));
    app.openCheckout();
    Checkout& checkout = *app.checkout();
    // What the field does with each key the filter has seen: types it over the amount.
    const auto type = [&](const QString& text, qint64 at) {
        const int key = text == "\r" ? Qt::Key_Return : Qt::Key_0;
        const bool taken = app.handleKey(key, Qt::NoModifier, text, at);
        if (!taken && text != "\r")
            checkout.setCashGiven(checkout.cashGiven() + text);
        return taken;
    };
    // Starts from an empty amount, so the expected "50" is made up only of what is typed here.
    checkout.setCashGiven({});
    EXPECT_FALSE(type("5", 1000));
    EXPECT_FALSE(type("0", 1150));
    EXPECT_FALSE(type("\r", 1300)) << "a person's Enter is the field's own";
    EXPECT_EQ(checkout.cashGiven(), "50");

    // The digits arrive at 5006, 5012 and so on to 5078, and Enter at 5084, long after the typed
    // Enter at 1300. None of the digits can be refused, since a burst is not yet known to be one,
    // so the field briefly holds "505012345678900". The closing Enter identifies the scan, is
    // taken, and puts the amount back to "50".
    qint64 at = 5000;
    for (const QChar digit : QStringLiteral("5012345678900"))
        EXPECT_FALSE(type(digit, at += 6));
    EXPECT_TRUE(type("\r", at + 6)) << "the reader's Enter submits nothing";
    EXPECT_EQ(checkout.cashGiven(), "50");
    EXPECT_TRUE(checkout.showCheckoutModal());
    // The scanned code is ignored altogether: it adds no line to the basket behind the checkout.
    EXPECT_EQ(app.baskets()->lineCount(), 1);
    EXPECT_EQ(app.notifications()->toasts().back().title, "Scan Ignored");
}

TEST(PosAppKeysLocked, F9WhileLockedDoesNothingButIsSuppressed) {
    Till t;
    t.signIn();
    // Written before the start, which restores the lock from it. The session and the basket line
    // are both there, so the lock alone keeps the checkout shut.
    t.storage.values["pos_is_locked"] = "true";
    PosApp& app = t.start();
    Cart cart = newCart(t.clock, t.random);
    cart.items.push_back(
        CartLine{productFromJson(Json{{"id", 1}, {"name", "A"}}), 1, std::nullopt, std::nullopt});
    app.baskets()->startWith(std::move(cart));
    EXPECT_TRUE(app.handleKey(Qt::Key_F9, Qt::NoModifier));
    EXPECT_FALSE(app.checkout()->showCheckoutModal());
}

TEST(PosAppNetwork, OfflineWarnsOnceAndTheWarningExpiresAfterFiveSeconds) {
    Till t;
    PosApp& app = t.start();
    QAbstractItemModelTester tester(app.notifications(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    t.reachability.goOffline();
    EXPECT_FALSE(app.isOnlineMode());
    // The app and the auth store each report the connection, and one change must reach both.
    EXPECT_FALSE(app.authStore()->isOnline());
    EXPECT_EQ(app.authStore()->syncStatus(), "offline");
    EXPECT_EQ(app.syncStatusText(), "Offline Mode (Cached)");
    ASSERT_EQ(app.notifications()->toasts().size(), 1u);
    const auto& toast = app.notifications()->toasts()[0];
    EXPECT_EQ(toast.type, "warning");
    EXPECT_EQ(toast.title, "Offline Mode");
    EXPECT_EQ(toast.message, "Connection lost. Sales will queue locally.");

    // Tests both sides of the limit: the toast is still there at 4999 ms and gone at 5000.
    t.clock.advance(4999);
    EXPECT_EQ(app.notifications()->rowCount(), 1);
    t.clock.advance(1);
    EXPECT_EQ(app.notifications()->rowCount(), 0);

    t.reachability.goOnline();
    EXPECT_TRUE(app.isOnlineMode());
    EXPECT_EQ(app.syncStatusText(), "Online");
    // Coming back online changes the status text but raises no toast of its own.
    EXPECT_EQ(app.notifications()->rowCount(), 0);
}

TEST(PosAppNetwork, StartingOfflineShowsNoToast) {
    Till t;
    // Set before the start, so no change happens while the app is running. The warning belongs to
    // losing the connection, not to being without one.
    t.reachability.goOffline();
    PosApp& app = t.start();
    EXPECT_FALSE(app.isOnlineMode());
    EXPECT_EQ(app.notifications()->rowCount(), 0);
}

TEST(PosAppStatus, StatusTextAndBadgeFollowTheFirstMatchingRow) {
    Till t;
    t.signIn();
    PosApp& app = t.start();
    EXPECT_EQ(app.syncStatusText(), "Online");
    EXPECT_EQ(app.syncStatusBadgeClass()["token"], "pos-success");
    EXPECT_TRUE(app.isAuthenticated());

    t.reachability.goOffline();
    EXPECT_EQ(app.syncStatusBadgeClass()["token"], "pos-warning");

    // Called while the till is still offline, so both conditions hold at once and the text shows
    // which one wins. The session is not merely marked: the till locks and no longer counts as
    // authenticated.
    app.authStore()->handleUnauthorized();
    EXPECT_EQ(app.syncStatusText(), "Re-Auth Required") << "re-authentication outranks offline";
    EXPECT_EQ(app.syncStatusBadgeClass()["token"], "pos-danger");
    EXPECT_EQ(app.syncStatusBadgeClass()["pulsing"], true);
    EXPECT_TRUE(app.isLocked());
    EXPECT_FALSE(app.isAuthenticated());
}

TEST(PosAppStorage, AFailedThemeWriteIsReportedToTheCashier) {
    Till t;
    FailingLocalStore failing(t.storage);
    failing.failFrom(1, true);
    // Built by hand on the failing store, with the till's fakes for the other ports. The ports
    // have to outlive the app, which holds because the app is declared last and so destroyed
    // first.
    PosApp app(PosApp::Ports{t.clock, failing, t.reachability, t.random, t.transport, t.tones, t.camera,
                             t.decoder, QStringLiteral("https://bo.test/api"), inPlaceHashing()});
    app.init();
    app.appearance()->toggleTheme();
    // Only a lower bound, and only the last toast is judged, so toasts raised earlier, during
    // init, do not upset the test.
    ASSERT_GE(app.notifications()->rowCount(), 1);
    EXPECT_EQ(app.notifications()->toasts().back().type, "error");
}

TEST(PosAppStorage, EveryUnitsStorageFailureReachesTheCashier) {
    Till t;
    t.start();
    // Emits the signals directly instead of provoking failed writes, so what is tested is the
    // connection from each unit to the notifications. The argument names what could not be stored.
    const std::function<void()> failures[] = {
        [&t] { emit t.app->catalog()->storageFailed(QStringLiteral("the products")); },
        [&t] { emit t.app->authStore()->storageFailed(QStringLiteral("the sign-out")); },
        [&t] { emit t.app->appearance()->storageFailed(QStringLiteral("the theme")); },
    };
    for (const auto& fail : failures) {
        // Taken anew for each unit, because the toasts of the earlier ones are still showing.
        const int before = t.app->notifications()->rowCount();
        fail();
        ASSERT_EQ(t.app->notifications()->rowCount(), before + 1);
        EXPECT_EQ(t.app->notifications()->toasts().back().title, "Storage Error");
    }
}

// A store that cannot be written is told on the banner at start-up, not at the first sale.
TEST(PosAppStorage, AReadOnlyOrLockedFileIsToldAtStartUp) {
    for (const bool readOnly : {true, false}) {
        TempDir dir;
        const auto file = dir.file("tillora.sqlite3");
        // Creates the file. The store is a temporary closed at the end of this statement, so the
        // read-only pass finds an existing file and the locked pass can take its lock unhindered.
        ASSERT_TRUE(SqliteLocalStore::open(file, "seed").store);
        sqlite3* other = nullptr;
        if (!readOnly) {
            sqlite3_open(file.c_str(), &other);
            // A second connection holds SQLite's exclusive lock for the whole start, so the app's
            // own connection cannot write.
            ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        SqliteLocalStore::Options options;
        // Keeps each wait for the lock to 20 ms, so the locked pass does not slow the test down.
        options.busyTimeoutMs = 20;
        options.readOnly = readOnly;
        auto opened = SqliteLocalStore::open(file, "t", options);
        ASSERT_TRUE(opened.store) << opened.error;
        Till t;
        // Replaces the till's own storage and must be set before the start. The opened store is
        // declared before the till and so outlives it.
        t.port = opened.store.get();
        t.start();
        EXPECT_TRUE(t.app->storageHealth()->showBanner()) << (readOnly ? "read-only" : "locked");
        if (other) {
            // Ends the transaction and closes the second connection before the temporary directory
            // goes away.
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        }
    }
}

namespace {

// Answers every print with the outcome it was given, and counts the receipts.
struct ScriptedPrinter : ReceiptPrinter {
    PrintOutcome outcome{PrintOutcome::Kind::Printed, {}};
    int printed = 0;
    QCoro::Task<PrintOutcome> print(ReceiptDocument) override {
        ++printed;
        // Finishes without suspending, so any delay the test sees comes from the code that asks
        // for the print, not from the printer.
        co_return outcome;
    }
};

} // namespace

TEST(CheckoutReceipt, PrintingSaysWhetherItWorkedAndTwoClicksPrintOnce) {
    struct Case {
        const char* name;
        PrintOutcome outcome;
        const char* title;
        const char* message;
        const char* lastTone;
    };
    // Cancelling is not an error: it has its own title but keeps the click tone. Only a failure
    // plays the error tone, and it shows the printer's own message.
    const Case cases[] = {
        {"printed",
         {PrintOutcome::Kind::Printed, {}},
         "Receipt Printed",
         "The receipt went to the printer.",
         "click"},
        {"cancelled",
         {PrintOutcome::Kind::Cancelled, {}},
         "Printing Cancelled",
         "No receipt was printed.",
         "click"},
        {"failed",
         {PrintOutcome::Kind::Failed, QStringLiteral("The printer could not be opened.")},
         "Printing Failed",
         "The printer could not be opened.",
         "error"},
    };
    // The print itself waits for the event loop, so that the button shows "Printing..." first.
    int argc = 0;
    // Needed for processEvents below; it lives outside the loop because a process may have only
    // one application object at a time.
    QCoreApplication loop(argc, nullptr);
    for (const Case& c : cases) {
        Till counter;
        counter.signIn();
        counter.stock(R"([{"id":1,"uuid":"#P1","name":"Soap","sale_price":5,"available_stock":5}])");
        counter.start();
        counter.baskets().addToCart(0);
        ScriptedPrinter printer;
        printer.outcome = c.outcome;
        counter.app->setReceiptPrinter(&printer);
        counter.transport.answer(201);
        counter.checkout().openCheckout();
        counter.checkout().setSelectedPayment(QStringLiteral("card"));
        counter.checkout().processCheckout();
        counter.clock.advance(1200);
        counter.checkout().print_receipt();
        // Comes before any event is processed, so the first print is still pending. The flag is up
        // and this call must be dropped, which is why the printer counts 1 and not 2.
        counter.checkout().print_receipt();
        EXPECT_TRUE(counter.app->printingReceipt()) << c.name;
        // Runs the pending print through to its outcome, after which the flag must be down again,
        // also when the print was cancelled or failed.
        QCoreApplication::processEvents();
        EXPECT_FALSE(counter.app->printingReceipt()) << c.name;
        EXPECT_EQ(printer.printed, 1) << c.name << ": a second click while printing prints nothing more";
        const Notifications::Toast& last = counter.app->notifications()->toasts().back();
        EXPECT_EQ(last.title, QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(last.message, QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(counter.tones.played.back(), QString::fromLatin1(c.lastTone)) << c.name;
    }
}

// The selling screen's code field is part of the working copy: a cleared basket empties it too.
TEST(PosAppWiring, ClearingTheBasketEmptiesTheCodeField) {
    Till t;
    t.signIn();
    t.stock(R"([{"id":1,"uuid":"#P1","name":"Soap","sale_price":5,"available_stock":5}])");
    t.start();
    t.baskets().addToCart(0);
    t.app->scanner()->setManualBarcode(QStringLiteral("#P1"));
    // Nothing here touches the scanner after its field is filled, so the field can become empty
    // only through the link between basket and scanner.
    t.baskets().clearCart();
    EXPECT_EQ(t.app->scanner()->manualBarcode(), "");
}

// Signing out takes the catalogue with the session, in memory as on disk; signing in again in the
// same run loads it afresh, and a sale lowers the stock stored and shown.
TEST(PosAppStartup, SigningOutAndInAgainInOneRunLoadsTheCatalogueAndSellsFromIt) {
    Till t;
    t.storage.values["terminal_token"] = "term-1";
    t.signIn();
    t.stock(Shelf);
    t.start();
    ASSERT_EQ(t.catalog().products().size(), 1u);
    t.transport.answer(200); // the sign-out
    t.app->session()->logoutCurrentTerminal();
    EXPECT_TRUE(t.catalog().products().empty()) << "no catalogue in memory that the store no longer has";
    // Null means that no product list is stored any more, which differs from a stored empty list.
    EXPECT_EQ(t.storedProducts(), Json(nullptr));

    // Login first, catalogue second, as the requests will be made. Both must be queued before the
    // fourth digit.
    t.transport.answer(200, R"({"data":{"user":{"email":"ada@shop.test"},"token":"s2"}})");
    t.transport.answer(
        200, R"({"data":[{"id":1,"uuid":"#P1","name":"Cola Zero","sale_price":5,"available_stock":3}]})");
    for (const char* digit : {"1", "2", "3", "4"})
        t.app->session()->pin_input(QString::fromLatin1(digit));
    ASSERT_TRUE(t.app->isAuthenticated());
    ASSERT_EQ(t.catalog().products().size(), 1u);
    EXPECT_EQ(t.storedProducts()[0]["available_stock"], 3);

    t.baskets().addToCart(0);
    t.transport.answer(201);
    t.checkout().openCheckout();
    // Exactly the price of the single line, 5 * 1 = 5, so the cash covers the sale with no change
    // due.
    t.checkout().setCashGiven(QStringLiteral("5"));
    t.checkout().processCheckout();
    ASSERT_TRUE(t.checkout().showSuccess());
    EXPECT_FALSE(t.toastTitles().contains("Saved Without Local Records"));
    // Checked while the success popup is still up: the stored stock has already gone from 3 to 2.
    EXPECT_EQ(t.storedProducts()[0]["available_stock"], 2);
    // Lets the popup's time run out, then checks that the catalogue in memory agrees with the
    // store.
    t.clock.advance(Checkout::SuccessPopupMs);
    EXPECT_EQ(t.catalog().products().availableStock(0), 2);
}

// The customer's screen follows one sale through: the lines and total as they are rung up, the
// cash typed once it pays and its change, the thanks with what was paid while the receipt shows,
// then the shop's welcome; a line scanned for the next customer during the receipt is shown at once.
TEST(CustomerDisplay, MirrorsTheSaleTheTillHolds) {
    Till till;
    till.signIn();
    till.stock(R"([{"id":1,"uuid":"#P1","name":"Soap","sale_price":5,"available_stock":9},
                   {"id":2,"uuid":"#P2","name":"Rice","sale_price":12.5,"available_stock":9}])");
    till.start();
    const CustomerDisplay& shown = *till.app->customerDisplay();
    const auto state = [&] {
        return (shown.phase() + "|" + shown.totalText() + "|" + shown.itemsText() + "|" + shown.paidText() +
                "|" + shown.changeText())
            .toStdString();
    };
    EXPECT_EQ(state(), "idle||||");
    till.baskets().addToCart(0);
    till.baskets().addToCart(0);
    EXPECT_EQ(state(), "basket|₦10.00|2 items||");
    EXPECT_EQ(shown.lines()->rowCount(), 1);
    till.checkout().openCheckout();
    EXPECT_EQ(state(), "basket|₦10.00|2 items|₦10.00|₦0.00") << "the whole amount is offered";
    till.checkout().setCashGiven(QStringLiteral("5"));
    EXPECT_EQ(state(), "basket|₦10.00|2 items||") << "short cash is not shown as paid";
    till.checkout().setCashGiven(QStringLiteral("20"));
    EXPECT_EQ(state(), "basket|₦10.00|2 items|₦20.00|₦10.00");
    till.transport.answer(201);
    till.checkout().processCheckout();
    ASSERT_TRUE(QTest::qWaitFor([&] { return till.checkout().showSuccess(); }));
    EXPECT_EQ(state(), "thanks|₦10.00||₦20.00|₦10.00");
    till.clock.advance(1200);
    EXPECT_TRUE(till.checkout().showReceiptModal());
    EXPECT_EQ(state(), "thanks|₦10.00||₦20.00|₦10.00");
    till.baskets().addToCart(1);
    EXPECT_EQ(state(), "basket|₦12.50|1 item||") << "the next customer's line";
    till.baskets().removeFromCart(0);
    till.checkout().setShowReceiptModal(false);
    EXPECT_EQ(state(), "idle||||");

    till.baskets().addToCart(1);
    till.checkout().openCheckout();
    till.checkout().setSelectedPayment(QStringLiteral("card"));
    EXPECT_EQ(state(), "basket|₦12.50|1 item||");
    till.transport.answer(201);
    till.checkout().processCheckout();
    ASSERT_TRUE(QTest::qWaitFor([&] { return till.checkout().showSuccess(); }));
    EXPECT_EQ(state(), "thanks|₦12.50||By card|");
}

TEST(CustomerDisplaySetting, AScreenNumberOrOff) {
    struct Case {
        const char* value;
        std::optional<int> screen;
        bool refused;
    };
    const Case cases[] = {
        {"", std::nullopt, false},
        {"off", std::nullopt, false},
        {"OFF", std::nullopt, false},
        {"1", 1, false},
        {" 2 ", 2, false},
        {"16", 16, false},
        {"0", std::nullopt, true},
        {"17", std::nullopt, true},
        {"-1", std::nullopt, true},
        {"+2", std::nullopt, true},
        {"2abc", std::nullopt, true},
        {"HDMI-1", std::nullopt, true},
        {"٢", std::nullopt, true}, // an Arabic-Indic two: digits a shop never typed
    };
    for (const Case& c : cases) {
        const CustomerDisplaySetting setting = parseCustomerDisplaySetting(QString::fromUtf8(c.value));
        EXPECT_EQ(setting.screen, c.screen) << c.value;
        EXPECT_EQ(!setting.problem.isEmpty(), c.refused) << c.value;
    }
}

// Open baskets come back after a restart with their customer details and their stock held again;
// a basket kept too long, or kept in a form that cannot be read, starts the lane afresh.
TEST(OpenBaskets, ComeBackAfterARestartWithTheirStockHeld) {
    const auto stockOf = [](Till& till, std::size_t row) {
        return till.catalog().products().availableStock(row);
    };
    const auto setUp = [](Till& till) {
        till.signIn();
        till.stock(R"([{"id":1,"uuid":"#P1","name":"Soap","sale_price":5,"available_stock":9},
                       {"id":2,"uuid":"#P2","name":"Rice","sale_price":12.5,"available_stock":9}])");
        till.start();
        till.baskets().addToCart(0);
        till.baskets().addToCart(0);
        till.baskets().setCustomerName(QStringLiteral("Mrs Bello"));
        till.baskets().create_cart();
        till.baskets().addToCart(1);
    };
    {
        Till till;
        setUp(till);
        till.clock.advance(BasketKeeper::SaveDelayMs);
        till.baskets().addToCart(1); // not yet written when the terminal closes: closing writes it
        till.app.reset();
        till.start();
        ASSERT_EQ(till.baskets().cartCount(), 2);
        EXPECT_EQ(till.baskets().activeCartIndex(), 1);
        EXPECT_EQ(till.baskets().lines().at(0).quantity, 2);
        EXPECT_EQ(stockOf(till, 0), 7) << "held again";
        EXPECT_EQ(stockOf(till, 1), 7);
        till.baskets().switch_cart(0);
        EXPECT_EQ(till.baskets().customerName(), QStringLiteral("Mrs Bello"));
        EXPECT_EQ(till.baskets().lines().at(0).quantity, 2);
    }
    const std::pair<const char*, std::function<void(Till&)>> lost[] = {
        {"kept too long", [](Till& till) { till.clock.advance(BasketKeeper::KeptForMs + 1); }},
        {"damaged", [](Till& till) { till.storage.values[BasketKeeper::Key] = "{\"carts\":[{"; }},
        {"no basket in it", [](Till& till) { till.storage.values[BasketKeeper::Key] = R"({"carts":[]})"; }},
    };
    for (const auto& [name, spoil] : lost) {
        Till till;
        setUp(till);
        till.app.reset();
        spoil(till);
        till.start();
        EXPECT_EQ(till.baskets().cartCount(), 1) << name;
        EXPECT_EQ(till.baskets().lineCount(), 0) << name;
        EXPECT_EQ(stockOf(till, 0), 9) << name << ": nothing held";
    }
}

// A stop between a sale and the basket's next save leaves the sold basket in the kept record: it
// must not come back, whether the back office took the sale or it waits in the queue, or the
// customer would be charged twice.
TEST(OpenBaskets, ABasketWhoseSaleTheStoreHoldsNeverComesBack) {
    for (const bool accepted : {true, false}) {
        SCOPED_TRACE(accepted ? "accepted" : "queued");
        Till till;
        till.signIn();
        till.stock(R"([{"id":1,"uuid":"#P1","name":"Soap","sale_price":5,"available_stock":9}])");
        till.start();
        till.baskets().addToCart(0);
        till.baskets().create_cart();
        till.baskets().addToCart(0);
        till.clock.advance(BasketKeeper::SaveDelayMs);
        const std::string beforeTheSale = till.storage.values[BasketKeeper::Key];
        if (accepted)
            till.transport.answer(201);
        else
            till.transport.fail(QStringLiteral("Connection refused"));
        till.checkout().openCheckout();
        till.checkout().setCashGiven(QStringLiteral("5"));
        till.checkout().processCheckout();
        ASSERT_TRUE(QTest::qWaitFor([&] { return till.checkout().showSuccess(); }));
        till.app.reset();
        till.storage.values[BasketKeeper::Key] = beforeTheSale;
        till.start();
        ASSERT_EQ(till.baskets().cartCount(), 1) << "only the basket not sold";
        EXPECT_EQ(till.baskets().lines().size(), 1u);
        EXPECT_EQ(till.catalog().products().availableStock(0), 7) << "one sold, one held";
    }
}
