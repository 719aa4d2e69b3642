#pragma once

#include "ProductTable.h"

#include <string>
#include <string_view>
#include <vector>

namespace tillora {

// What the search looks in: every searched field of a product lowered and joined in one text, so
// that a keystroke is one substring search per product; the texts of all products in one buffer.
// Built at the first search, not at start-up.
class SearchTexts {
public:
    // Never typed by a cashier, so a search never matches across two fields.
    static constexpr char FieldSeparator = '\x1f';

    void rebuild(const ProductTable& products);
    [[nodiscard]] bool contains(std::size_t index, std::string_view needle) const {
        const std::size_t begin = index == 0 ? 0 : m_ends[index - 1];
        return std::string_view(m_texts).substr(begin, m_ends[index] - begin).find(needle) !=
               std::string_view::npos;
    }

    [[nodiscard]] std::size_t heapBytes() const {
        return m_texts.capacity() + m_ends.capacity() * sizeof(std::size_t);
    }

private:
    std::string m_texts;
    std::vector<std::size_t> m_ends;
};

} // namespace tillora
