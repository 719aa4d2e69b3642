#include "CatalogIndex.h"

#include <algorithm>
#include <functional>

namespace tillora {
namespace {

std::uint64_t hashOf(std::string_view text) {
    return std::hash<std::string_view>{}(text);
}

} // namespace

void CatalogIndex::rebuild(const ProductTable& products) {
    m_byUuid.clear();
    m_byLabel.clear();
    m_byId.clear();
    m_byUuid.reserve(products.size());
    m_byId.reserve(products.size());
    for (std::size_t i = 0; i < products.size(); ++i) {
        const auto position = static_cast<std::uint32_t>(i);
        m_byUuid.emplace_back(hashOf(products.text(i, ProductTable::Text::Uuid)), position);
        if (const auto id = products.id(i))
            m_byId.emplace_back(*id, position);
    }
    m_labelsBuilt = false;
    // Sorted by key, then by position: among equal keys the first product comes first.
    std::sort(m_byUuid.begin(), m_byUuid.end());
    std::sort(m_byId.begin(), m_byId.end());
    m_byId.shrink_to_fit();
}

void CatalogIndex::buildLabels(const ProductTable& products) const {
    for (std::size_t i = 0; i < products.size(); ++i)
        if (products.optionalText(i, ProductTable::Text::Labels))
            for (const ProductLabel& label : products.labels(i))
                m_byLabel.emplace_back(hashOf(label.uuid), static_cast<std::uint32_t>(i));
    std::sort(m_byLabel.begin(), m_byLabel.end());
    m_byLabel.shrink_to_fit();
    m_labelsBuilt = true;
}

template <typename Matches>
std::optional<std::size_t> CatalogIndex::findHashed(const std::vector<HashEntry>& entries,
                                                    std::string_view key, Matches matches) const {
    const std::uint64_t hash = hashOf(key);
    for (auto it = std::lower_bound(entries.begin(), entries.end(), HashEntry{hash, 0});
         it != entries.end() && it->first == hash; ++it)
        if (matches(it->second))
            return it->second;
    return std::nullopt;
}

std::optional<std::size_t> CatalogIndex::findByUuid(const ProductTable& products,
                                                    std::string_view uuid) const {
    return findHashed(m_byUuid, uuid, [&](std::size_t position) {
        return products.text(position, ProductTable::Text::Uuid) == uuid;
    });
}

std::optional<std::size_t> CatalogIndex::findByLabel(const ProductTable& products,
                                                     std::string_view labelUuid) const {
    if (!m_labelsBuilt)
        buildLabels(products);
    return findHashed(m_byLabel, labelUuid, [&](std::size_t position) {
        const auto labels = products.labels(position);
        return std::any_of(labels.begin(), labels.end(),
                           [&labelUuid](const ProductLabel& label) { return label.uuid == labelUuid; });
    });
}

std::optional<std::size_t> CatalogIndex::findById(double id) const {
    const auto it = std::lower_bound(m_byId.begin(), m_byId.end(), IdEntry{id, 0});
    if (it == m_byId.end() || it->first != id)
        return std::nullopt;
    return it->second;
}

} // namespace tillora
