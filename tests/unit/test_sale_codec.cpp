/*
 * Checks that stored sales and shift figures survive reading and writing. Queued sales are
 * compared as whole text, so a lost member, a changed number form or a different order fails the
 * test. Values of an unexpected type are tested from two sides: the typed fields fall back or
 * convert, while the written text still holds the original. Held sales and shift statistics get
 * smaller checks for entries that are skipped or read as zero.
 */
#include "backoffice/SaleCodec.h"
#include "selling/StoreCodec.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tillora;

namespace {

// `record` has to be written exactly as the codec writes it, without extra spaces, because it
// serves as both the input and the expected output.
struct RoundTrip {
    const char* name;
    const char* record;
};

// A queued sale comes back from the store member for member, in order: what is posted again is
// what was rung up, whatever an earlier version or a damaged value left in it.
const RoundTrip QueuedRecords[] = {
    {"AsACheckoutQueuesIt",
     R"({"transaction_id":"cart-1-abc","user_id":4,"client_id":"C-9","payment_method":"cash","is_refund":false,)"
     R"("products":[{"id":7,"quantity":2,"price":12.5,"discount":1}],)"
     R"("labels":[{"id":21,"uuid":"#L1","status":"in_stock","code":"#L1","product_id":7,"scanned_at":1765800000000}],)"
     R"("subtotal":25,"discount_total":0,"total":24,"customer_name":"Ada","customer_phone":null,)"
     R"("customer_email":null,"state":"failed","created_at":1765800000100,"attempts":3,)"
     R"("last_attempt_at":1765800009000,"error_status":422})"},
    {"WithoutAStaffMember",
     R"({"transaction_id":"cart-2","client_id":null,"payment_method":"card","is_refund":false,"products":[],)"
     R"("labels":[],"subtotal":0,"discount_total":0,"total":0,"customer_name":null,"customer_phone":null,)"
     R"("customer_email":null,"state":"pending","created_at":5,"attempts":0,"last_attempt_at":null})"},
    {"MembersOfUnexpectedTypesAndUnknownOnes",
     R"({"transaction_id":77,"user_id":{"nested":[1]},"client_id":0,"payment_method":["cash"],"is_refund":"no",)"
     R"("products":[{"id":"7","quantity":2,"price":1,"discount":0}],)"
     R"("labels":[{"uuid":"#L1","code":"#OTHER","scanned_at":1}],)"
     R"("subtotal":"25","discount_total":0,"total":24,"customer_name":5,"customer_phone":null,)"
     R"("customer_email":null,"state":"pending","created_at":1,"attempts":1,"last_attempt_at":null,)"
     R"("cash_given":50,"staff":{"id":4}})"},
    {"LineMembersNotReadHere",
     R"({"transaction_id":"cart-3","client_id":null,"payment_method":"cash","is_refund":false,)"
     R"("products":[{"id":null,"quantity":1.5,"price":2,"discount":0,"name":"Loose rice"}],)"
     R"("labels":[],"subtotal":3,"discount_total":0,"total":3,"customer_name":null,"customer_phone":null,)"
     R"("customer_email":null,"state":"unresolved","created_at":9,"attempts":2,"last_attempt_at":11})"},
};

void PrintTo(const RoundTrip& roundTrip, std::ostream* out) {
    *out << roundTrip.name;
}

// Each record becomes a test of its own, so one damaged shape does not hide the result of the
// others.
class QueuedSaleText : public ::testing::TestWithParam<RoundTrip> {};

} // namespace

TEST_P(QueuedSaleText, ComesBackMemberForMember) {
    const std::string text = GetParam().record;
    const auto queued = queuedSaleFromText(text);
    ASSERT_TRUE(queued);
    EXPECT_EQ(queuedSaleText(*queued), text);
}

// GoogleTest takes only letters, digits and underscores in these names and needs them to be
// unique, which limits what `name` may hold.
INSTANTIATE_TEST_SUITE_P(Cases, QueuedSaleText, ::testing::ValuesIn(QueuedRecords),
                         [](const ::testing::TestParamInfo<RoundTrip>& case_) {
                             return std::string(case_.param.name);
                         });

// Reads records 0 and 2 by their place in `QueuedRecords`, so a new record belongs at the end of
// that list.
TEST(QueuedSaleText, TypedMembersAreReadAndOddOnesKeptAside) {
    const auto typed = queuedSaleFromText(QueuedRecords[0].record);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->sale.transactionId, "cart-1-abc");
    // The number 4 is held as its JSON text and not converted, which lets a user id of another
    // type be written back unchanged.
    EXPECT_EQ(typed->sale.userId, Verbatim{"4"});
    ASSERT_EQ(typed->sale.lines.size(), 1u);
    EXPECT_EQ(typed->sale.lines[0].productId, 7.0);
    EXPECT_EQ(typed->sale.lines[0].quantity, 2.0);
    ASSERT_EQ(typed->sale.labels.size(), 1u);
    EXPECT_EQ(typed->sale.labels[0].productId, 7.0);
    EXPECT_EQ(typed->sale.total, 24.0);
    EXPECT_EQ(typed->attempts, 3.0);
    EXPECT_EQ(typed->errorStatus, 422);

    // Ids compare as text, whatever their type.
    const auto odd = queuedSaleFromText(QueuedRecords[2].record);
    ASSERT_TRUE(odd);
    // The same record passes the round trip above, so the empty `lines` here does not mean lost
    // data: the id "7" is a string, the line is not readable, and the original list is kept for
    // writing.
    EXPECT_EQ(odd->sale.transactionId, "77");
    EXPECT_TRUE(odd->sale.lines.empty()) << "a line that cannot be read keeps its list as it was";
    EXPECT_EQ(odd->sale.total, 24.0);

    // Nothing but a complete JSON object is a queued sale. Empty text, an array, a number, cut-off
    // text and null give no value instead of a sale with empty members.
    for (const char* text : {"", "[]", "5", "{\"a\":", "null"})
        EXPECT_FALSE(queuedSaleFromText(text)) << text;
}

TEST(HeldSales, KeepTheirOrderAndSkipWhatIsNotASale) {
    const auto held =
        heldSalesFromText(R"({"b":{"transaction_id":"b","total":2},"x":5,"a":{"transaction_id":"a"}})");
    ASSERT_TRUE(held);
    ASSERT_EQ(held->size(), 2u);
    // "b" stays ahead of "a", so the keys are not sorted, and "x" is dropped because its value 5
    // is not an object.
    EXPECT_EQ((*held)[0].key, "b");
    EXPECT_EQ((*held)[0].sale.total, 2.0);
    EXPECT_EQ((*held)[1].key, "a");
    const auto again = heldSalesFromText(heldSalesText(*held));
    ASSERT_TRUE(again);
    // Writing and reading again gives an equal sale, though the stored one had just two members.
    EXPECT_EQ((*again)[0].sale, (*held)[0].sale);
    EXPECT_FALSE(heldSalesFromText("[1]"));
}

TEST(ShiftStatsText, MissingOrOddMembersReadAsZero) {
    const auto stats =
        shiftStatsFromText(R"({"salesCount":2,"totalRevenue":"9","cashTotal":4.5,"startTime":"t"})");
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->salesCount, 2.0);
    // The string "9" is not converted: a figure of the wrong type counts as 0 and leaves the
    // others readable.
    EXPECT_EQ(stats->totalRevenue, 0.0);
    EXPECT_EQ(stats->cashTotal, 4.5);
    EXPECT_EQ(stats->startTime, "t");
    EXPECT_FALSE(shiftStatsFromText("[]"));
}
