/*
 * Builds the search buffer: each product's fields are appended to one string, and where its text
 * ends is noted for contains() to cut it out again. The offsets follow the table's row order, so a
 * changed table needs another rebuild().
 */
#include "SearchTexts.h"

#include "backoffice/TextFormats.h"

namespace tillora {

void SearchTexts::rebuild(const ProductTable& products) {
    using Text = ProductTable::Text;
    m_texts.clear();
    m_ends.clear();
    m_ends.reserve(products.size());
    for (std::size_t i = 0; i < products.size(); ++i) {
        const auto add = [this](std::string_view field) {
            m_texts.push_back(FieldSeparator);
            appendLowerForSearch(m_texts, field);
        };
        appendLowerForSearch(m_texts, products.text(i, Text::Name));
        if (const auto subTitle = products.optionalText(i, Text::SubTitle))
            add(*subTitle);
        add(products.text(i, Text::Uuid));
        // The price is searched as text with two decimals; a product without one adds nothing.
        if (const auto price = products.salePrice(i)) {
            m_texts.push_back(FieldSeparator);
            m_texts += toFixed(*price, 2);
        }
        if (const auto description = products.optionalText(i, Text::Description))
            add(*description);
        if (const auto barcode = products.optionalText(i, Text::Barcode); barcode && !barcode->empty()) {
            // Codes are matched as typed.
            m_texts.push_back(FieldSeparator);
            m_texts += *barcode;
        }
        // Exactly one end per product, as contains() takes the previous product's end as its
        // start.
        m_ends.push_back(m_texts.size());
    }
    m_texts.shrink_to_fit();
}

} // namespace tillora
