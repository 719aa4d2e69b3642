#include "CartLineModel.h"

#include "backoffice/JsonVariant.h"

namespace tillora {

int CartLineModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant CartLineModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CartLine& line = m_lines[static_cast<std::size_t>(index.row())];
    switch (role) {
    case IdRole:
        return line.product.id ? QVariant(*line.product.id) : QVariant();
    case Qt::DisplayRole:
    case NameRole:
        return QString::fromStdString(line.product.name);
    case SalePriceRole:
        return line.product.salePrice ? QVariant(*line.product.salePrice) : QVariant();
    case QuantityRole:
        return line.quantity;
    case DiscountRole:
        return toVariant(line.discount);
    default:
        return {};
    }
}

QHash<int, QByteArray> CartLineModel::roleNames() const {
    return {{IdRole, "id"}, {NameRole, "name"}, {SalePriceRole, "sale_price"}, {QuantityRole, "quantity"},
            {DiscountRole, "discount"}};
}

void CartLineModel::replaceAll(std::vector<CartLine> lines) {
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

} // namespace tillora
