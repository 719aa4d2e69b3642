#include "backoffice/ProductCodec.h"
#include "selling/CatalogIndex.h"
#include "selling/ProductTable.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace tillora;

namespace {

// Texts around the lengths where a stored length takes one, two and three bytes; empty texts
// beside absent ones; text that is not ASCII.
Json tricky() {
    Json list = Json::array();
    for (const std::size_t length : {0u, 1u, 127u, 128u, 16383u, 16384u, 70000u}) {
        const std::string text(length, 'x');
        list.push_back(Json{{"id", static_cast<double>(length) + 0.5},
                            {"uuid", "#U" + std::to_string(length)},
                            {"name", text},
                            {"description", text},
                            {"sub_title", ""},
                            {"category", "Çay & Kahve"},
                            {"available_stock", -2},
                            {"sold", 0},
                            {"discount", 0},
                            {"extra", text}});
    }
    list.push_back(Json{{"name", "bare"}});
    list.push_back(
        Json{{"id", 3},
             {"uuid", "#L"},
             {"name", "labelled"},
             {"labels", Json::array({Json{{"id", 1}, {"uuid", "#L1"}}, Json{{"uuid", "#L2"}}})},
             {"sale_units", Json::array({Json{{"code", "PK"}, {"label", "Pack"}, {"quantity", 6}}})},
             {"image", "/p.png"},
             {"emoji", "🍵"},
             {"barcode", ""}});
    return list;
}

} // namespace

TEST(ProductTable, GivesBackEveryProductAsItWasPut) {
    const auto products = productsFromJson(tricky());
    const ProductTable table = ProductTable::of(products);
    ASSERT_EQ(table.size(), products.size());
    for (std::size_t i = 0; i < products.size(); ++i) {
        EXPECT_EQ(dumpJson(productToJson(table[i])), dumpJson(productToJson(products[i]))) << i;
        EXPECT_EQ(table.text(i, ProductTable::Text::Name), products[i].name) << i;
        EXPECT_EQ(table.optionalText(i, ProductTable::Text::SubTitle).has_value(),
                  products[i].subTitle.has_value())
            << i << ": an empty text is not an absent one";
    }
    ProductTable changed = table;
    changed.setAvailableStock(0, 4);
    changed.setSold(0, std::nullopt);
    changed.setSold(1, 9);
    EXPECT_EQ(changed[0].availableStock, 4);
    EXPECT_FALSE(changed[0].sold);
    EXPECT_EQ(changed[1].sold, 9);
    EXPECT_EQ(changed[1].name, products[1].name) << "counts change nothing else";
}

TEST(CatalogIndex, FindsEveryCodeAndTheFirstProductForARepeatedOne) {
    Json list = tricky();
    list.push_back(
        Json{{"id", 3}, {"uuid", "#L"}, {"name", "twin"}, {"labels", Json::array({Json{{"uuid", "#L2"}}})}});
    const ProductTable table = ProductTable::of(productsFromJson(list));
    CatalogIndex index;
    index.rebuild(table);
    for (std::size_t i = 0; i + 1 < table.size(); ++i) {
        if (const auto id = table.id(i); id) {
            EXPECT_EQ(index.findById(*id), i) << i;
        }
        EXPECT_EQ(index.findByUuid(table, table.text(i, ProductTable::Text::Uuid)), i) << i;
    }
    const std::size_t labelled = table.size() - 2;
    EXPECT_EQ(index.findByLabel(table, "#L1"), labelled);
    EXPECT_EQ(index.findByLabel(table, "#L2"), labelled) << "the first product with the label";
    EXPECT_FALSE(index.findByLabel(table, "#L3"));
    EXPECT_FALSE(index.findByUuid(table, "#U"));
    EXPECT_FALSE(index.findById(4));
}
