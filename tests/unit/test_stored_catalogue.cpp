/*
 * Checks a product catalogue kept in a local store as one record under the key "products", an
 * image of the rows, and a separate list of counts that sales change. What was stored is mainly
 * read back through a second StoredCatalogue on the same store, so the answer comes from storage
 * and not from the object that wrote it. Some tests edit the in-memory store's fields directly to
 * plant older forms or damage; two others close and reopen a real SQLite file. Throughout, no
 * result means nothing is stored, while an empty table stands for an empty or unreadable
 * catalogue.
 */
#include "backoffice/ProductCodec.h"
#include "platform/SqliteLocalStore.h"
#include "selling/StoredCatalogue.h"
#include "support/FailingLocalStore.h"
#include "support/MemoryLocalStore.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

using namespace tillora;
using namespace tillora::testing;

namespace {

// Ids start at 1 and positions at 0, so the product with id n stands at position n - 1; the
// expected positions below rely on this. Every record starts with a stock of 5 and no "sold"
// member, and "extra" carries its own id so that a row mixed up with another shows.
Json shelfJson(int count) {
    Json list = Json::array();
    for (int i = 1; i <= count; ++i)
        list.push_back(Json{
            {"id", i}, {"name", "P" + std::to_string(i)}, {"available_stock", 5}, {"extra", {{"k", i}}}});
    return list;
}

std::vector<Product> shelf(int count) {
    return productsFromJson(shelfJson(count));
}

// Every member the terminal reads, nested lists, members it does not read and a known member of
// an unexpected type: what a row must give back whole.
const char* const Assorted = R"([
  {"id":7,"uuid":"#P7","name":"Tea","sub_title":"Green","description":"Loose","category":"Drinks",
   "sale_price":2.5,"barcode":"0001","available_stock":4,"sold":1,"image":"/t.png","emoji":"🍵",
   "discount":0.5,"labels":[{"id":70,"uuid":"#L7","status":"in_stock","batch":"b1"}],
   "sale_units":[{"code":"PK6","label":"Pack of 6","quantity":6,"ean":"x"}],
   "supplier":{"ref":"S-1","tags":[1,2]}},
  {"id":"8","uuid":"#P8","name":"","available_stock":"many"},
  {"uuid":"#P9","name":"No id","available_stock":0}
])";

// A missing result becomes the word "nothing", which is not valid JSON text, so a failed read
// shows up as a plain mismatch in the comparison instead of an empty optional being dereferenced.
std::string dumped(const std::optional<Json>& json) {
    return json ? dumpJson(*json) : "nothing";
}

} // namespace

TEST(StoredCatalogue, KeepsEveryRecordWhole) {
    MemoryLocalStore storage;
    StoredCatalogue stored(storage);
    EXPECT_FALSE(stored.read()) << "nothing stored";
    const auto products = productsFromJson(*parseJson(Assorted));
    ASSERT_TRUE(stored.write(products));
    // One row of counts per product, including the third, which has no id, and the second, whose
    // stock is a text.
    EXPECT_EQ(storage.catalogueCounts.size(), 3u);
    EXPECT_EQ(dumped(StoredCatalogue(storage).readJson()), dumpJson(productsToJson(products)));
    const Json again = *StoredCatalogue(storage).readJson();
    EXPECT_EQ(again[0]["labels"][0]["batch"], "b1");
    EXPECT_EQ(again[0]["sale_units"][0]["ean"], "x");
    EXPECT_EQ(again[0]["supplier"]["tags"][1], 2);
    // The id stays the text "8" and is not turned into a number, just as the missing id two lines
    // below stays missing instead of becoming 0.
    EXPECT_EQ(again[1]["id"], "8");
    EXPECT_EQ(again[1]["available_stock"], "many");
    EXPECT_FALSE(again[2].contains("id"));

    ASSERT_TRUE(stored.write(shelf(10)));
    EXPECT_EQ(storage.catalogueCounts.size(), 10u) << "a load replaces every row";
    EXPECT_EQ(StoredCatalogue(storage).read()->size(), 10u);
    ASSERT_TRUE(stored.write(ProductTable{}));
    EXPECT_EQ(StoredCatalogue(storage).read()->size(), 0u) << "an empty catalogue is stored, not missing";
}

