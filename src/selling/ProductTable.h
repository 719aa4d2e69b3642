#pragma once

#include "backoffice/Product.h"
#include "platform/CatalogueRow.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tillora {

// The catalogue's products in little memory: the texts of every product in one buffer (each
// prefixed by its length), the numbers beside them. A whole Product is made on demand (a basket
// line, a label look-up); the grid, the search and the look-ups read fields in place.
class ProductTable {
public:
    enum class Text : std::uint8_t {
        Uuid,
        Name,
        SubTitle,
        Description,
        Category,
        Barcode,
        Image,
        Emoji,
        Labels,    // compact JSON text
        SaleUnits, // compact JSON text
        Other,     // compact JSON text of the members not read, or empty
    };

    [[nodiscard]] static ProductTable of(const std::vector<Product>& products);
    // The whole table as one run of bytes, read back by fromImage in a few copies: the store keeps
    // the catalogue so. Only this build's layout reads back; anything else, or damage, is nothing.
    [[nodiscard]] std::string image() const;
    [[nodiscard]] static std::optional<ProductTable> fromImage(std::string_view image);

    void reserve(std::size_t products, std::size_t textBytes);
    // Gives back what reserving and growing left unused.
    void shrinkToFit();
    void append(const Product& product);
    void append(const CatalogueRowView& row);

    [[nodiscard]] std::size_t size() const { return m_entries.size(); }
    [[nodiscard]] bool empty() const { return m_entries.empty(); }
    // The whole product at `index`.
    [[nodiscard]] Product operator[](std::size_t index) const;
    // The product at `index` as the store's row, its texts lent by this table.
    [[nodiscard]] CatalogueRowView row(std::size_t index) const;

    [[nodiscard]] std::string_view text(std::size_t index, Text field) const;
    [[nodiscard]] std::optional<std::string_view> optionalText(std::size_t index, Text field) const;
    [[nodiscard]] std::optional<double> id(std::size_t index) const;
    [[nodiscard]] std::optional<double> salePrice(std::size_t index) const;
    [[nodiscard]] double availableStock(std::size_t index) const { return m_entries[index].availableStock; }
    [[nodiscard]] std::optional<double> sold(std::size_t index) const;
    [[nodiscard]] std::optional<double> discount(std::size_t index) const;
    [[nodiscard]] std::vector<ProductLabel> labels(std::size_t index) const;

    void setAvailableStock(std::size_t index, double stock) { m_entries[index].availableStock = stock; }
    void setSold(std::size_t index, std::optional<double> sold);

    // Heap bytes held, for the benchmarks.
    [[nodiscard]] std::size_t heapBytes() const {
        return m_entries.capacity() * sizeof(Entry) + m_texts.capacity();
    }

    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Product;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Product;
        Iterator(const ProductTable& table, std::size_t index)
            : m_table(&table)
            , m_index(index) {}
        Product operator*() const { return (*m_table)[m_index]; }
        Iterator& operator++() {
            ++m_index;
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_index == other.m_index; }

    private:
        const ProductTable* m_table;
        std::size_t m_index;
    };
    [[nodiscard]] Iterator begin() const { return {*this, 0}; }
    [[nodiscard]] Iterator end() const { return {*this, size()}; }

private:
    // Which optional members a product has.
    enum Present : std::uint64_t {
        HasId = 1 << 0,
        HasSalePrice = 1 << 1,
        HasSold = 1 << 2,
        HasDiscount = 1 << 3,
        HasSubTitle = 1 << 4,
        HasDescription = 1 << 5,
        HasCategory = 1 << 6,
        HasBarcode = 1 << 7,
        HasImage = 1 << 8,
        HasEmoji = 1 << 9,
        HasLabels = 1 << 10,
        HasSaleUnits = 1 << 11,
        AllPresent = (1 << 12) - 1,
    };
    struct Entry {
        std::size_t texts = 0; // where the product's texts begin in m_texts
        double id = 0;
        double salePrice = 0;
        double availableStock = 0;
        double sold = 0;
        double discount = 0;
        std::uint64_t present = 0; // as wide as the rest, so that an entry has no padding to copy
    };
    [[nodiscard]] bool holdsItsTexts(std::size_t index, std::size_t end) const;
    [[nodiscard]] static std::uint64_t presenceOf(Text field);
    void appendText(std::string_view text);
    void appendText(std::optional<std::string_view> text, Entry& entry, Text field);
    [[nodiscard]] bool has(const Entry& entry, Text field) const;
    [[nodiscard]] std::optional<double> number(std::size_t index, double Entry::*value, Present bit) const;

    std::vector<Entry> m_entries;
    std::string m_texts;
};

} // namespace tillora
