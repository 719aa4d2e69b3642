#include "StoredCatalogue.h"

#include "backoffice/ProductCodec.h"
#include "platform/LocalStore.h"

#include <algorithm>

namespace tillora {
namespace {

double numberOr(const Json& record, const char* key, double fallback) {
    const auto it = record.find(key);
    return it != record.end() && it->is_number() ? it->get<double>() : fallback;
}

std::vector<Json> split(const Json& list) {
    std::vector<Json> chunks;
    Json chunk = Json::array();
    for (const auto& record : list) {
        chunk.push_back(record);
        if (chunk.size() == StoredCatalogue::ChunkSize) {
            chunks.push_back(std::move(chunk));
            chunk = Json::array();
        }
    }
    if (!chunk.empty())
        chunks.push_back(std::move(chunk));
    return chunks;
}

} // namespace

std::vector<LocalStore::Change> StoredCatalogue::removal(const LocalStore& storage) {
    std::vector<LocalStore::Change> changes{{Key, std::nullopt}};
    if (const auto chunks = storage.keysWithPrefix(std::string(Key) + "."))
        for (const std::string& key : *chunks)
            changes.emplace_back(key, std::nullopt);
    return changes;
}

std::string StoredCatalogue::chunkKey(long long generation, std::size_t index) {
    return std::string(Key) + "." + std::to_string(generation) + "." + std::to_string(index);
}

StoredCatalogue::Shape StoredCatalogue::readShape(Manifest& manifest, std::string& text) const {
    const auto stored = m_storage.read(Key);
    if (!stored)
        return Shape::Missing;
    const auto parsed = parseJson(*stored);
    if (!parsed)
        return Shape::Unreadable;
    if (parsed->is_array()) {
        text = *stored;
        return Shape::List;
    }
    const auto generation = parsed->is_object() ? parsed->find("generation") : parsed->end();
    const auto count = parsed->is_object() ? parsed->find("count") : parsed->end();
    if (!parsed->is_object() || generation == parsed->end() || count == parsed->end() ||
        !generation->is_number_integer() || !count->is_number_unsigned())
        return Shape::Unreadable;
    manifest.generation = generation->get<long long>();
    manifest.count = count->get<std::size_t>();
    return Shape::Chunked;
}

std::optional<std::vector<Json>> StoredCatalogue::readChunks(const Manifest& manifest) const {
    // The count is checked against what is stored, never trusted for a size: a damaged or
    // planted manifest ends at the first chunk that is not there.
    std::vector<Json> chunks;
    std::size_t records = 0;
    for (std::size_t i = 0; records < manifest.count; ++i) {
        const auto text = m_storage.read(chunkKey(manifest.generation, i));
        auto parsed = text ? parseJson(*text) : std::nullopt;
        if (!parsed || !parsed->is_array() || parsed->empty() || parsed->size() > ChunkSize)
            return std::nullopt;
        records += parsed->size();
        chunks.push_back(std::move(*parsed));
    }
    if (records != manifest.count)
        return std::nullopt;
    return chunks;
}

void StoredCatalogue::remember(const std::vector<Json>& chunks, long long generation) {
    m_generation = generation;
    m_positionById.clear();
    m_counts.clear();
    std::size_t position = 0;
    for (const auto& chunk : chunks)
        for (const auto& record : chunk) {
            const auto id = record.is_object() ? record.find("id") : record.end();
            if (record.is_object() && id != record.end() && id->is_number())
                m_positionById.try_emplace(id->get<double>(), position);
            const auto sold = record.is_object() ? record.find("sold") : record.end();
            m_counts.push_back({record.is_object() ? numberOr(record, "available_stock", 0) : 0,
                                record.is_object() && sold != record.end() && sold->is_number()
                                    ? std::optional<double>(sold->get<double>())
                                    : std::nullopt});
            ++position;
        }
}

std::optional<Json> StoredCatalogue::readJson() {
    Manifest manifest;
    std::string text;
    switch (readShape(manifest, text)) {
    case Shape::Missing:
        return std::nullopt;
    case Shape::Unreadable:
        return Json::array();
    case Shape::List:
        return parseJson(text).value_or(Json::array());
    case Shape::Chunked:
        break;
    }
    const auto chunks = readChunks(manifest);
    if (!chunks)
        return Json::array();
    Json list = Json::array();
    for (const auto& chunk : *chunks)
        for (const auto& record : chunk)
            list.push_back(record);
    return list;
}

std::optional<std::vector<Product>> StoredCatalogue::read() {
    Manifest manifest;
    std::string text;
    std::vector<Json> chunks;
    switch (readShape(manifest, text)) {
    case Shape::Missing:
        m_generation = -1;
        return std::nullopt;
    case Shape::Unreadable:
        m_generation = -1;
        return std::vector<Product>{};
    case Shape::List:
        chunks.push_back(parseJson(text).value_or(Json::array()));
        manifest.generation = -2;
        break;
    case Shape::Chunked:
        if (auto read = readChunks(manifest)) {
            chunks = std::move(*read);
            break;
        }
        m_generation = -1;
        return std::vector<Product>{};
    }
    remember(chunks, manifest.generation);
    std::vector<Product> products;
    products.reserve(m_counts.size());
    for (auto& chunk : chunks)
        for (auto& record : chunk)
            if (record.is_object())
                products.push_back(productFromJson(std::move(record)));
    return products;
}

bool StoredCatalogue::writeChunks(const std::vector<Json>& chunks, std::size_t count) {
    Manifest previous;
    std::string ignored;
    const bool hadChunks = readShape(previous, ignored) == Shape::Chunked;
    const long long generation = hadChunks ? previous.generation + 1 : 1;
    std::vector<LocalStore::Change> changes;
    for (std::size_t i = 0; i < chunks.size(); ++i)
        changes.emplace_back(chunkKey(generation, i), dumpJson(chunks[i]));
    Json manifest = Json::object();
    manifest["generation"] = generation;
    manifest["count"] = count;
    changes.emplace_back(Key, dumpJson(manifest));
    // Every older generation goes, whatever its manifest said (counts are not trusted, and a
    // failed write may have left a generation behind).
    const std::string current = std::string(Key) + "." + std::to_string(generation) + ".";
    if (const auto stale = m_storage.keysWithPrefix(std::string(Key) + "."))
        for (const std::string& key : *stale)
            if (key.rfind(current, 0) != 0)
                changes.emplace_back(key, std::nullopt);
    if (!m_storage.writeAll(changes))
        return false;
    remember(chunks, generation);
    return true;
}

bool StoredCatalogue::write(const Json& list) {
    if (!list.is_array())
        return false;
    return writeChunks(split(list), list.size());
}

bool StoredCatalogue::subtractSold(const std::vector<Sold>& lines) {
    Manifest manifest;
    std::string text;
    const Shape shape = readShape(manifest, text);
    if (shape == Shape::Missing)
        return write(Json::array());
    if (shape == Shape::Unreadable)
        return false;
    if (shape == Shape::List) {
        // An older plain list: converted to chunks by this write.
        auto list = parseJson(text);
        return list && write(*list) && subtractSold(lines);
    }
    if (m_generation != manifest.generation) {
        const auto chunks = readChunks(manifest);
        if (!chunks)
            return false;
        remember(*chunks, manifest.generation);
    }
    std::unordered_map<std::size_t, Json> touched;
    std::vector<Counts> counts = m_counts;
    for (const Sold& line : lines) {
        const auto found = m_positionById.find(line.id);
        if (found == m_positionById.end())
            continue;
        const std::size_t position = found->second;
        const std::size_t chunkIndex = position / ChunkSize;
        auto chunk = touched.find(chunkIndex);
        if (chunk == touched.end()) {
            const auto chunkText = m_storage.read(chunkKey(manifest.generation, chunkIndex));
            auto parsed = chunkText ? parseJson(*chunkText) : std::nullopt;
            if (!parsed || !parsed->is_array() || parsed->size() <= position % ChunkSize)
                return false;
            chunk = touched.emplace(chunkIndex, std::move(*parsed)).first;
        }
        Json& record = chunk->second[position % ChunkSize];
        const double stock = std::max(0.0, numberOr(record, "available_stock", 0) - line.quantity);
        const double sold = numberOr(record, "sold", 0) + line.quantity;
        record["available_stock"] = numberJson(stock);
        record["sold"] = numberJson(sold);
        counts[position] = {stock, sold};
    }
    std::vector<LocalStore::Change> changes;
    changes.reserve(touched.size());
    for (const auto& [index, chunk] : touched)
        changes.emplace_back(chunkKey(manifest.generation, index), dumpJson(chunk));
    if (!changes.empty() && !m_storage.writeAll(changes))
        return false;
    m_counts = std::move(counts);
    return true;
}

} // namespace tillora
