#pragma once

#include "ProductTable.h"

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
        PriceTextRole,  // sale_price with two decimals
        StockTextRole,  // "<n> left" or "Out of stock"
        StockLevelRole, // "success" above 10, "warning" above 0, else "danger"
        UnsellableRole, // why it cannot be sold; empty when it can
        LastRole = UnsellableRole,
    };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void replaceAll(ProductTable products);
    [[nodiscard]] const ProductTable& products() const { return m_products; }
    void setAvailableStock(std::size_t row, double stock);
    void setCounts(std::size_t row, double stock, std::optional<double> sold);

    // The roles of one product, shared with the filtered view.
    [[nodiscard]] static QVariant roleData(const ProductTable& products, std::size_t row, int role);
    [[nodiscard]] static QHash<int, QByteArray> productRoleNames();

private:
    ProductTable m_products;
};

} // namespace tillora
