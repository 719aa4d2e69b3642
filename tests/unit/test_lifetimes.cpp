/*
 * Starts one piece of work on a fresh till, destroys the application object while that work is
 * unfinished, then lets the late answers and timers fire. Each row of the case table pairs a label
 * with a function that begins the work and returns a handle, and one loop runs the same steps over
 * the rows. The order is the point: work begins, the app goes, the held answer is released, the
 * clock moves. Transport, clock and storage belong to the Till and not to the app, so they remain
 * usable after it.
 */
#include "support/QtPrinters.h"
#include "support/Till.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tillora;
using namespace tillora::testing;

namespace {

// One product priced 2.5, so the 5 entered as cash in the sale cases is enough to complete the
// checkout.
constexpr const char* Shelf =
    R"([{"id":1,"uuid":"#P1","name":"Bread","sale_price":2.5,"available_stock":9}])";

struct Pending {
    const char* what;
    // Leaves something waiting for an answer or a timer, and returns what makes the answer arrive.
    std::function<std::shared_ptr<Cancellation>(Till&)> leave;
};

} // namespace

// The terminal is closed while work is still under way; answers and timers that come afterwards
// find nothing to touch. (Under the sanitizers a touch of the closed terminal fails the run.)
TEST(Lifetimes, AnswersAndTimersAfterTheTerminalClosedTouchNothing) {
    const Pending cases[] = {
        {"a catalogue fetch",
         [](Till& t) {
             // The held answer is set up before the call that sends the request, so the request is
             // still open when the app is destroyed.
             auto later = t.transport.answerLater(200, R"({"data":[]})");
             t.app->load_stock();
             return later;
         }},
        {"a sale post",
         [](Till& t) {
             auto later = t.transport.answerLater(201, "{}");
             t.baskets().addToCart(0);
             t.checkout().setCashGiven(QStringLiteral("5"));
             t.checkout().processCheckout();
             return later;
         }},
        {"a sale post answered, its success timer still running",
         [](Till& t) {
             t.transport.answer(201, "{}");
             t.baskets().addToCart(0);
             t.checkout().setCashGiven(QStringLiteral("5"));
             t.checkout().processCheckout();
             // No answer is held back here, so an empty handle lets the loop treat this row like
             // the others; moving the clock is what fires the timer.
             return std::make_shared<Cancellation>();
         }},
        {"a sync run",
         [](Till& t) {
             EXPECT_TRUE(t.queue().add_pending(saleOf(Json{{"transaction_id", "cart-1"}, {"total", 2.5}})));
             auto later = t.transport.answerLater(201, "{}");
             t.queue().confirmAutoSync();
             return later;
         }},
        {"the network back, a run two seconds away",
         [](Till& t) {
             EXPECT_TRUE(t.queue().add_pending(saleOf(Json{{"transaction_id", "cart-1"}, {"total", 2.5}})));
             t.reachability.goOffline();
             t.transport.answer(200, R"({"status":"authenticated"})");
             t.reachability.goOnline();
             return std::make_shared<Cancellation>();
         }},
        {"a session check",
         [](Till& t) {
             t.reachability.goOffline();
             auto later = t.transport.answerLater(401, "{}");
             t.reachability.goOnline();
             return later;
         }},
        {"a sign-out",
         [](Till& t) {
             auto later = t.transport.answerLater(200, "{}");
             t.app->session()->logoutCurrentTerminal();
             return later;
         }},
        {"a notification's own timer",
         [](Till& t) {
             t.app->notifications()->showToast(QStringLiteral("info"), QStringLiteral("T"),
                                               QStringLiteral("m"));
             return std::make_shared<Cancellation>();
         }},
    };
    for (const Pending& pending : cases) {
        SCOPED_TRACE(pending.what);
        Till t;
        t.signIn();
        t.stock(Shelf);
        t.start();
        const auto answer = pending.leave(t);
        t.app.reset();
        answer->cancel();
        // Sixty seconds is well past the two-second wait for a sync run named in the table.
        t.clock.advance(60'000);
        EXPECT_FALSE(t.storage.values.empty()) << "the store outlives the terminal";
    }
}
