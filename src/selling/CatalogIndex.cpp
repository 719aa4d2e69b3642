/*
 * Finds a product's position in the catalogue table by binary search over sorted arrays of key and
 * position. rebuild() fills the arrays from a table, except the labels, which the first
 * findByLabel() after it adds. Uuids and labels are keyed by hash, so their look-ups need the
 * table again to compare the real text; the other keys are the values themselves. Positions hold
 * only for the table last given to rebuild(), so a replaced table needs a rebuild before the next
 * look-up.
 */
#include "CatalogIndex.h"

#include "scanning/Gtin.h"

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
    // buildLabels only appends, so this flag may be dropped only together with clearing m_byLabel
    // above; otherwise old positions would stay among the new.
    m_labelsBuilt = false;
    // Sorted by key, then by position: among equal keys the first product comes first.
    std::sort(m_byUuid.begin(), m_byUuid.end());
    std::sort(m_byId.begin(), m_byId.end());
    m_byId.shrink_to_fit();
    buildRetailCodes(products);
}

// Built with the rest (not on the first scan, as labels are): the load tells about shared
// barcodes at once.
void CatalogIndex::buildRetailCodes(const ProductTable& products) {
    m_byRetailCode.clear();
    for (std::size_t i = 0; i < products.size(); ++i)
        if (const auto barcode = products.optionalText(i, ProductTable::Text::Barcode);
            barcode && !barcode->empty())
            for (const std::uint64_t gtin : readRetailCode(*barcode).gtins)
                m_byRetailCode.emplace_back(gtin, static_cast<std::uint32_t>(i));
    std::sort(m_byRetailCode.begin(), m_byRetailCode.end());
    m_byRetailCode.shrink_to_fit();
    m_sharedRetailCodes = 0;
    // Equal codes are neighbours after the sort. A code counts at its second entry, when that
    // names another product: with one code at positions 2, 5 and 9, the entry for 5 adds one and
    // the entry for 9 is skipped, because the entry two back has the same code.
    for (std::size_t i = 1; i < m_byRetailCode.size(); ++i)
        if (m_byRetailCode[i].first == m_byRetailCode[i - 1].first &&
            m_byRetailCode[i].second != m_byRetailCode[i - 1].second &&
            (i < 2 || m_byRetailCode[i - 2].first != m_byRetailCode[i].first))
            ++m_sharedRetailCodes;
    buildScaleItems(products);
}

// A weighed or priced product carries its scale's item code as its barcode: digits, too few to be
// a GTIN. Leading zeros do not count, as on the label.
void CatalogIndex::buildScaleItems(const ProductTable& products) {
    m_byScaleItem.clear();
    for (std::size_t i = 0; i < products.size(); ++i) {
        const auto barcode = products.optionalText(i, ProductTable::Text::Barcode);
        // These tests also keep stoull below from throwing: it gets one to six digits and nothing
        // else.
        if (!barcode || barcode->empty() || barcode->size() > ScaleItemDigits ||
            !std::all_of(barcode->begin(), barcode->end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // Both 00421 and 421 are stored under 421.
        m_byScaleItem.emplace_back(std::stoull(std::string(*barcode)), static_cast<std::uint32_t>(i));
    }
    std::sort(m_byScaleItem.begin(), m_byScaleItem.end());
    m_byScaleItem.shrink_to_fit();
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

// Starts at the first entry with the key's hash, position 0 being the lowest, and walks on through
// the equal hashes until matches() confirms the text. Different texts may share a hash, so an
// equal hash alone proves nothing; the order by position makes the first product win.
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

std::optional<std::size_t> CatalogIndex::findByRetailCode(std::uint64_t gtin) const {
    // With entries (50, 3), (50, 7) and (60, 1), code 50 finds position 3, while 55 lands on the
    // entry for 60 and is turned down by the key test below.
    const auto it = std::lower_bound(m_byRetailCode.begin(), m_byRetailCode.end(), HashEntry{gtin, 0});
    if (it == m_byRetailCode.end() || it->first != gtin)
        return std::nullopt;
    return it->second;
}

std::optional<std::size_t> CatalogIndex::findByScaleItem(unsigned itemCode) const {
    const auto it = std::lower_bound(m_byScaleItem.begin(), m_byScaleItem.end(), HashEntry{itemCode, 0});
    if (it == m_byScaleItem.end() || it->first != itemCode)
        return std::nullopt;
    return it->second;
}

std::optional<std::size_t> CatalogIndex::findById(double id) const {
    const auto it = std::lower_bound(m_byId.begin(), m_byId.end(), IdEntry{id, 0});
    if (it == m_byId.end() || it->first != id)
        return std::nullopt;
    return it->second;
}

} // namespace tillora