// Sells from two of 3000 products and from one id that does not exist. The sale as a whole still
// succeeds, and changedCounts lists just the two rows touched, by position and new stock.
TEST(StoredCatalogue, ASaleChangesOnlyTheRowsItSoldFrom) {
    MemoryLocalStore storage;
    StoredCatalogue stored(storage);
    ASSERT_TRUE(stored.write(shelf(3000)));
    // Copied before the sale so that the comparison after it proves the record's text is left
    // exactly as the load wrote it.
    const std::string record = storage.values["products"];
    ASSERT_TRUE(stored.subtractSold({{5, 2}, {2999, 7}, {424242, 1}}));
    EXPECT_EQ(storage.values["products"], record);
    ASSERT_EQ(stored.changedCounts().size(), 2u) << "an unknown id changes nothing";
    // Id 5 stands at position 4, and its stock goes from 5 to 5 - 2 = 3. Id 2999 stands at
    // position 2998, where 5 - 7 is held at 0.
    EXPECT_EQ(stored.changedCounts()[0].position, 4);
    EXPECT_EQ(stored.changedCounts()[0].availableStock, 3);
    EXPECT_EQ(stored.changedCounts()[1].position, 2998);
    const Json after = *StoredCatalogue(storage).readJson();
    EXPECT_EQ(after[4]["available_stock"], 3);
    EXPECT_EQ(after[4]["sold"], 2);
    EXPECT_EQ(after[2998]["available_stock"], 0) << "never below 0";
    EXPECT_EQ(after[2998]["extra"]["k"], 2999);
    // Position 3 is the neighbour of a sold row. Its "sold" member must stay absent, not appear as
    // 0, or a product would no longer read back as it was loaded.
    EXPECT_FALSE(after[3].contains("sold"));
}

// Plants the same two products in three older layouts and expects one outcome: the first read
// returns them, rewrites them in the current form and clears the old data. Both records have id 1
// on purpose, to settle which of them a later sale is taken from.
TEST(StoredCatalogue, OlderFormsAreReadAndConvertedOnce) {
    const std::string list =
        R"([{"id":1,"name":"A","available_stock":4,"sold":1},7,{"id":1,"name":"twin","available_stock":9}])";
    struct Case {
        const char* name;
        std::map<std::string, std::string> values;
        std::vector<CatalogueRow> rows;
    };
    // Builds one older typed row. The id is fixed at 1, and an empty sold means the product has no
    // such count, as with the twin.
    const auto row = [](double stock, const char* name, std::optional<double> sold) {
        CatalogueRow r;
        r.id = 1;
        r.name = name;
        r.availableStock = stock;
        r.sold = sold;
        return r;
    };
    // The chunk manifest's count of 3 covers every entry in its chunks, the stray 7 included: two
    // in the first and one in the second. Two products come out of it all the same. The key
    // "products.2.0" belongs to a generation the manifest does not name, and it has to be gone
    // after the conversion too.
    const Case cases[] = {
        {"typed rows",
         {{"products", R"({"table":"catalogue","count":2,"text_bytes":40})"}},
         {row(4, "A", 1), row(9, "twin", std::nullopt)}},
        {"plain list", {{"products", list}}, {}},
        {"chunks",
         {{"products", R"({"generation":3,"count":3})"},
          {"products.3.0", R"([{"id":1,"name":"A","available_stock":4,"sold":1},7])"},
          {"products.3.1", R"([{"id":1,"name":"twin","available_stock":9}])"},
          {"products.2.0", "[]"}},
         {}},
    };
    for (const Case& c : cases) {
        MemoryLocalStore storage;
        storage.values = c.values;
        storage.olderCatalogue = c.rows;
        StoredCatalogue stored(storage);
        const auto products = stored.read();
        ASSERT_TRUE(products) << c.name;
        ASSERT_EQ(products->size(), 2u) << c.name << ": entries that are not records are passed over";
        EXPECT_EQ((*products)[1].name, "twin") << c.name;
        EXPECT_EQ(storage.catalogueCounts.size(), 2u) << c.name << ": converted";
        EXPECT_TRUE(storage.olderCatalogue.empty()) << c.name;
        EXPECT_EQ(storage.keysWithPrefix("products.")->size(), 0u) << c.name << ": no chunk is left";
        // With two records under id 1, the sale lowers the first from 4 to 3 and leaves the twin
        // at 9.
        ASSERT_TRUE(stored.subtractSold({{1, 1}})) << c.name;
        const Json after = *stored.readJson();
        EXPECT_EQ(after[0]["available_stock"], 3) << c.name << ": the first record with the id";
        EXPECT_EQ(after[1]["available_stock"], 9) << c.name;
    }
}

