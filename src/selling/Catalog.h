#pragma once

#include "ProductListModel.h"

#include <QObject>
#include <QStringList>

#include <optional>
#include <string>

namespace tillora {

// The catalogue: the products with basket reservations taken off, the category choice and the search.
class Catalog : public QObject {
    Q_OBJECT
    Q_PROPERTY(ProductListModel* products READ productsModel CONSTANT)
    Q_PROPERTY(QStringList categories READ categories NOTIFY categoriesChanged)
    Q_PROPERTY(QString active_category READ activeCategory WRITE setActiveCategory NOTIFY activeCategoryChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(QString catalogError READ catalogError NOTIFY catalogErrorChanged)
    Q_PROPERTY(bool isLoadingCatalog READ isLoadingCatalog NOTIFY isLoadingCatalogChanged)

public:
    explicit Catalog(QObject* parent = nullptr);

    [[nodiscard]] ProductListModel* productsModel() { return &m_products; }
    [[nodiscard]] const std::vector<Product>& products() const { return m_products.products(); }
    [[nodiscard]] QStringList categories() const { return m_categories; }
    [[nodiscard]] QString activeCategory() const { return m_activeCategory; }
    [[nodiscard]] QString search() const { return m_search; }
    [[nodiscard]] QString catalogError() const { return m_catalogError; }
    [[nodiscard]] bool isLoadingCatalog() const { return m_isLoadingCatalog; }

    void setActiveCategory(const QString& category);
    void setSearch(const QString& search);

    // The catalogue from its stored JSON text; missing, empty or unreadable text gives an empty catalogue.
    void restoreFromStoredText(const std::optional<std::string>& text);
    void replaceProducts(std::vector<Product> products);

signals:
    void categoriesChanged();
    void activeCategoryChanged();
    void searchChanged();
    void catalogErrorChanged();
    void isLoadingCatalogChanged();

private:
    ProductListModel m_products;
    QStringList m_categories;
    QString m_activeCategory = QStringLiteral("All");
    QString m_search;
    QString m_catalogError;
    bool m_isLoadingCatalog = false;
};

} // namespace tillora
