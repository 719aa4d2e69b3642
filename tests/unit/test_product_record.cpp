/*
 * Takes product records from JSON into typed Product values and back again. What the codec cannot
 * use must survive the trip: members no assertion reads through a field, and members whose type
 * does not fit, are written out as they came in.
 */
#include "backoffice/ProductCodec.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tillora;

TEST(Product, ReadsTheMembersTheTerminalUsesAndKeepsTheRest) {
    const Json record = Json::parse(R"({
        "id": 7, "uuid": "#P7", "name": "Rice 5kg", "sub_title": "Long grain", "category": "Grains",
        "sale_price": 12.5, "barcode": "0012345", "available_stock": 4, "sold": 10,
        "labels": [{"id": 1, "uuid": "#L1", "status": "in_stock", "batch": "B-9"}],
        "sale_units": [{"code": "CTN", "label": "Carton", "quantity": 12, "weight": 6}],
        "discount": 1.5, "supplier": {"name": "Acme"}, "tags": ["a", "b"]
    })");
    const Product product = productFromJson(record);
    EXPECT_EQ(product.id, 7.0);
    EXPECT_EQ(product.uuid, "#P7");
    EXPECT_EQ(product.salePrice, 12.5);
    EXPECT_EQ(product.availableStock, 4.0);
    ASSERT_TRUE(product.labels);
    EXPECT_EQ(product.labels->at(0).uuid, "#L1");
    ASSERT_TRUE(product.saleUnits);
    EXPECT_EQ(product.saleUnits->at(0).quantity, 12.0);

    const Json written = productToJson(product);
    // Comparing whole documents catches a member that is lost, added or altered, supplier and tags
    // included, without naming each one.
    EXPECT_EQ(written, record) << written.dump();
}

TEST(Product, MembersOfAnUnexpectedTypeAreKeptAsReceived) {
    const Json record =
        Json::parse(R"({"id": "7", "name": "Odd", "sale_price": "12.50", "available_stock": 2})");
    const Product product = productFromJson(record);
    // The text "7" is not converted to the number 7: the typed field stays empty, while the
    // written record below still holds the text.
    EXPECT_FALSE(product.id);
    EXPECT_FALSE(product.salePrice);
    const Json written = productToJson(product);
    EXPECT_EQ(written["sale_price"], "12.50");
    EXPECT_EQ(written["id"], "7");
}

TEST(Product, ListSkipsEntriesThatAreNotRecords) {
    const auto products = productsFromJson(Json::parse(R"([{"name": "A"}, 5, null, "x", {"name": "B"}])"));
    ASSERT_EQ(products.size(), 2u);
    EXPECT_EQ(products[1].name, "B");
    // A lone record outside an array gives an empty list, not a list of one.
    EXPECT_TRUE(productsFromJson(Json::parse(R"({"name": "A"})")).empty());
}