TEST(StoredCatalogue, AnOlderTerminalsFileIsConvertedWhereItLies) {
    // Stores as the terminal wrote them before: layout 2, the catalogue in chunks of JSON under
    // "products"; layout 3, one typed row per product. A queued sale beside it either way.
    const std::string common =
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
        "CREATE TABLE queue(position INTEGER PRIMARY KEY AUTOINCREMENT,"
        " id TEXT NOT NULL UNIQUE, value TEXT NOT NULL, note TEXT NOT NULL DEFAULT '');"
        "INSERT INTO queue(id, value) VALUES('cart-1', '{\"transaction_id\":\"cart-1\"}');";
    std::string chunk0 = "[";
    // Record i is the last one of a list of i, so the chunk holds the same records as
    // shelfJson(1000). The text contains no single quote, which is why it can be put straight into
    // the SQL literal below.
    for (int i = 1; i <= 1000; ++i)
        chunk0 += (i > 1 ? "," : "") + dumpJson(shelfJson(i).back());
    chunk0 += "]";
    // The manifest's 1001 is the 1000 records of the first chunk plus the single one of the
    // second. That last product starts with a stock of 2, unlike the others with 5.
    const std::string chunked = common +
                                "INSERT INTO kv VALUES('products', '{\"generation\":1,\"count\":1001}');"
                                "INSERT INTO kv VALUES('products.1.0', '" +
                                chunk0 +
                                "');"
                                "INSERT INTO kv VALUES('products.1.1', "
                                "'[{\"id\":1001,\"name\":\"Last\",\"available_stock\":2}]');"
                                "PRAGMA user_version = 2;";
    // Positions are i - 1 here as well, so id 1001 goes to position 1000. The "other" column holds
    // the members without a column of their own as JSON; for id 500 that is an "extra" with k =
    // 500, which must come back as part of the product.
    const std::string rows =
        common +
        "CREATE TABLE catalogue(position INTEGER PRIMARY KEY, id REAL, uuid TEXT NOT NULL, name TEXT NOT "
        "NULL,"
        " sub_title TEXT, description TEXT, category TEXT, sale_price REAL, barcode TEXT,"
        " available_stock REAL NOT NULL, sold REAL, labels TEXT, image TEXT, emoji TEXT, sale_units TEXT,"
        " discount REAL, other TEXT NOT NULL);"
        "CREATE INDEX catalogue_by_id ON catalogue(id);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)"
        " INSERT INTO catalogue(position, id, uuid, name, available_stock, other)"
        " SELECT i - 1, i, '', 'P' || i, 5, '{\"extra\":{\"k\":' || i || '}}' FROM n;"
        "INSERT INTO catalogue(position, id, uuid, name, sub_title, sale_price, barcode, available_stock, "
        "labels,"
        " sale_units, other) VALUES(1000, 1001, '#P1001', 'Last', '', 2.5, '0001', 2,"
        " '[{\"id\":9,\"uuid\":\"#L9\",\"status\":\"in_stock\"}]',"
        " '[{\"code\":\"PK6\",\"label\":\"Pack of 6\",\"quantity\":6}]', '');"
        "INSERT INTO kv VALUES('products', '{\"table\":\"catalogue\",\"count\":1001,\"text_bytes\":30000}');"
        "PRAGMA user_version = 3;";
    for (const auto& [layout, sql] : {std::pair{"layout 2", chunked}, std::pair{"layout 3", rows}}) {
        TempDir dir;
        const auto file = dir.file("tillora.sqlite3");
        {
            // This connection only lays down the old file and is closed before the store opens it,
            // so the store meets the file as an earlier run would have left it.
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
                << sqlite3_errmsg(db);
            sqlite3_close(db);
        }
        {
            // The first opening reads, converts and sells one item. Its scope ends before the file
            // is opened again, so the checks that follow see what reached the file and not what
            // this store held in memory.
            auto opened = SqliteLocalStore::open(file, "t");
            ASSERT_TRUE(opened.store) << layout << ": " << opened.error;
            StoredCatalogue stored(*opened.store);
            const auto products = stored.read();
            ASSERT_TRUE(products) << layout;
            ASSERT_EQ(products->size(), 1001u) << layout;
            EXPECT_EQ((*products)[1000].name, "Last") << layout;
            EXPECT_EQ(opened.store->keysWithPrefix("products.")->size(), 0u) << layout;
            ASSERT_TRUE(stored.subtractSold({{1001, 1}})) << layout;
            EXPECT_EQ(opened.store->queueSize(), 1) << layout << ": the queued sale is untouched";
        }
        auto reopened = SqliteLocalStore::open(file, "t");
        ASSERT_TRUE(reopened.store) << layout;
        std::int64_t stored = 0;
        ASSERT_TRUE(
            reopened.store->readCatalogue([&stored](const CatalogueImage& read) { stored = read.rows; }));
        EXPECT_EQ(stored, 1001) << layout << ": the conversion is stored";
        // The read itself has to succeed and yet hand over no row, which tells an emptied older
        // catalogue from one that could not be read.
        std::size_t olderRows = 0;
        ASSERT_TRUE(
            reopened.store->readOlderCatalogueRows([&olderRows](const CatalogueRowView&) { ++olderRows; }));
        EXPECT_EQ(olderRows, 0u) << layout << ": the older rows went with it";
        const auto products = StoredCatalogue(*reopened.store).read();
        ASSERT_TRUE(products) << layout;
        // The last product had 2 in stock and one was sold before the file was closed, which
        // leaves 1 in stock and 1 sold.
        EXPECT_EQ(products->availableStock(1000), 1) << layout;
        EXPECT_EQ(products->sold(1000), 1) << layout;
        const Product p500 = (*products)[499];
        EXPECT_EQ(p500.name, "P500") << layout;
        EXPECT_EQ(productToJson(p500)["extra"], (Json{{"k", 500}})) << layout;
        // The layout is a plain char pointer, so it is wrapped in a string_view to compare the
        // text and not the address.
        if (std::string_view(layout) == "layout 3") {
            // What only the typed rows carried: an empty text that is not a missing one, labels,
            // packagings.
            const Product last = (*products)[1000];
            EXPECT_EQ(last.subTitle, "");
            EXPECT_EQ(last.salePrice, 2.5);
            ASSERT_TRUE(last.labels && last.labels->size() == 1u);
            ASSERT_TRUE(last.saleUnits && last.saleUnits->size() == 1u);
            EXPECT_EQ((*last.saleUnits)[0].quantity, 6);
            // The insert names no description column, so it is NULL and must come back as absent,
            // whereas the sub title inserted as '' comes back as an empty text.
            EXPECT_FALSE(last.description);
        }
    }
}

