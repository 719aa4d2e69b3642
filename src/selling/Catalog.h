#pragma once

#include "CatalogIndex.h"
#include "FilteredProductModel.h"
#include "ProductListModel.h"
#include "QueuedUnits.h"
#include "SearchTexts.h"
#include "StockHolds.h"
#include "StoredCatalogue.h"
#include "platform/Lifetime.h"
#include "scanning/ProductLookup.h"

#include <QObject>
#include <QStringList>

#include <QCoroTask>

#include <optional>
#include <string>

namespace tillora {

class ApiClient;
class LocalStore;

// The catalogue: the products with basket reservations taken off, the category tabs, the search,
// the filtered list, and the look-ups by code.
class Catalog : public QObject, public ProductLookup, public StockLedger {
    Q_OBJECT
    Q_PROPERTY(tillora::ProductListModel* products READ productsModel CONSTANT)
    Q_PROPERTY(tillora::FilteredProductModel* filteredProducts READ filteredModel CONSTANT)
    Q_PROPERTY(QStringList categories READ categories NOTIFY categoriesChanged)
    Q_PROPERTY(
        QString active_category READ activeCategory WRITE setActiveCategory NOTIFY activeCategoryChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(QString catalogError READ catalogError NOTIFY catalogErrorChanged)
    Q_PROPERTY(bool isLoadingCatalog READ isLoadingCatalog NOTIFY isLoadingCatalogChanged)

public:
    explicit Catalog(LocalStore& storage, QObject* parent = nullptr);

    [[nodiscard]] ProductListModel* productsModel() { return &m_products; }
    [[nodiscard]] FilteredProductModel* filteredModel() { return &m_filtered; }
    [[nodiscard]] const ProductTable& products() const { return m_products.products(); }
    [[nodiscard]] QStringList categories() const { return m_categories; }
    [[nodiscard]] QString activeCategory() const { return m_activeCategory; }
    [[nodiscard]] QString search() const { return m_search; }
    [[nodiscard]] QString catalogError() const { return m_catalogError; }
    [[nodiscard]] bool isLoadingCatalog() const { return m_isLoadingCatalog; }
    // Products of the catalogue as it was last replaced whose price or stock cannot be sold.
    [[nodiscard]] std::size_t unsellableCount() const { return m_unsellable; }

    void setActiveCategory(const QString& category);
    void setSearch(const QString& search);

    // Loads from the back office, falls back to the stored copy, rebuilds the tabs.
    QCoro::Task<> load_stock(ApiClient& client);

    // Start-up: the stored copy, or an empty catalogue when none is stored.
    void restoreFromStore();
    // Replaces the in-memory list from the store when a copy is stored that may differ from it
    // (another process wrote it, or it was never read whole); held units are taken off again.
    void reloadFromStore();
    [[nodiscard]] StoredCatalogue& stored() { return m_stored; }
    // After a stock update of the stored copy: the rows it changed show their stored counts again.
    void takeStoredCounts();
    [[nodiscard]] bool recordSold(const std::vector<SoldUnits>& sold) override;
    void replaceProducts(ProductTable products);
    // Signed out: the stored copy is gone, and the one in memory goes with it, so that the next
    // session loads the catalogue afresh.
    void clear();

    // Look-ups (first record wins for a repeated code or id).
    [[nodiscard]] std::optional<std::size_t> findByUuid(const std::string& uuid) const;
    [[nodiscard]] std::optional<std::size_t> findByLabel(const std::string& labelUuid) const;
    [[nodiscard]] std::optional<std::size_t> findById(double id) const;

    void setAvailableStock(std::size_t index, double stock) { m_products.setAvailableStock(index, stock); }
    // Who holds units in baskets; from then on every list that replaces the catalogue's, and every
    // stock count taken from the store, shows stored stock less what the baskets hold.
    void setHolds(const StockHolds* holds) { m_holds = holds; }
    // Who knows the sales still queued here; every load then subtracts their units.
    void setQueued(const QueuedUnits* queued) { m_queued = queued; }

    [[nodiscard]] std::optional<LabelMatch> findLabel(const std::string& labelUuid) const override;
    [[nodiscard]] std::optional<std::size_t> findRetailCode(std::uint64_t gtin) const override {
        return m_index.findByRetailCode(gtin);
    }
    [[nodiscard]] std::optional<std::size_t> findScaleItem(unsigned itemCode) const override {
        return m_index.findByScaleItem(itemCode);
    }
    [[nodiscard]] std::size_t sharedRetailCodes() const { return m_index.sharedRetailCodes(); }
    [[nodiscard]] std::optional<std::size_t> findProduct(const std::string& productUuid) const override {
        return findByUuid(productUuid);
    }

    // Positions of the products that pass the category and search tests, in catalogue order.
    [[nodiscard]] std::vector<std::size_t> filter(const QString& category, const QString& search) const;

    // The open baskets' units taken from the counts again: at start-up, for baskets brought back
    // after the catalogue was restored.
    void subtractHolds();

signals:
    void categoriesChanged();
    void activeCategoryChanged();
    void searchChanged();
    void catalogErrorChanged();
    void isLoadingCatalogChanged();
    void productsReplaced();
    // A write to the store failed; `what` names what was not saved.
    void storageFailed(const QString& what);

private:
    void rebuildIndex();
    void rebuildCategories();
    void refilter();
    void setLoading(bool loading);
    void setError(const QString& error);

    StoredCatalogue m_stored;
    const StockHolds* m_holds = nullptr;
    const QueuedUnits* m_queued = nullptr;
    ProductListModel m_products;
    std::size_t m_unsellable = 0;
    FilteredProductModel m_filtered;
    mutable SearchTexts m_searchTexts;
    mutable bool m_searchTextsBuilt = false;
    CatalogIndex m_index;
    QStringList m_categories;
    QString m_activeCategory = QStringLiteral("All");
    QString m_search;
    QString m_catalogError;
    bool m_isLoadingCatalog = false;
    Lifetime m_lifetime; // last: work that resumes after this is gone finds it gone
};

} // namespace tillora
