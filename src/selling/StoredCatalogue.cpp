#include "StoredCatalogue.h"

#include "backoffice/ProductCodec.h"
#include "platform/LocalStore.h"

namespace tillora {
namespace {

constexpr const char* RowsTable = "catalogue";

std::string chunkKey(long long generation, std::size_t index) {
    return std::string(StoredCatalogue::Key) + "." + std::to_string(generation) + "." + std::to_string(index);
}

CatalogueRow rowOf(const Product& product) {
    CatalogueRow row;
    row.id = product.id;
    row.uuid = product.uuid;
    row.name = product.name;
    row.subTitle = product.subTitle;
    row.description = product.description;
    row.category = product.category;
    row.salePrice = product.salePrice;
    row.barcode = product.barcode;
    row.availableStock = product.availableStock;
    row.sold = product.sold;
    if (product.labels)
        row.labels = dumpJson(labelsToJson(*product.labels));
    row.image = product.image;
    row.emoji = product.emoji;
    if (product.saleUnits)
        row.saleUnits = dumpJson(saleUnitsToJson(*product.saleUnits));
    row.discount = product.discount;
    row.otherMembers = product.otherMembers;
    return row;
}

Product productOf(CatalogueRow&& row) {
    Product product;
    product.id = row.id;
    product.uuid = std::move(row.uuid);
    product.name = std::move(row.name);
    product.subTitle = std::move(row.subTitle);
    product.description = std::move(row.description);
    product.category = std::move(row.category);
    product.salePrice = row.salePrice;
    product.barcode = std::move(row.barcode);
    product.availableStock = row.availableStock;
    product.sold = row.sold;
    if (row.labels)
        product.labels = labelsFromJson(parseJson(*row.labels).value_or(Json::array()));
    product.image = std::move(row.image);
    product.emoji = std::move(row.emoji);
    if (row.saleUnits)
        product.saleUnits = saleUnitsFromJson(parseJson(*row.saleUnits).value_or(Json::array()));
    product.discount = row.discount;
    product.otherMembers = std::move(row.otherMembers);
    return product;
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
    if (table != parsed->end() && *table == RowsTable) {
        record.shape = Shape::Rows;
        return record;
    }
    const auto generation = parsed->find("generation");
    if (generation != parsed->end() && generation->is_number_integer()) {
        record.shape = Shape::Chunked;
        record.generation = generation->get<long long>();
    }
    return record;
}

std::optional<std::vector<Product>> StoredCatalogue::readRows(std::size_t count) const {
    std::vector<Product> products;
    products.reserve(count);
    const bool read = m_storage.readCatalogue(
        [&products](CatalogueRow&& row) { products.push_back(productOf(std::move(row))); });
    // Fewer or more rows than recorded: lost to damage, or left by a write that never finished.
    if (!read || products.size() != count)
        return std::nullopt;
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

std::optional<std::vector<Product>> StoredCatalogue::read() {
    const Record record = readRecord();
    switch (record.shape) {
    case Shape::Missing:
        return std::nullopt;
    case Shape::Unreadable:
        return std::vector<Product>{};
    case Shape::Rows:
        return readRows(record.count).value_or(std::vector<Product>{});
    case Shape::List:
    case Shape::Chunked:
        break;
    }
    auto products = readOlderForm(record);
    if (!products)
        return std::vector<Product>{};
    // Converted once; on a store that cannot be written the older form is read each time.
    (void)write(*products);
    return products;
}

std::optional<Json> StoredCatalogue::readJson() {
    const auto products = read();
    return products ? std::optional<Json>(productsToJson(*products)) : std::nullopt;
}

bool StoredCatalogue::write(const std::vector<Product>& products) {
    std::vector<CatalogueRow> rows;
    rows.reserve(products.size());
    for (const Product& product : products)
        rows.push_back(rowOf(product));
    Json record = Json::object();
    record["table"] = RowsTable;
    record["count"] = rows.size();
    // The older forms' chunks go with the conversion.
    std::vector<LocalStore::Change> changes = removal(m_storage);
    changes.front().second = dumpJson(record);
    return m_storage.replaceCatalogue(rows, changes);
}

bool StoredCatalogue::subtractSold(const std::vector<SoldUnits>& lines) {
    m_changed.clear();
    Record record = readRecord();
    if (record.shape == Shape::Missing)
        return write({});
    if (record.shape == Shape::List || record.shape == Shape::Chunked) {
        (void)read();
        record = readRecord();
    }
    if (record.shape != Shape::Rows)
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
