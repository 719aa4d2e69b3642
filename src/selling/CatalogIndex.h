#pragma once

#include "ProductTable.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tillora {

// Look-ups of the catalogue by uuid, label uuid and id, the first product winning for a repeated
// code. Sorted arrays of (key, position) instead of hash maps: sixteen bytes a product and no
// allocation per entry, built in one sort when the catalogue is replaced. Labels are read out of
// their records only when the first label is looked up: a start-up does not wait for them.
class CatalogIndex {
public:
    void rebuild(const ProductTable& products);

    [[nodiscard]] std::optional<std::size_t> findByUuid(const ProductTable& products,
                                                        std::string_view uuid) const;
    // The first product that has a label with this uuid.
    [[nodiscard]] std::optional<std::size_t> findByLabel(const ProductTable& products,
                                                         std::string_view labelUuid) const;
    [[nodiscard]] std::optional<std::size_t> findById(double id) const;
    // The first product whose barcode is this GTIN (14-digit form, see readRetailCode).
    [[nodiscard]] std::optional<std::size_t> findByRetailCode(std::uint64_t gtin) const;
    // The first product whose barcode is this scale item code (up to ScaleItemDigits digits).
    [[nodiscard]] std::optional<std::size_t> findByScaleItem(unsigned itemCode) const;
    static constexpr std::size_t ScaleItemDigits = 6;
    // Barcodes that more than one product carries (the first of them is the one sold).
    [[nodiscard]] std::size_t sharedRetailCodes() const { return m_sharedRetailCodes; }

    [[nodiscard]] std::size_t heapBytes() const {
        return (m_byUuid.capacity() + m_byLabel.capacity() + m_byRetailCode.capacity() +
                m_byScaleItem.capacity()) *
                   sizeof(HashEntry) +
               m_byId.capacity() * sizeof(IdEntry);
    }

private:
    using HashEntry = std::pair<std::uint64_t, std::uint32_t>;
    using IdEntry = std::pair<double, std::uint32_t>;
    template <typename Matches>
    [[nodiscard]] std::optional<std::size_t> findHashed(const std::vector<HashEntry>& entries,
                                                        std::string_view key, Matches matches) const;

    void buildLabels(const ProductTable& products) const;
    void buildRetailCodes(const ProductTable& products);
    void buildScaleItems(const ProductTable& products);

    std::vector<HashEntry> m_byUuid;
    mutable std::vector<HashEntry> m_byLabel;
    mutable bool m_labelsBuilt = false;
    std::vector<IdEntry> m_byId;
    std::vector<HashEntry> m_byRetailCode; // the GTIN itself as the key: no collisions to check
    std::size_t m_sharedRetailCodes = 0;
    std::vector<HashEntry> m_byScaleItem;
};

} // namespace tillora
