#include "Catalog.h"

#include "SaleableProduct.h"

#include "backoffice/ApiClient.h"
#include "backoffice/ProductCodec.h"
#include "backoffice/TextFormats.h"
#include "platform/LocalStore.h"
#include "platform/PropertyAssign.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

namespace tillora {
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
    // Sales queued when the request leaves or when its answer comes may be missing from the
    // back office's counts; both are subtracted (a sale accepted meanwhile, at worst, twice).
    QueuedSaleUnits queued = m_queued ? m_queued->queuedUnits() : QueuedSaleUnits{};
    const auto self = m_lifetime.watch();
    const ApiResult result = co_await client.getProducts();
    if (!self.alive())
        co_return;
    bool replaced = false;
    if (auto loaded = catalogueIn(result)) {
        // What is stored is what the back office sent, whole, less what this lane sold that the
        // back office has not yet taken.
        ProductTable products = ProductTable::of(loaded->products);
        loaded.reset(); // the decoded records are not kept twice
        if (m_queued)
            queued.merge(m_queued->queuedUnits());
        subtractQueuedUnits(products, queued);
        if (m_stored.write(products)) {
            replaceProducts(std::move(products));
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
    replaceProducts(m_stored.read().value_or(ProductTable{}));
    // The stored catalogue's tabs, not "All" alone until a fetch ends (up to its limit offline).
    rebuildCategories();
}

void Catalog::reloadFromStore() {
    // What is in memory is what is stored, less what baskets hold: a start-up whose catalogue
    // fetch fails does not read a large catalogue twice.
    if (!m_stored.mayHaveChanged())
        return;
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
    const ProductTable& products = m_products.products();
    const std::map<double, double> held = m_holds ? m_holds->heldUnits() : std::map<double, double>{};
    for (const StoredCounts& counts : m_stored.changedCounts()) {
        const auto position = static_cast<std::size_t>(counts.position);
        // Another terminal on the same folder stored a different list: take it whole.
        if (counts.position < 0 || position >= products.size() || products.id(position) != counts.id) {
            reloadFromStore();
            return;
        }
        const auto holding = counts.id ? held.find(*counts.id) : held.end();
        const double stock = counts.availableStock - (holding == held.end() ? 0 : holding->second);
        m_products.setCounts(position, stock, counts.sold);
    }
}

void Catalog::replaceProducts(ProductTable products) {
    m_products.replaceAll(std::move(products));
    const ProductTable& table = m_products.products();
    m_unsellable = 0;
    for (std::size_t row = 0; row < table.size(); ++row)
        if (unsellableReason(table.salePrice(row), table.availableStock(row)))
            ++m_unsellable;
    rebuildIndex();
    // The grid's rows first: the stock changes below are forwarded through them, and a row left
    // from the old list could name a position the new one does not have.
    m_filtered.resetRows(filter(m_activeCategory, m_search));
    subtractHolds();
    emit productsReplaced();
}

void Catalog::clear() {
    replaceProducts(ProductTable{});
    rebuildCategories();
}

void Catalog::subtractHolds() {
    if (!m_holds)
        return;
    // A basket holding more than a reload brings leaves the product out of stock (below 0 here),
    // and its lines as they are.
    for (const auto& [id, units] : m_holds->heldUnits())
        if (const auto index = findById(id))
            m_products.setAvailableStock(*index, m_products.products().availableStock(*index) - units);
}

void Catalog::rebuildIndex() {
    m_index.rebuild(m_products.products());
    m_searchTextsBuilt = false;
}

void Catalog::rebuildCategories() {
    const ProductTable& products = m_products.products();
    QStringList categories{QStringLiteral("All")};
    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < products.size(); ++i) {
        const auto category = products.optionalText(i, ProductTable::Text::Category);
        if (!category || category->empty() || *category == "All" || !seen.insert(*category).second)
            continue;
        categories.append(QString::fromUtf8(category->data(), static_cast<qsizetype>(category->size())));
    }
    assignProperty(this, m_categories, categories, &Catalog::categoriesChanged);
}

std::vector<std::size_t> Catalog::filter(const QString& category, const QString& search) const {
    const std::string needle = lowerForSearch(search.trimmed().toStdString());
    const bool allCategories = category == QLatin1String("All");
    const std::string wanted = category.toStdString();
    std::vector<std::size_t> rows;
    if (needle.find(SearchTexts::FieldSeparator) != std::string::npos)
        return rows;
    const ProductTable& products = m_products.products();
    if (!needle.empty() && !m_searchTextsBuilt) {
        m_searchTexts.rebuild(products);
        m_searchTextsBuilt = true;
    }
    for (std::size_t i = 0; i < products.size(); ++i) {
        if (!allCategories &&
            products.optionalText(i, ProductTable::Text::Category).value_or(std::string_view()) != wanted)
            continue;
        if (!needle.empty() && !m_searchTexts.contains(i, needle))
            continue;
        rows.push_back(i);
    }
    return rows;
}

void Catalog::refilter() {
    m_filtered.setRows(filter(m_activeCategory, m_search));
}

std::optional<std::size_t> Catalog::findByUuid(const std::string& uuid) const {
    return m_index.findByUuid(m_products.products(), uuid);
}

std::optional<std::size_t> Catalog::findByLabel(const std::string& labelUuid) const {
    return m_index.findByLabel(m_products.products(), labelUuid);
}

std::optional<ProductLookup::LabelMatch> Catalog::findLabel(const std::string& labelUuid) const {
    const auto index = findByLabel(labelUuid);
    if (!index)
        return std::nullopt;
    for (ProductLabel& label : m_products.products().labels(*index)) {
        if (label.uuid == labelUuid)
            return LabelMatch{*index, std::move(label), m_products.products().id(*index)};
    }
    return std::nullopt;
}

std::optional<std::size_t> Catalog::findById(double id) const {
    return m_index.findById(id);
}

void Catalog::setLoading(bool loading) {
    assignProperty(this, m_isLoadingCatalog, loading, &Catalog::isLoadingCatalogChanged);
}

void Catalog::setError(const QString& error) {
    assignProperty(this, m_catalogError, error, &Catalog::catalogErrorChanged);
}

} // namespace tillora
