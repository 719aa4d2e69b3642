#include "backoffice/SaleCodec.h"
#include "selling/StoreCodec.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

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

// The units a catalogue fetch subtracts are read from a sale's text without decoding it whole;
// for any text they must be what the whole decoding gives, or stock would be counted wrong.
TEST(QueuedSaleUnits, AreWhatTheWholeSaleSays) {
    const char* const texts[] = {
        R"({"transaction_id":"cart-1","products":[{"id":7,"quantity":2,"price":1,"discount":0},)"
        R"({"id":null,"quantity":1.5,"price":2,"discount":0},{"id":9,"quantity":0.25,"price":4,"discount":0}]})",
        R"({"products":[{"id":7,"quantity":2}],"transaction_id":"after-its-lines"})",
        R"({"transaction_id":"no-lines"})",
        R"({"transaction_id":"empty","products":[]})",
        R"({"transaction_id":"café "q"","products":[{"quantity":3,"id":18446744073709551615}]})",
        R"({"transaction_id":"no-quantity","products":[{"id":7}]})",
        R"({"transaction_id":"no-id","products":[{"quantity":2,"price":1}]})",
        R"({"transaction_id":"line-extras","products":[{"id":7,"quantity":2,"name":"Tea",)"
        R"("meta":{"id":99,"quantity":[1,{"quantity":5}]},"tags":["id","quantity"]}]})",
        R"({"transaction_id":"nested-look-alikes","staff":{"transaction_id":"x","products":[{"id":1,"quantity":9}]},)"
        R"("labels":[{"products":[{"id":2,"quantity":9}]}],"products":[{"id":3,"quantity":1}]})",
        // An earlier version's line with a text discount: the whole list is kept aside, unread.
        R"({"transaction_id":"earlier","products":[{"id":7,"quantity":2,"price":1,"discount":""}]})",
        R"({"transaction_id":"id-text","products":[{"id":"7","quantity":2}]})",
        R"({"transaction_id":"quantity-null","products":[{"id":7,"quantity":null}]})",
        R"({"transaction_id":"price-bool","products":[{"id":7,"quantity":1},{"id":8,"quantity":1,"price":true}]})",
        R"({"transaction_id":"id-object","products":[{"id":{"n":7},"quantity":1}]})",
        R"({"transaction_id":"line-not-object","products":[{"id":7,"quantity":1},3]})",
        R"({"transaction_id":"line-array","products":[[{"id":7,"quantity":1}]]})",
        R"({"transaction_id":"products-object","products":{"id":7,"quantity":1}})",
        R"({"transaction_id":"products-text","products":"7"})",
        R"({"transaction_id":"products-null","products":null})",
        R"({"transaction_id":77,"products":[{"id":7,"quantity":1}]})",
        R"({"transaction_id":null,"products":[{"id":7,"quantity":1}]})",
        R"({"transaction_id":{"a":[1]},"products":[{"id":7,"quantity":1}]})",
        R"({"transaction_id":"twice","transaction_id":"again","products":[{"id":7,"quantity":1}]})",
        R"({"transaction_id":"lines-twice","products":[{"id":7,"quantity":1}],"products":[{"id":8,"quantity":2}]})",
        R"({"transaction_id":"quantity-twice","products":[{"id":7,"quantity":1,"quantity":4}]})",
        R"({"transaction_id":"id-twice","products":[{"id":7,"id":null,"quantity":1}]})",
        R"({"transaction_id":"odd-id-then-good","products":[{"id":"7","id":7,"quantity":1}]})",
        R"([{"transaction_id":"an-array","products":[{"id":7,"quantity":1}]}])",
        R"("cart-1")",
        R"({"transaction_id":"cut","products":[{"id":7,"quantity":1})",
        R"({"transaction_id":"trailing","products":[]} x)",
        R"({"transaction_id":"bad-escape\q","products":[]})",
        "{\"transaction_id\":\"bad-utf8-\xff\",\"products\":[{\"id\":7,\"quantity\":1}]}",
        "",
        "   ",
    };
    for (const char* text : texts) {
        const auto queued = queuedSaleFromText(text);
        const std::optional<ProductQuantities> whole =
            queued ? std::optional(unitsOf(queued->sale)) : std::nullopt;
        EXPECT_EQ(queuedSaleUnitsFromText(text), whole) << text;
    }
    std::string deep = R"({"transaction_id":"deep","products":[{"id":7,"quantity":1,"x":)";
    deep += std::string(300, '[') + std::string(300, ']') + "}]}";
    EXPECT_EQ(queuedSaleUnitsFromText(deep), std::nullopt);
    const auto typical = queuedSaleUnitsFromText(texts[0]);
    ASSERT_TRUE(typical);
    EXPECT_EQ(typical->transactionId, "cart-1");
    EXPECT_EQ(typical->productQuantities, (std::vector<std::pair<double, double>>{{7, 2}, {9, 0.25}}));
}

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

// A time stamp a damaged store holds beyond what 64 bits can (one digit too many, 1e300) reads as
// unset, never as whatever converting it happens to give; one within them reads as it is.
TEST(QueuedSaleText, TimeStampsBeyondSixtyFourBitsReadAsUnset) {
    struct Case {
        const char* written;
        std::optional<std::int64_t> read;
    };
    const Case cases[] = {
        {"176580000010000000100", std::nullopt}, // past 2^64: a float
        {"18446744073709551615", std::nullopt},  // unsigned, past 2^63
        {"9223372036854775808", std::nullopt},   // 2^63
        {"1e300", std::nullopt},
        {"-1e300", std::nullopt},
        {"9223372036854775807", 9223372036854775807},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"1765800000000.0", 1765800000000},
        {"1765800000000", 1765800000000},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(R"({"transaction_id":"t","created_at":)") + c.written +
                                 R"(,"last_attempt_at":)" + c.written +
                                 R"(,"labels":[{"uuid":"#L1","code":"#L1","scanned_at":)" + c.written + "}]}";
        const auto queued = queuedSaleFromText(text);
        ASSERT_TRUE(queued) << c.written;
        EXPECT_EQ(queued->createdAt, c.read.value_or(0)) << c.written;
        EXPECT_EQ(queued->lastAttemptAt, c.read) << c.written;
        if (c.read) {
            ASSERT_EQ(queued->sale.labels.size(), 1u) << c.written;
            EXPECT_EQ(queued->sale.labels[0].scannedAt, *c.read) << c.written;
        } else {
            EXPECT_TRUE(queued->sale.labels.empty()) << c.written << ": the label list is kept as it was";
            EXPECT_NE(queued->sale.otherMembers.find("scanned_at"), std::string::npos) << c.written;
        }
    }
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
