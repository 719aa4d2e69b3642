#include "selling/StoredCatalogue.h"
#include "support/FailingLocalStore.h"
#include "support/MemoryLocalStore.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tillora;
using namespace tillora::testing;

namespace {

Json shelf(int count) {
    Json list = Json::array();
    for (int i = 1; i <= count; ++i)
        list.push_back(Json{
            {"id", i}, {"name", "P" + std::to_string(i)}, {"available_stock", 5}, {"extra", {{"k", i}}}});
    return list;
}

} // namespace

TEST(StoredCatalogue, KeepsRecordsWholeAcrossChunks) {
    MemoryLocalStore storage;
    StoredCatalogue stored(storage);
    EXPECT_FALSE(stored.read()) << "nothing stored";
    const Json list = shelf(2500);
    ASSERT_TRUE(stored.write(list));
    EXPECT_EQ(StoredCatalogue(storage).readJson(), list);
    EXPECT_EQ(StoredCatalogue(storage).read()->size(), 2500u);
    EXPECT_TRUE(storage.values.contains("products.1.2"));

    ASSERT_TRUE(stored.write(shelf(10)));
    EXPECT_FALSE(storage.values.contains("products.1.0")) << "the older generation is gone";
    EXPECT_EQ(StoredCatalogue(storage).read()->size(), 10u);
}

TEST(StoredCatalogue, SaleRewritesOnlyTheChunksItTouches) {
    MemoryLocalStore storage;
    StoredCatalogue stored(storage);
    ASSERT_TRUE(stored.write(shelf(3000)));
    const std::string untouched = storage.values["products.1.1"];
    ASSERT_TRUE(stored.subtractSold({{5, 2}, {2999, 7}, {424242, 1}}));
    EXPECT_EQ(storage.values["products.1.1"], untouched);
    const Json after = *StoredCatalogue(storage).readJson();
    EXPECT_EQ(after[4]["available_stock"], 3);
    EXPECT_EQ(after[4]["sold"], 2);
    EXPECT_EQ(after[2998]["available_stock"], 0) << "never below 0";
    EXPECT_EQ(after[2998]["extra"]["k"], 2999);
    EXPECT_EQ(stored.counts()[4].availableStock, 3);
}

TEST(StoredCatalogue, OlderPlainListIsReadAndUpdated) {
    MemoryLocalStore storage;
    storage.values["products"] =
        R"([{"id":1,"name":"A","available_stock":4,"sold":1},{"id":1,"name":"twin","available_stock":9}])";
    StoredCatalogue stored(storage);
    EXPECT_EQ(stored.read()->size(), 2u);
    ASSERT_TRUE(stored.subtractSold({{1, 1}}));
    const Json after = *stored.readJson();
    EXPECT_EQ(after[0]["available_stock"], 3) << "the first record with the id";
    EXPECT_EQ(after[1]["available_stock"], 9);
}

TEST(StoredCatalogue, MissingUnreadableAndFailedWrites) {
    MemoryLocalStore storage;
    StoredCatalogue stored(storage);
    ASSERT_TRUE(stored.subtractSold({{1, 1}}));
    EXPECT_EQ(stored.readJson(), Json::array()) << "nothing stored: an empty catalogue is stored";

    storage.values["products"] = "{broken";
    EXPECT_EQ(stored.read()->size(), 0u);
    EXPECT_FALSE(stored.subtractSold({{1, 1}}));

    MemoryLocalStore inner;
    FailingLocalStore failing(inner);
    StoredCatalogue guarded(failing);
    ASSERT_TRUE(guarded.write(shelf(1500)));
    failing.failFrom(failing.operations() + 1);
    EXPECT_FALSE(guarded.write(shelf(3)));
    EXPECT_EQ(StoredCatalogue(inner).read()->size(), 1500u) << "a failed write changes nothing";
    failing.failFrom(failing.operations() + 1);
    EXPECT_FALSE(guarded.subtractSold({{1, 2}})) << "a sale's stock that was not written is not saved";
    EXPECT_EQ(guarded.counts()[0].availableStock, 5);
    EXPECT_EQ((*StoredCatalogue(inner).readJson())[0]["available_stock"], 5);

    storage.values.erase("products"); // as a sign-out removes it
    EXPECT_FALSE(StoredCatalogue(storage).read());
}

TEST(StoredCatalogue, ASaleAfterAnotherProcessReloadedTheCatalogueFindsEachProductAgain) {
    MemoryLocalStore storage;
    StoredCatalogue here(storage);
    ASSERT_TRUE(here.write(shelf(3)));
    Json reordered = shelf(3);
    std::reverse(reordered.begin(), reordered.end());
    ASSERT_TRUE(StoredCatalogue(storage).write(reordered)); // another terminal on the same folder
    ASSERT_TRUE(here.subtractSold({{1, 2}}));
    const Json after = *StoredCatalogue(storage).readJson();
    EXPECT_EQ(after[2]["id"], 1);
    EXPECT_EQ(after[2]["available_stock"], 3);
    EXPECT_EQ(after[0]["available_stock"], 5) << "product 3 now stands where product 1 was";
}

TEST(StoredCatalogue, AManifestCountIsCheckedAgainstWhatIsStored) {
    for (const char* count : {"1000000000000000", "2501", "2499", "0"}) {
        MemoryLocalStore storage;
        ASSERT_TRUE(StoredCatalogue(storage).write(shelf(2500)));
        storage.values["products"] = std::string(R"({"generation":1,"count":)") + count + "}";
        StoredCatalogue stored(storage);
        const auto products = stored.read();
        ASSERT_TRUE(products) << count;
        EXPECT_TRUE(products->empty()) << count << ": unreadable, not trusted";
        // The next write is bounded by what is stored, and leaves no chunk of the old one.
        ASSERT_TRUE(stored.write(shelf(3))) << count;
        EXPECT_EQ(storage.keysWithPrefix("products.")->size(), 1u) << count;
    }
}

TEST(StoredCatalogue, StaleGenerationsLeftByAnEarlierFailureAreRemoved) {
    MemoryLocalStore storage;
    storage.values["products.7.0"] = "[]"; // a generation no manifest names
    ASSERT_TRUE(StoredCatalogue(storage).write(shelf(1500)));
    ASSERT_TRUE(StoredCatalogue(storage).write(shelf(1500)));
    EXPECT_EQ(storage.keysWithPrefix("products."),
              (std::vector<std::string>{"products.2.0", "products.2.1"}));
    storage.values.erase("products");
    for (const auto& [key, value] : StoredCatalogue::removal(storage))
        EXPECT_FALSE(value) << key;
    EXPECT_EQ(StoredCatalogue::removal(storage).size(), 3u) << "the manifest and both chunks";
}