TEST(StoredCatalogue, MissingUnreadableAndFailedWrites) {
    MemoryLocalStore storage;
    StoredCatalogue stored(storage);
    EXPECT_FALSE(stored.subtractSold({{1, 1}})) << "nothing stored: nothing to lower is a failure";
    EXPECT_FALSE(stored.read()) << "and no empty catalogue is written in its place";

    storage.values["products"] = "{broken";
    // A record that is not valid JSON gives an empty table, not a missing one, and a sale on it
    // fails just as it does with nothing stored.
    EXPECT_EQ(stored.read()->size(), 0u);
    EXPECT_FALSE(stored.subtractSold({{1, 1}}));

    MemoryLocalStore inner;
    FailingLocalStore failing(inner);
    StoredCatalogue guarded(failing);
    ASSERT_TRUE(guarded.write(shelf(1500)));
    // The limit is set relative to the operations already counted, so it falls on the write that
    // follows and not on the load before it. It is set anew ahead of the sale for the same reason.
    failing.failFrom(failing.operations() + 1);
    EXPECT_FALSE(guarded.write(shelf(3)));
    // Read through the inner store, past the failing wrapper, to see what is really stored after
    // the refused write.
    EXPECT_EQ(StoredCatalogue(inner).read()->size(), 1500u) << "a failed write changes nothing";
    failing.failFrom(failing.operations() + 1);
    EXPECT_FALSE(guarded.subtractSold({{1, 2}})) << "a sale's stock that was not written is not saved";
    // After a failed sale no row may be reported as changed, or a caller would show a stock that
    // was never stored.
    EXPECT_TRUE(guarded.changedCounts().empty());
    EXPECT_EQ((*StoredCatalogue(inner).readJson())[0]["available_stock"], 5);
    failing.failCatalogueReads();
    EXPECT_EQ(guarded.read()->size(), 0u) << "rows that cannot be read are a damaged catalogue";

    storage.values.erase("products"); // as a sign-out removes it
    EXPECT_FALSE(StoredCatalogue(storage).read());
}

