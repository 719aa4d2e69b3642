/*
 * Builds a ProductTable from decoded products and checks that nothing changes on the way through
 * it, through its byte image, or through a CatalogIndex built over it. One awkward product list
 * feeds the table, image and index tests, so its order, ids and uuids matter to all three. The
 * image tests also edit bytes at fixed offsets, which ties them to the layout that
 * ProductTable::image() writes.
 */
#include "backoffice/ProductCodec.h"
#include "selling/CatalogIndex.h"
#include "selling/ProductTable.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

using namespace tillora;

namespace {

// Texts around the lengths where a stored length takes one, two and three bytes; empty texts
// beside absent ones; text that is not ASCII.
Json tricky() {
    Json list = Json::array();
    // 127 and 128 sit on either side of 2^7, and 16383 and 16384 on either side of 2^14.
    for (const std::size_t length : {0u, 1u, 127u, 128u, 16383u, 16384u, 70000u}) {
        const std::string text(length, 'x');
        // The added half keeps every id here distinct from 3, the id of the labelled product
        // below, and from 4, which the index test expects not to find.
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
    // Has neither id nor uuid, so the tests also cover a product without codes. It lands at index
    // 7, and the labelled product after it at index 8.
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
        // Comparing the dumped JSON covers every member that is written, the extra ones included,
        // in a single check.
        EXPECT_EQ(dumpJson(productToJson(table[i])), dumpJson(productToJson(products[i]))) << i;
        EXPECT_EQ(table.text(i, ProductTable::Text::Name), products[i].name) << i;
        EXPECT_EQ(table.optionalText(i, ProductTable::Text::SubTitle).has_value(),
                  products[i].subTitle.has_value())
            << i << ": an empty text is not an absent one";
    }
    ProductTable changed = table;
    changed.setAvailableStock(0, 4);
    // The stored count was 0, so this shows that a count can be taken away and not just zeroed:
    // the check below asks whether the optional is empty, and a stored 0 would fail it.
    changed.setSold(0, std::nullopt);
    changed.setSold(1, 9);
    EXPECT_EQ(changed[0].availableStock, 4);
    EXPECT_FALSE(changed[0].sold);
    EXPECT_EQ(changed[1].sold, 9);
    EXPECT_EQ(changed[1].name, products[1].name) << "counts change nothing else";
}

TEST(ProductTable, AnImageGivesTheTableBackAndDamageGivesNothing) {
    ProductTable table = ProductTable::of(productsFromJson(tricky()));
    // Changed after the table was built, so the image has to carry the current count and not the 0
    // first put in.
    table.setSold(1, 9);
    const std::string image = table.image();
    const auto back = ProductTable::fromImage(image);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(dumpJson(productToJson((*back)[i])), dumpJson(productToJson(table[i]))) << i;
    // Reading an image and writing it again must give the same bytes.
    EXPECT_EQ(back->image(), image);
    // A table without products still has an image that reads back, unlike the empty string below,
    // so "no products" and "no image" stay distinct.
    const auto empty = ProductTable::fromImage(ProductTable{}.image());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_FALSE(ProductTable::fromImage(""));

    // Every length cut short or run long, and every byte of a small table's image changed in
    // turn: nothing, or a table whose every product reads inside its buffer (the sanitizer build
    // watches the reads). What says where things are (the header, each entry's start in the
    // texts) is always refused.
    const ProductTable small = ProductTable::of(productsFromJson(
        *parseJson(R"([{"id":1,"uuid":"#A","name":"Tea","labels":[{"uuid":"#L1"}],"available_stock":3},)"
                   R"( {"name":"","sub_title":"","sale_units":[{"code":"PK","label":"Pack","quantity":6}]},)"
                   R"( {"id":3,"name":"Rice","barcode":"0001","extra":{"k":[1,2]}}])")));
    const std::string whole = small.image();
    for (std::size_t cut = 0; cut < whole.size(); ++cut)
        EXPECT_FALSE(ProductTable::fromImage(whole.substr(0, cut))) << "cut at " << cut;
    EXPECT_FALSE(ProductTable::fromImage(whole + '\0'));
    // These sizes repeat the image's layout and must change along with it, or the offsets below
    // point at other bytes.
    constexpr std::size_t HeaderBytes = 32;
    constexpr std::size_t EntryBytes = 56;
    // With three products the entries end at 32 + 3 * 56 = 200. The second one begins at 88, so
    // bytes 88 to 95 hold its start: (88 - 32) % 56 is 0, while byte 96 gives 8 and no longer
    // counts.
    const auto placesSomething = [&small](std::size_t at) {
        const std::size_t entries = HeaderBytes + small.size() * EntryBytes;
        return at < HeaderBytes || (at < entries && (at - HeaderBytes) % EntryBytes < 8);
    };
    for (std::size_t at = 0; at < whole.size(); ++at) {
        // No mask is zero, so the exclusive or below always changes the byte.
        for (const unsigned char flip : {0x01, 0x40, 0x80, 0xFF}) {
            std::string damaged = whole;
            damaged[at] = static_cast<char>(static_cast<unsigned char>(damaged[at]) ^ flip);
            const auto read = ProductTable::fromImage(damaged);
            if (placesSomething(at)) {
                EXPECT_FALSE(read) << "byte " << at << " ^ " << int{flip};
            }
            if (!read)
                continue;
            for (std::size_t i = 0; i < read->size(); ++i)
                (void)dumpJson(productToJson((*read)[i]));
        }
    }
}

// A stored number that is not finite would reach totals as NaN: such an image is refused (and the
// catalogue is loaded again), whichever number of whichever product it is.
TEST(ProductTable, AnImageWithANumberThatIsNotFiniteIsRefused) {
    // Both products give all five numbers, so each case replaces a number that is present.
    const ProductTable table = ProductTable::of(productsFromJson(*parseJson(
        R"([{"id":1,"name":"Tea","sale_price":2.5,"available_stock":3,"sold":1,"discount":0},)"
        R"( {"id":2,"name":"Rice","sale_price":4,"available_stock":8,"sold":0,"discount":0.5}])")));
    const std::string whole = table.image();
    constexpr std::size_t HeaderBytes = 32;
    constexpr std::size_t EntryBytes = 56;
    // The position in this list is the number's position in the entry, so the order must follow
    // the image.
    const char* const fields[] = {"id", "sale price", "available stock", "sold", "discount"};
    const auto withNumber = [&whole](std::size_t product, std::size_t field, double number) {
        std::string image = whole;
        // The numbers follow the entry's first 8 bytes. For the second product's stock (product 1,
        // field 2) the offset is 32 + 56 + 8 + 16 = 112.
        std::memcpy(image.data() + HeaderBytes + product * EntryBytes + 8 + field * 8, &number,
                    sizeof number);
        return image;
    };
    for (std::size_t product = 0; product < table.size(); ++product)
        for (std::size_t field = 0; field < std::size(fields); ++field) {
            SCOPED_TRACE(std::string(fields[field]) + " of product " + std::to_string(product));
            // The control case: an overwritten number alone does not get an image refused, so the
            // refusals below come from the value itself.
            EXPECT_TRUE(ProductTable::fromImage(withNumber(product, field, 7))) << "a finite number reads";
            for (const double number :
                 {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                  -std::numeric_limits<double>::infinity()})
                EXPECT_FALSE(ProductTable::fromImage(withNumber(product, field, number))) << number;
        }
}

TEST(CatalogIndex, FindsEveryCodeAndTheFirstProductForARepeatedOne) {
    Json list = tricky();
    // The twin shares its id, uuid and second label with the labelled product before it, so each
    // of those codes has two owners.
    list.push_back(
        Json{{"id", 3}, {"uuid", "#L"}, {"name", "twin"}, {"labels", Json::array({Json{{"uuid", "#L2"}}})}});
    const ProductTable table = ProductTable::of(productsFromJson(list));
    CatalogIndex index;
    index.rebuild(table);
    // Stops before the twin, whose codes must lead to the earlier product. The bare product has no
    // id to look up, but what text() gives for its missing uuid must still lead to index 7; a
    // second product without a uuid would share that key.
    for (std::size_t i = 0; i + 1 < table.size(); ++i) {
        if (const auto id = table.id(i); id) {
            EXPECT_EQ(index.findById(*id), i) << i;
        }
        EXPECT_EQ(index.findByUuid(table, table.text(i, ProductTable::Text::Uuid)), i) << i;
    }
    // Ten products in all: the twin is at index 9 and the labelled one at 8.
    const std::size_t labelled = table.size() - 2;
    EXPECT_EQ(index.findByLabel(table, "#L1"), labelled);
    EXPECT_EQ(index.findByLabel(table, "#L2"), labelled) << "the first product with the label";
    EXPECT_FALSE(index.findByLabel(table, "#L3"));
    // The start of several stored uuids, such as "#U0" and "#U1", is not a match: the whole text
    // must agree.
    EXPECT_FALSE(index.findByUuid(table, "#U"));
    EXPECT_FALSE(index.findById(4));
}
