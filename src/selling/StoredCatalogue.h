#pragma once

#include "StockLedger.h"

#include "backoffice/Json.h"
#include "backoffice/Product.h"
#include "backoffice/ProductCodec.h"
#include "platform/LocalStore.h"

#include <optional>
#include <unordered_map>
#include <vector>

namespace tillora {

// The catalogue's copy in the local store, under "products". Readers see one list of products,
// as stored. Inside the store the list is kept in chunks of a thousand (a small manifest under
// "products", the chunks beside it), so that a sale rewrites only the chunks it touched instead
// of a 40 MB value. A plain list under "products", as older terminals wrote it, is still read.
class StoredCatalogue {
public:
    static constexpr std::size_t ChunkSize = 1000;
    static constexpr const char* Key = "products";

    explicit StoredCatalogue(LocalStore& storage)
        : m_storage(storage) {}

    // Nothing when no catalogue is stored; an empty list when what is stored cannot be read.
    [[nodiscard]] std::optional<std::vector<Product>> read();
    // The whole list as JSON, for those who want the records as stored.
    [[nodiscard]] std::optional<Json> readJson();
    // The changes that remove the stored catalogue, chunks included.
    [[nodiscard]] static std::vector<LocalStore::Change> removal(const LocalStore& storage);
    // Replaces the stored catalogue with `list` (records kept whole).
    [[nodiscard]] bool write(const Json& list);
    [[nodiscard]] bool write(const SentCatalogue& sent) { return write(sent.list); }

    using Sold = SoldUnits;
    // For each sold line, the first stored product with that id: stock lowered (never below 0)
    // and sold raised. With nothing stored, an empty catalogue is stored. False when the stored
    // copy cannot be read or written; then nothing changed.
    [[nodiscard]] bool subtractSold(const std::vector<Sold>& lines);

    // Stock and sold of every stored product, by position, as of the last read or write.
    struct Counts {
        double availableStock = 0;
        std::optional<double> sold;
    };
    [[nodiscard]] const std::vector<Counts>& counts() const { return m_counts; }

private:
    struct Manifest {
        long long generation = 0;
        std::size_t count = 0;
    };
    enum class Shape { Missing, Unreadable, List, Chunked };
    [[nodiscard]] Shape readShape(Manifest& manifest, std::string& text) const;
    // The stored records as JSON chunks, in order; nothing when a chunk cannot be read.
    [[nodiscard]] std::optional<std::vector<Json>> readChunks(const Manifest& manifest) const;
    [[nodiscard]] bool writeChunks(const std::vector<Json>& chunks, std::size_t count);
    [[nodiscard]] static std::string chunkKey(long long generation, std::size_t index);
    void remember(const std::vector<Json>& chunks, long long generation);

    LocalStore& m_storage;
    long long m_generation = -1; // what the mirror below describes; -1: nothing known
    std::unordered_map<double, std::size_t> m_positionById;
    std::vector<Counts> m_counts;
};

} // namespace tillora
