#pragma once

#include "ProductTable.h"
#include "StockLedger.h"

#include "backoffice/Json.h"
#include "backoffice/Product.h"
#include "platform/LocalStore.h"

#include <optional>
#include <vector>

namespace tillora {

// The catalogue's copy in the local store: the product table's image, read in one call, beside
// one row of counts per product, and under "products" a small record of how many products make
// the catalogue. Start-up reads the image without parsing; a sale changes the counts of the
// products it sold from in place. Older terminals kept the catalogue as one typed row per
// product, under "products" as one JSON list, or as chunks of a thousand records named by a
// manifest there: each is read and converted once.
class StoredCatalogue {
public:
    static constexpr const char* Key = "products";

    explicit StoredCatalogue(LocalStore& storage)
        : m_storage(storage) {}

    // Nothing when no catalogue is stored; an empty list when what is stored cannot be read.
    [[nodiscard]] std::optional<ProductTable> read();
    // The whole list as JSON records, for those who want them as stored.
    [[nodiscard]] std::optional<Json> readJson();
    // The changes that remove the stored catalogue (rows no record names are never read).
    [[nodiscard]] static std::vector<LocalStore::Change> removal(const LocalStore& storage);
    // Replaces the stored catalogue with `products`, records kept whole.
    [[nodiscard]] bool write(const ProductTable& products);
    [[nodiscard]] bool write(const std::vector<Product>& products) {
        return write(ProductTable::of(products));
    }

    // For each sold line, the first stored product with that id: stock lowered (never below 0)
    // and sold raised. False when nothing is stored, or the stored copy cannot be read or
    // written; then nothing changed.
    [[nodiscard]] bool subtractSold(const std::vector<SoldUnits>& lines);
    // Whether what is stored may differ from what the last read or write gave: another process
    // changed the store since, that read or write failed, or the store cannot tell.
    [[nodiscard]] bool mayHaveChanged() const { return !m_stamp || m_storage.changeStamp() != m_stamp; }

    // The rows the last subtractSold changed, with their stored counts.
    [[nodiscard]] const std::vector<StoredCounts>& changedCounts() const { return m_changed; }

private:
    enum class Shape { Missing, Unreadable, Image, Rows, List, Chunked };
    struct Record {
        Shape shape = Shape::Missing;
        long long generation = 0;  // of the chunks
        std::size_t count = 0;     // of the products, the older rows or the chunked records
        std::size_t textBytes = 0; // the older rows' texts in memory, a hint for reserving
        std::string list;          // the older plain list, as stored
    };
    [[nodiscard]] Record readRecord() const;
    [[nodiscard]] std::optional<ProductTable> readImage() const;
    [[nodiscard]] std::optional<ProductTable> readRows(const Record& record) const;
    [[nodiscard]] std::optional<std::vector<Product>> readOlderForm(const Record& record) const;

    LocalStore& m_storage;
    std::vector<StoredCounts> m_changed;
    std::optional<std::int64_t> m_stamp; // the store's change mark when what is stored was last known
};

} // namespace tillora
