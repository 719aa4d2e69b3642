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

    [[nodiscard]] std::size_t heapBytes() const {
        return (m_byUuid.capacity() + m_byLabel.capacity()) * sizeof(HashEntry) +
               m_byId.capacity() * sizeof(IdEntry);
    }

private:
    using HashEntry = std::pair<std::uint64_t, std::uint32_t>;
    using IdEntry = std::pair<double, std::uint32_t>;
    template <typename Matches>
    [[nodiscard]] std::optional<std::size_t> findHashed(const std::vector<HashEntry>& entries,
                                                        std::string_view key, Matches matches) const;

    void buildLabels(const ProductTable& products) const;

    std::vector<HashEntry> m_byUuid;
    mutable std::vector<HashEntry> m_byLabel;
    mutable bool m_labelsBuilt = false;
    std::vector<IdEntry> m_byId;
};

} // namespace tillora
