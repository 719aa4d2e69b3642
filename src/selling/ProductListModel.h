#pragma once

#include "backoffice/Product.h"

#include <QAbstractListModel>

#include <vector>

namespace tillora {

// Products as QML rows. The model shows whatever list its owner hands it.
class ProductListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        UuidRole,
        NameRole,
        SubTitleRole,
        CategoryRole,
        SalePriceRole,
        AvailableStockRole,
        ImageRole,
        EmojiRole,
        PriceTextRole,  // sale_price as its shortest number text
        StockTextRole,  // "<n> left" or "Out of stock"
        StockLevelRole, // "success" above 10, "warning" above 0, else "danger"
        LastRole = StockLevelRole,
    };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void replaceAll(std::vector<Product> products);
    [[nodiscard]] const std::vector<Product>& products() const { return m_products; }
    void setAvailableStock(std::size_t row, double stock);
    void setCounts(std::size_t row, double stock, std::optional<double> sold);

    // The roles of one product, shared with the filtered view.
    [[nodiscard]] static QVariant roleData(const Product& product, int role);
    [[nodiscard]] static QHash<int, QByteArray> productRoleNames();

private:
    std::vector<Product> m_products;
};

} // namespace tillora
