#include "Catalog.h"

#include "platform/PropertyAssign.h"

namespace tillora {

Catalog::Catalog(QObject* parent) : QObject(parent), m_products(this) {}

void Catalog::setActiveCategory(const QString& category) {
    assignProperty(this, m_activeCategory, category, &Catalog::activeCategoryChanged);
}

void Catalog::setSearch(const QString& search) { assignProperty(this, m_search, search, &Catalog::searchChanged); }

void Catalog::restoreFromStoredText(const std::optional<std::string>& text) {
    std::vector<Product> products;
    if (text && !text->empty())
        if (const auto parsed = parseJson(*text))
            products = productsFromJson(*parsed);
    replaceProducts(std::move(products));
}

void Catalog::replaceProducts(std::vector<Product> products) { m_products.replaceAll(std::move(products)); }

} // namespace tillora
