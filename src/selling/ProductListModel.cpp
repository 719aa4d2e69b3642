/*
 * Turns the rows of a ProductTable into the values a QML view asks for by role. A view learns role
 * names from roleNames(), then calls data(), which checks the index and passes the row to the
 * static roleData(); that function works on whichever table it is given, so another model can
 * reuse it. Changes come in through replaceAll(), setCounts() and setAvailableStock(), which pair
 * the write to m_products with the signal that makes views read again.
 */
#include "ProductListModel.h"

#include "SaleableProduct.h"

#include "backoffice/TextFormats.h"

namespace tillora {
namespace {

QString textOf(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QVariant optionalText(std::optional<std::string_view> text) {
    // An absent text becomes an invalid QVariant, which QML sees as undefined, while a present but
    // empty text stays an empty string.
    return text ? QVariant(textOf(*text)) : QVariant();
}

} // namespace

int ProductListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent is itself a product, and products have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_products.size());
}

QVariant ProductListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // checkIndex has bounded the row by now, and roleData relies on that because it checks nothing
    // itself.
    return roleData(m_products, static_cast<std::size_t>(index.row()), role);
}

QVariant ProductListModel::roleData(const ProductTable& products, std::size_t row, int role) {
    using Text = ProductTable::Text;
    // Read before the switch, so the row must exist even for a role that ends in the default.
    const double stock = products.availableStock(row);
    switch (role) {
    case IdRole: {
        const auto id = products.id(row);
        return id ? QVariant(*id) : QVariant();
    }
    case UuidRole:
        return textOf(products.text(row, Text::Uuid));
    case Qt::DisplayRole:
    case NameRole:
        return textOf(products.text(row, Text::Name));
    case SubTitleRole:
        return optionalText(products.optionalText(row, Text::SubTitle));
    case CategoryRole:
        return optionalText(products.optionalText(row, Text::Category));
    case SalePriceRole: {
        const auto price = products.salePrice(row);
        return price ? QVariant(*price) : QVariant();
    }
    case AvailableStockRole:
        return stock;
    case ImageRole:
        return optionalText(products.optionalText(row, Text::Image));
    case EmojiRole:
        return optionalText(products.optionalText(row, Text::Emoji));
    case PriceTextRole: {
        const auto price = products.salePrice(row);
        // Money as the totals and receipts write it: ₦287.50, never ₦287.5.
        return price ? QString::fromStdString(toFixed(*price, 2)) : QString();
    }
    case StockTextRole:
        // A reason not to sell wins over the count: such a product with 5 in stock reads "Not for
        // sale", not "5 left".
        if (unsellableReason(products.salePrice(row), stock))
            return QStringLiteral("Not for sale");
        return stock > 0 ? numberText(stock) + QStringLiteral(" left") : QStringLiteral("Out of stock");
    case UnsellableRole:
        return unsellableReason(products.salePrice(row), stock).value_or(QString());
    case StockLevelRole:
        if (unsellableReason(products.salePrice(row), stock))
            return QStringLiteral("danger");
        // Both bounds are exclusive: 10 is still "warning", and 0 is "danger".
        return stock > 10  ? QStringLiteral("success")
               : stock > 0 ? QStringLiteral("warning")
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
            {StockLevelRole, "stockLevel"},
            {UnsellableRole, "unsellable"}};
}

void ProductListModel::setAvailableStock(std::size_t row, double stock) {
    m_products.setAvailableStock(row, stock);
    const QModelIndex changed = index(static_cast<int>(row));
    emit dataChanged(changed, changed, {AvailableStockRole, StockTextRole, StockLevelRole});
}

void ProductListModel::setCounts(std::size_t row, double stock, std::optional<double> sold) {
    // Unchanged counts stop here, so no view repaints for them.
    if (m_products.availableStock(row) == stock && m_products.sold(row) == sold)
        return;
    // No role shows the sold count, so it is written without a signal of its own.
    m_products.setSold(row, sold);
    setAvailableStock(row, stock);
}

void ProductListModel::replaceAll(ProductTable products) {
    beginResetModel();
    m_products = std::move(products);
    endResetModel();
}

} // namespace tillora
