#pragma once

#include "Cart.h"

#include <QAbstractListModel>

namespace tillora {

// The active basket's lines as QML rows.
class CartLineModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        SalePriceRole,
        QuantityRole,
        DiscountRole,
        LineAmountRole, // sale_price × quantity less the line discount, never below 0
        EmojiRole,
        ImageRole,
        UnitPriceTextRole,  // the unit's price (the label's, for a priced pack) with two decimals
        LineAmountTextRole, // the line amount with two decimals
        SaleUnitsRole,      // the product's packs: {code, label, quantity, quantityText}
        ScaleTextRole,      // a scale label's line: "0.456 kg at 12.00/kg" or "label price"; else empty
    };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void replaceAll(std::vector<CartLine> lines);
    [[nodiscard]] const std::vector<CartLine>& lines() const { return m_lines; }
    void append(CartLine line);
    void remove(std::size_t row);
    void setQuantity(std::size_t row, int quantity);
    void setDiscount(std::size_t row, std::optional<double> discount);

private:
    std::vector<CartLine> m_lines;
};

} // namespace tillora