TEST(StoredCatalogue, ASaleAfterAnotherProcessReloadedTheCatalogueFindsEachProductAgain) {
    MemoryLocalStore storage;
    StoredCatalogue here(storage);
    ASSERT_TRUE(here.write(shelf(3)));
    auto reordered = shelf(3);
    std::reverse(reordered.begin(), reordered.end());
    ASSERT_TRUE(StoredCatalogue(storage).write(reordered)); // another terminal on the same folder
    // The first object wrote id 1 at position 0, but the other load moved it to position 2. The
    // sale has to lower position 2 to 5 - 2 = 3; going by the old position would take the stock
    // from product 3 instead.
    ASSERT_TRUE(here.subtractSold({{1, 2}}));
    const Json after = *StoredCatalogue(storage).readJson();
    EXPECT_EQ(after[2]["id"], 1);
    EXPECT_EQ(after[2]["available_stock"], 3);
    EXPECT_EQ(after[0]["available_stock"], 5) << "product 3 now stands where product 1 was";
    // The record as it was before another terminal's load, the image and counts as after it: the
    // two read together agree, and are what is read.
    storage.values["products"] = R"({"table":"catalogue_image","count":7})";
    EXPECT_EQ(StoredCatalogue(storage).read()->size(), 3u);
}

TEST(StoredCatalogue, TheRecordedCountIsCheckedAgainstWhatIsStored) {
    // Each record names something other than "catalogue_image", so the 2500 rows just written in
    // the current form do not make it readable. The huge count, with no chunk behind it, has to
    // end as an empty table like the rest. A fresh write afterwards must work in every case.
    for (const char* record :
         {R"({"table":"catalogue","count":2501})", R"({"table":"catalogue","count":2499})",
          R"({"table":"catalogue","count":-1})", R"({"table":"elsewhere","count":2500})",
          R"({"generation":1,"count":1000000000000000})", R"({"generation":1,"count":0})"}) {
        MemoryLocalStore storage;
        ASSERT_TRUE(StoredCatalogue(storage).write(shelf(2500)));
        storage.values["products"] = record;
        StoredCatalogue stored(storage);
        const auto products = stored.read();
        ASSERT_TRUE(products) << record;
        EXPECT_TRUE(products->empty()) << record << ": unreadable, not trusted";
        ASSERT_TRUE(stored.write(shelf(3))) << record;
        EXPECT_EQ(StoredCatalogue(storage).read()->size(), 3u) << record;
    }
}

