#include "StoredCatalogue.h"

#include "backoffice/ProductCodec.h"
#include "platform/LocalStore.h"

#include <algorithm>

namespace tillora {
namespace {

constexpr const char* ImageForm = "catalogue_image";
constexpr const char* OlderRowsTable = "catalogue";

std::string chunkKey(long long generation, std::size_t index) {
    return std::string(StoredCatalogue::Key) + "." + std::to_string(generation) + "." + std::to_string(index);
}

} // namespace

std::vector<LocalStore::Change> StoredCatalogue::removal(const LocalStore& storage) {
    std::vector<LocalStore::Change> changes{{Key, std::nullopt}};
    if (const auto chunks = storage.keysWithPrefix(std::string(Key) + "."))
        for (const std::string& key : *chunks)
            changes.emplace_back(key, std::nullopt);
    return changes;
}

StoredCatalogue::Record StoredCatalogue::readRecord() const {
    Record record;
    const auto stored = m_storage.read(Key);
    if (!stored)
        return record;
    const auto parsed = parseJson(*stored);
    record.shape = Shape::Unreadable;
    if (!parsed)
        return record;
    if (parsed->is_array()) {
        record.shape = Shape::List;
        record.list = *stored;
        return record;
    }
    if (!parsed->is_object())
        return record;
    const auto count = parsed->find("count");
    if (count == parsed->end() || !count->is_number_unsigned())
        return record;
    record.count = count->get<std::size_t>();
    const auto table = parsed->find("table");
    if (table != parsed->end() && *table == ImageForm) {
        record.shape = Shape::Image;
        return record;
    }
    if (table != parsed->end() && *table == OlderRowsTable) {
        record.shape = Shape::Rows;
        const auto textBytes = parsed->find("text_bytes");
        if (textBytes != parsed->end() && textBytes->is_number_unsigned())
            record.textBytes = textBytes->get<std::size_t>();
        return record;
    }
    const auto generation = parsed->find("generation");
    if (generation != parsed->end() && generation->is_number_integer()) {
        record.shape = Shape::Chunked;
        record.generation = generation->get<long long>();
    }
    return record;
}

std::optional<ProductTable> StoredCatalogue::readImage() const {
    std::optional<ProductTable> products;
    const bool read = m_storage.readCatalogue([&products](const CatalogueImage& stored) {
        auto table = ProductTable::fromImage(stored.image);
        // Read as of one moment, the image and its counts must agree: fewer rows of counts than
        // products were lost to damage. (The record is read apart from them; another terminal
        // may have loaded a catalogue in between.)
        if (!table || stored.rows != static_cast<std::int64_t>(table->size()))
            return;
        for (const StoredCounts& counts : stored.sold) {
            if (counts.position < 0 || static_cast<std::size_t>(counts.position) >= table->size())
                return;
            const auto position = static_cast<std::size_t>(counts.position);
            if (table->id(position) != counts.id)
                return;
            table->setAvailableStock(position, counts.availableStock);
            table->setSold(position, counts.sold);
        }
        products = std::move(table);
    });
    if (!read)
        return std::nullopt;
    return products;
}

std::optional<ProductTable> StoredCatalogue::readRows(const Record& record) const {
    ProductTable products;
    // Reserved once instead of grown; bounded, as the record may be damaged or planted (what is
    // reserved and never written takes no memory).
    products.reserve(std::min<std::size_t>(record.count, 10'000'000),
                     std::min<std::size_t>(record.textBytes, std::size_t{1} << 30));
    const bool read =
        m_storage.readOlderCatalogueRows([&products](const CatalogueRowView& row) { products.append(row); });
    // Fewer or more rows than recorded: lost to damage, or left by a write that never finished.
    if (!read || products.size() != record.count)
        return std::nullopt;
    products.shrinkToFit();
    return products;
}

std::optional<std::vector<Product>> StoredCatalogue::readOlderForm(const Record& record) const {
    if (record.shape == Shape::List)
        return productsFromJson(parseJson(record.list).value_or(Json::array()));
    // The count is checked against what is stored, never trusted for a size: a damaged or
    // planted manifest ends at the first chunk that is not there.
    constexpr std::size_t ChunkSize = 1000;
    std::vector<Product> products;
    std::size_t records = 0;
    for (std::size_t i = 0; records < record.count; ++i) {
        const auto text = m_storage.read(chunkKey(record.generation, i));
        auto chunk = text ? parseJson(*text) : std::nullopt;
        if (!chunk || !chunk->is_array() || chunk->empty() || chunk->size() > ChunkSize)
            return std::nullopt;
        records += chunk->size();
        for (auto& entry : *chunk)
            if (entry.is_object())
                products.push_back(productFromJson(std::move(entry)));
    }
    if (records != record.count)
        return std::nullopt;
    return products;
}

std::optional<ProductTable> StoredCatalogue::read() {
    // Taken before reading: a change landing in between is seen as a change next time.
    const auto stamp = m_storage.changeStamp();
    m_stamp.reset();
    const Record record = readRecord();
    switch (record.shape) {
    case Shape::Missing:
        return std::nullopt;
    case Shape::Unreadable:
        return ProductTable{};
    case Shape::Image: {
        auto products = readImage();
        if (!products)
            return ProductTable{};
        m_stamp = stamp;
        return products;
    }
    case Shape::Rows:
    case Shape::List:
    case Shape::Chunked:
        break;
    }
    std::optional<ProductTable> products;
    if (record.shape == Shape::Rows) {
        products = readRows(record);
    } else if (const auto older = readOlderForm(record)) {
        products = ProductTable::of(*older);
    }
    if (!products)
        return ProductTable{};
    // Converted once; on a store that cannot be written the older form is read each time.
    (void)write(*products);
    return products;
}

std::optional<Json> StoredCatalogue::readJson() {
    const auto products = read();
    if (!products)
        return std::nullopt;
    Json list = Json::array();
    for (const Product& product : *products)
        list.push_back(productToJson(product));
    return list;
}

bool StoredCatalogue::write(const ProductTable& products) {
    std::vector<StoredCounts> counts;
    counts.reserve(products.size());
    for (std::size_t i = 0; i < products.size(); ++i)
        counts.push_back({static_cast<std::int64_t>(i), products.id(i), products.availableStock(i),
                          products.sold(i), false});
    Json record = Json::object();
    record["table"] = ImageForm;
    record["count"] = products.size();
    // The older forms' chunks go with the conversion.
    std::vector<LocalStore::Change> changes = removal(m_storage);
    changes.front().second = dumpJson(record);
    m_stamp.reset();
    if (!m_storage.replaceCatalogue(products.image(), counts, changes))
        return false;
    m_stamp = m_storage.changeStamp();
    return true;
}

bool StoredCatalogue::subtractSold(const std::vector<SoldUnits>& lines) {
    m_changed.clear();
    Record record = readRecord();
    // Nothing stored to lower (signed out, or another process removed it): a failure to say, never
    // an empty catalogue written over whatever comes next.
    if (record.shape == Shape::Missing)
        return false;
    if (record.shape == Shape::Rows || record.shape == Shape::List || record.shape == Shape::Chunked) {
        (void)read();
        record = readRecord();
    }
    if (record.shape != Shape::Image)
        return false;
    std::vector<StockTaken> taken;
    taken.reserve(lines.size());
    for (const SoldUnits& line : lines)
        taken.push_back({line.id, line.quantity});
    auto changed = m_storage.takeStock(taken);
    if (!changed)
        return false;
    m_changed = std::move(*changed);
    return true;
}

} // namespace tillora
