/*
 * Shows a vector of basket lines to QML as a flat list model. Reads go through data(), which takes
 * stored fields straight from the line and works out prices and amounts with the functions of
 * Cart.h on each call, so no computed value is kept that could go stale. Writes go through the
 * methods at the end, each of which pairs its change to the vector with the signals that make
 * views read again.
 */
#include "CartLineModel.h"

#include "backoffice/TextFormats.h"

#include <algorithm>

namespace tillora {

int CartLineModel::rowCount(const QModelIndex& parent) const {
    // Rows hang only under the invalid root index; a row asked for its own children answers 0.
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

namespace {

QVariantList saleUnitsVariant(const Product& product) {
    QVariantList packs;
    if (!product.saleUnits)
        return packs;
    for (const SaleUnit& unit : *product.saleUnits)
        packs.append(QVariantMap{{QStringLiteral("code"), QString::fromStdString(unit.code)},
                                 {QStringLiteral("label"), QString::fromStdString(unit.label)},
                                 {QStringLiteral("quantity"), unit.quantity},
                                 {QStringLiteral("quantityText"), numberText(unit.quantity)}});
    return packs;
}

QString scaleText(const CartLine& line) {
    if (!line.scale)
        return {};
    // A line with both a weight and a label price shows as weighed, with the label's price as the
    // price per kg, since unitPrice prefers it.
    if (line.scale->weightKg)
        return QStringLiteral("%1 kg at %2/kg")
            .arg(QString::fromStdString(toFixed(*line.scale->weightKg, 3)),
                 QString::fromStdString(toFixed(unitPrice(line), 2)));
    return QStringLiteral("label price");
}

} // namespace

QVariant CartLineModel::data(const QModelIndex& index, int role) const {
    // Refuses a row outside the list before the unchecked access to the vector below.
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
        // An unset discount reads as empty text, which keeps it distinct from a discount of 0.
        return line.discount ? QVariant(*line.discount) : QVariant(QString());
    case LineAmountRole:
        return lineAmount(line);
    case EmojiRole:
        return line.product.emoji ? QVariant(QString::fromStdString(*line.product.emoji)) : QVariant();
    case ImageRole:
        return line.product.image ? QVariant(QString::fromStdString(*line.product.image)) : QVariant();
    case UnitPriceTextRole:
        return QString::fromStdString(toFixed(unitPrice(line), 2));
    case LineAmountTextRole:
        return QString::fromStdString(toFixed(lineAmount(line), 2));
    case SaleUnitsRole:
        return saleUnitsVariant(line.product);
    case ScaleTextRole:
        return scaleText(line);
    default:
        return {};
    }
}

QHash<int, QByteArray> CartLineModel::roleNames() const {
    return {{IdRole, "id"},
            {NameRole, "name"},
            {SalePriceRole, "sale_price"},
            {QuantityRole, "quantity"},
            {DiscountRole, "discount"},
            {LineAmountRole, "lineAmount"},
            {EmojiRole, "emoji"},
            {ImageRole, "image"},
            {UnitPriceTextRole, "unitPriceText"},
            {LineAmountTextRole, "lineAmountText"},
            {SaleUnitsRole, "sale_units"},
            {ScaleTextRole, "scaleText"}};
}

void CartLineModel::append(CartLine line) {
    const int row = static_cast<int>(m_lines.size());
    // The range is inclusive, so one new row is both first and last; views must hear of it before
    // the vector grows.
    beginInsertRows({}, row, row);
    m_lines.push_back(std::move(line));
    endInsertRows();
}

// The row must be below the line count, here and in the two setters below.
void CartLineModel::remove(std::size_t row) {
    beginRemoveRows({}, static_cast<int>(row), static_cast<int>(row));
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(row));
    endRemoveRows();
}

void CartLineModel::setQuantity(std::size_t row, int quantity) {
    m_lines[row].quantity = quantity;
    const QModelIndex changed = index(static_cast<int>(row));
    // Lists the roles that depend on the quantity, so that views read those again. A weighed
    // line's amount stays the same, as lineUnits takes its weight instead.
    emit dataChanged(changed, changed, {QuantityRole, LineAmountRole, LineAmountTextRole});
}

void CartLineModel::setDiscount(std::size_t row, std::optional<double> discount) {
    m_lines[row].discount = discount;
    const QModelIndex changed = index(static_cast<int>(row));
    emit dataChanged(changed, changed, {DiscountRole, LineAmountRole, LineAmountTextRole});
}

void CartLineModel::replaceAll(std::vector<CartLine> lines) {
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

} // namespace tillora