TEST(StoredCatalogue, AnImageAndCountsThatDisagreeReadAsADamagedCatalogue) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; each gets the
        // store to damage as its argument.
        void (*damage)(MemoryLocalStore&);
    };
    // Index 6 is the row of id 7, the one the sale below touches. Giving it id 99 makes it
    // disagree with the product at that place in the image, and position 50 is the first one past
    // the 50 rows, which run from 0 to 49.
    const Case cases[] = {
        {"image cut short", [](MemoryLocalStore& s) { s.catalogueImage.pop_back(); }},
        {"no image", [](MemoryLocalStore& s) { s.catalogueImage.clear(); }},
        {"a row of counts lost", [](MemoryLocalStore& s) { s.catalogueCounts.pop_back(); }},
        {"sold counts of another product", [](MemoryLocalStore& s) { s.catalogueCounts[6].id = 99; }},
        {"sold counts past the end", [](MemoryLocalStore& s) { s.catalogueCounts[6].position = 50; }},
    };
    for (const Case& c : cases) {
        MemoryLocalStore storage;
        StoredCatalogue stored(storage);
        ASSERT_TRUE(stored.write(shelf(50)));
        ASSERT_TRUE(stored.subtractSold({{7, 2}}));
        // Confirms that the catalogue reads correctly before the damage, with 5 - 2 = 3 for id 7,
        // so the empty table afterwards can only come from the damage.
        ASSERT_EQ(StoredCatalogue(storage).read()->availableStock(6), 3) << c.name;
        c.damage(storage);
        const auto products = StoredCatalogue(storage).read();
        ASSERT_TRUE(products) << c.name;
        EXPECT_TRUE(products->empty()) << c.name << ": loaded again, never read wrong";
        ASSERT_TRUE(stored.write(shelf(3))) << c.name;
        EXPECT_EQ(StoredCatalogue(storage).read()->size(), 3u) << c.name;
    }
}

TEST(StoredCatalogue, ADamagedFileCarriesTheCatalogueAndWhatWasSoldFromItOver) {
    TempDir dir;
    const auto file = dir.file("tillora.sqlite3");
    {
        auto opened = SqliteLocalStore::open(file, "t");
        ASSERT_TRUE(opened.store);
        StoredCatalogue stored(*opened.store);
        ASSERT_TRUE(stored.write(shelf(2000)));
        ASSERT_TRUE(stored.subtractSold({{1500, 2}}));
        // Marked last, after the load and the sale, so that the next opening finds both in a file
        // it has to replace.
        ASSERT_TRUE(opened.store->markDamaged());
    }
    auto reopened = SqliteLocalStore::open(file, "t");
    ASSERT_TRUE(reopened.store);
    // Shows that this opening really set the damaged file aside. Without this check the rest would
    // also pass on an ordinary reopened file.
    ASSERT_FALSE(reopened.setAside.empty());
    StoredCatalogue stored(*reopened.store);
    const auto products = stored.read();
    ASSERT_TRUE(products);
    ASSERT_EQ(products->size(), 2000u);
    EXPECT_EQ(products->availableStock(1499), 3);
    EXPECT_EQ(products->sold(1499), 2);
    // The carried count of 2 sold grows to 3. A count that started again from nothing would give
    // 1.
    ASSERT_TRUE(stored.subtractSold({{1500, 1}}));
    EXPECT_EQ(StoredCatalogue(*reopened.store).read()->sold(1499), 3)
        << "sales go on from the carried counts";
}

// The two chunks hold 2000 records against a recorded 1500. The result is an empty table and not
// the first 1500 records, since nothing tells which side is right.
TEST(StoredCatalogue, AnOlderManifestCountingFewerRecordsThanItsChunksHoldIsNotTrusted) {
    MemoryLocalStore storage;
    const std::string chunk = dumpJson(shelfJson(1000));
    storage.values = {
        {"products", R"({"generation":1,"count":1500})"}, {"products.1.0", chunk}, {"products.1.1", chunk}};
    const auto products = StoredCatalogue(storage).read();
    ASSERT_TRUE(products);
    EXPECT_TRUE(products->empty());
}

TEST(StoredCatalogue, RemovalTakesTheRecordAndEveryOlderChunk) {
    MemoryLocalStore storage;
    storage.values["products.7.0"] = "[]"; // a chunk no manifest names
    ASSERT_TRUE(StoredCatalogue(storage).write(shelf(1500)));
    EXPECT_EQ(storage.keysWithPrefix("products.")->size(), 0u);
    // Planted after the write, because the write has already cleared the earlier stray chunk.
    storage.values["products.8.0"] = "[]";
    const auto removal = StoredCatalogue::removal(storage);
    // The prefix with its dot does not match the key "products" itself, so the record needs an
    // entry of its own beside the chunk. Entries carry a key and no value, and the test looks at
    // the list without applying it.
    ASSERT_EQ(removal.size(), 2u) << "the record and the chunk";
    for (const auto& [key, value] : removal)
        EXPECT_FALSE(value) << key;
}
