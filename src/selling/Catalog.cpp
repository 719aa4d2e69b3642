#include "Catalog.h"

#include "backoffice/ApiClient.h"
#include "backoffice/ProductCodec.h"
#include "backoffice/TextFormats.h"
#include "platform/LocalStore.h"
#include "platform/PropertyAssign.h"

#include <QSet>

#include <algorithm>
#include <map>

namespace tillora {
namespace {

constexpr char FieldSeparator = '\x1f';

// Every searched field of one product in one text, so a keystroke is one substring search.
std::string haystackOf(const Product& product) {
    std::string text = lowerForSearch(product.name);
    const auto add = [&text](const std::string& field) {
        text.push_back(FieldSeparator);
        text += field;
    };
    if (product.subTitle)
        add(lowerForSearch(*product.subTitle));
    add(lowerForSearch(product.uuid));
    if (product.salePrice)
        add(toFixed(*product.salePrice, 2));
    if (product.description)
        add(lowerForSearch(*product.description));
    if (product.barcode && !product.barcode->empty())
        add(*product.barcode);
    return text;
}

} // namespace

Catalog::Catalog(LocalStore& storage, QObject* parent)
    : QObject(parent)
    , m_stored(storage)
    , m_products(this)
    , m_filtered(m_products, this) {}

void Catalog::setActiveCategory(const QString& category) {
    if (assignProperty(this, m_activeCategory, category, &Catalog::activeCategoryChanged))
        refilter();
}

void Catalog::setSearch(const QString& search) {
    if (assignProperty(this, m_search, search, &Catalog::searchChanged))
        refilter();
}

QCoro::Task<> Catalog::load_stock(ApiClient& client) {
    setLoading(true);
    setError({});
    const auto self = m_lifetime.watch();
    const ApiResult result = co_await client.getProducts();
    if (!self.alive())
        co_return;
    bool replaced = false;
    if (auto loaded = catalogueIn(result)) {
        // What is stored is what the back office sent, whole.
        if (m_stored.write(loaded->products)) {
            replaceProducts(std::move(loaded->products));
            replaced = true;
        } else {
            // Selling goes on from the stored copy, whose stock the sales keep up to date.
            emit storageFailed(QStringLiteral("the products just loaded (the last saved list stays in use)"));
        }
    } else {
        const std::string message = result.message();
        setError(message.empty() ? QStringLiteral("Unable to load products from the server.")
                                 : QString::fromStdString(message));
    }
    if (!replaced)
        reloadFromStore();
    rebuildCategories();
    setLoading(false);
}

void Catalog::restoreFromStore() {
    replaceProducts(m_stored.read().value_or(std::vector<Product>{}));
}

void Catalog::reloadFromStore() {
    if (auto products = m_stored.read())
        replaceProducts(std::move(*products));
}

bool Catalog::recordSold(const std::vector<SoldUnits>& sold) {
    if (!m_stored.subtractSold(sold))
        return false;
    takeStoredCounts();
    return true;
}

void Catalog::takeStoredCounts() {
    const auto& products = m_products.products();
    const std::map<double, double> held = m_holds ? m_holds->heldUnits() : std::map<double, double>{};
    for (const StoredCounts& counts : m_stored.changedCounts()) {
        const auto position = static_cast<std::size_t>(counts.position);
        // Another terminal on the same folder stored a different list: take it whole.
        if (counts.position < 0 || position >= products.size() || products[position].id != counts.id) {
            reloadFromStore();
            return;
        }
        const auto holding = counts.id ? held.find(*counts.id) : held.end();
        const double stock = counts.availableStock - (holding == held.end() ? 0 : holding->second);
        m_products.setCounts(position, stock, counts.sold);
    }
}

void Catalog::replaceProducts(std::vector<Product> products) {
    m_products.replaceAll(std::move(products));
    rebuildIndex();
    subtractHolds();
    refilter();
    emit productsReplaced();
}

void Catalog::subtractHolds() {
    if (!m_holds)
        return;
    // A basket holding more than a reload brings leaves the product out of stock (below 0 here),
    // and its lines as they are.
    for (const auto& [id, units] : m_holds->heldUnits())
        if (const auto index = findById(id))
            m_products.setAvailableStock(*index, m_products.products()[*index].availableStock - units);
}

void Catalog::rebuildIndex() {
    const auto& products = m_products.products();
    m_byUuid.clear();
    m_byLabel.clear();
    m_byId.clear();
    m_haystacks.clear();
    m_haystacks.reserve(products.size());
    m_byUuid.reserve(products.size());
    m_byId.reserve(products.size());
    for (std::size_t i = 0; i < products.size(); ++i) {
        const Product& product = products[i];
        m_byUuid.try_emplace(product.uuid, i);
        if (product.id)
            m_byId.try_emplace(*product.id, i);
        if (product.labels)
            for (const auto& label : *product.labels)
                m_byLabel.try_emplace(label.uuid, i);
        m_haystacks.push_back(haystackOf(product));
    }
}

void Catalog::rebuildCategories() {
    QStringList categories{QStringLiteral("All")};
    QSet<QString> seen{QStringLiteral("All")};
    for (const Product& product : m_products.products()) {
        if (!product.category || product.category->empty())
            continue;
        const QString category = QString::fromStdString(*product.category);
        if (!seen.contains(category)) {
            seen.insert(category);
            categories.append(category);
        }
    }
    assignProperty(this, m_categories, categories, &Catalog::categoriesChanged);
}

std::vector<std::size_t> Catalog::filter(const QString& category, const QString& search) const {
    const std::string needle = lowerForSearch(search.trimmed().toStdString());
    const bool allCategories = category == QLatin1String("All");
    const std::string wanted = category.toStdString();
    std::vector<std::size_t> rows;
    if (needle.find(FieldSeparator) != std::string::npos)
        return rows;
    const auto& products = m_products.products();
    for (std::size_t i = 0; i < products.size(); ++i) {
        if (!allCategories && products[i].category.value_or(std::string{}) != wanted)
            continue;
        if (!needle.empty() && m_haystacks[i].find(needle) == std::string::npos)
            continue;
        rows.push_back(i);
    }
    return rows;
}

void Catalog::refilter() {
    m_filtered.setRows(filter(m_activeCategory, m_search));
}

std::optional<std::size_t> Catalog::findByUuid(const std::string& uuid) const {
    const auto it = m_byUuid.find(uuid);
    return it == m_byUuid.end() ? std::nullopt : std::optional<std::size_t>(it->second);
}

std::optional<std::size_t> Catalog::findByLabel(const std::string& labelUuid) const {
    const auto it = m_byLabel.find(labelUuid);
    return it == m_byLabel.end() ? std::nullopt : std::optional<std::size_t>(it->second);
}

std::optional<ProductLookup::LabelMatch> Catalog::findLabel(const std::string& labelUuid) const {
    const auto index = findByLabel(labelUuid);
    if (!index)
        return std::nullopt;
    const Product& product = m_products.products()[*index];
    for (const ProductLabel& label : *product.labels) {
        if (label.uuid == labelUuid)
            return LabelMatch{*index, label, product.id};
    }
    return std::nullopt;
}

std::optional<std::size_t> Catalog::findById(double id) const {
    const auto it = m_byId.find(id);
    return it == m_byId.end() ? std::nullopt : std::optional<std::size_t>(it->second);
}

void Catalog::setLoading(bool loading) {
    assignProperty(this, m_isLoadingCatalog, loading, &Catalog::isLoadingCatalogChanged);
}

void Catalog::setError(const QString& error) {
    assignProperty(this, m_catalogError, error, &Catalog::catalogErrorChanged);
}

} // namespace tillora
