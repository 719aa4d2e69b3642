#include "ProductListModel.h"

#include "backoffice/TextFormats.h"

namespace tillora {
namespace {

QVariant optionalText(const std::optional<std::string>& text) {
    return text ? QVariant(QString::fromStdString(*text)) : QVariant();
}

} // namespace

int ProductListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_products.size());
}

QVariant ProductListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return roleData(m_products[static_cast<std::size_t>(index.row())], role);
}

QVariant ProductListModel::roleData(const Product& product, int role) {
    switch (role) {
    case IdRole:
        return product.id ? QVariant(*product.id) : QVariant();
    case UuidRole:
        return QString::fromStdString(product.uuid);
    case Qt::DisplayRole:
    case NameRole:
        return QString::fromStdString(product.name);
    case SubTitleRole:
        return optionalText(product.subTitle);
    case CategoryRole:
        return optionalText(product.category);
    case SalePriceRole:
        return product.salePrice ? QVariant(*product.salePrice) : QVariant();
    case AvailableStockRole:
        return product.availableStock;
    case ImageRole:
        return optionalText(product.image);
    case EmojiRole:
        return optionalText(product.emoji);
    case PriceTextRole:
        return product.salePrice ? numberText(*product.salePrice) : QString();
    case StockTextRole:
        return product.availableStock > 0 ? numberText(product.availableStock) + QStringLiteral(" left")
                                          : QStringLiteral("Out of stock");
    case StockLevelRole:
        return product.availableStock > 10  ? QStringLiteral("success")
               : product.availableStock > 0 ? QStringLiteral("warning")
                                            : QStringLiteral("danger");
    default:
        return {};
    }
}

QHash<int, QByteArray> ProductListModel::roleNames() const {
    return productRoleNames();
}

QHash<int, QByteArray> ProductListModel::productRoleNames() {
    return {{IdRole, "id"},
            {UuidRole, "uuid"},
            {NameRole, "name"},
            {SubTitleRole, "sub_title"},
            {CategoryRole, "category"},
            {SalePriceRole, "sale_price"},
            {AvailableStockRole, "available_stock"},
            {ImageRole, "image"},
            {EmojiRole, "emoji"},
            {PriceTextRole, "priceText"},
            {StockTextRole, "stockText"},
            {StockLevelRole, "stockLevel"}};
}

void ProductListModel::setAvailableStock(std::size_t row, double stock) {
    m_products[row].availableStock = stock;
    const QModelIndex changed = index(static_cast<int>(row));
    emit dataChanged(changed, changed, {AvailableStockRole, StockTextRole, StockLevelRole});
}

void ProductListModel::setCounts(std::size_t row, double stock, std::optional<double> sold) {
    Product& product = m_products[row];
    if (product.availableStock == stock && product.sold == sold)
        return;
    product.sold = sold;
    setAvailableStock(row, stock);
}

void ProductListModel::replaceAll(std::vector<Product> products) {
    beginResetModel();
    m_products = std::move(products);
    endResetModel();
}

} // namespace tillora
