#include "FilteredProductModel.h"

#include <algorithm>

namespace tillora {

FilteredProductModel::FilteredProductModel(const ProductListModel& source, QObject* parent)
    : QAbstractListModel(parent)
    , m_source(source) {
    connect(&source, &QAbstractItemModel::dataChanged, this, &FilteredProductModel::forwardChange);
}

int FilteredProductModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant FilteredProductModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const std::size_t row = m_rows[static_cast<std::size_t>(index.row())];
    if (role == CatalogueIndexRole)
        return static_cast<int>(row);
    return ProductListModel::roleData(m_source.products(), row, role);
}

QHash<int, QByteArray> FilteredProductModel::roleNames() const {
    auto names = ProductListModel::productRoleNames();
    names.insert(CatalogueIndexRole, "catalogueIndex");
    return names;
}

void FilteredProductModel::setRows(std::vector<std::size_t> rows) {
    if (rows == m_rows)
        return;
    // The grid keeps its cards and gives them their new products: after a reset it would make a
    // whole page of cards anew, which took longer than a frame at 100k products.
    const std::size_t kept = std::min(rows.size(), m_rows.size());
    std::size_t first = 0;
    while (first < kept && m_rows[first] == rows[first])
        ++first;
    std::size_t end = kept;
    while (end > first && m_rows[end - 1] == rows[end - 1])
        --end;
    if (rows.size() < m_rows.size()) {
        beginRemoveRows({}, static_cast<int>(rows.size()), static_cast<int>(m_rows.size()) - 1);
        m_rows.resize(rows.size());
        endRemoveRows();
    } else if (rows.size() > m_rows.size()) {
        beginInsertRows({}, static_cast<int>(m_rows.size()), static_cast<int>(rows.size()) - 1);
        m_rows.insert(m_rows.end(), rows.begin() + static_cast<std::ptrdiff_t>(m_rows.size()), rows.end());
        endInsertRows();
    }
    m_rows = std::move(rows);
    if (first < end)
        emit dataChanged(index(static_cast<int>(first)), index(static_cast<int>(end) - 1));
}

void FilteredProductModel::resetRows(std::vector<std::size_t> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void FilteredProductModel::forwardChange(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                         const QList<int>& roles) {
    for (int sourceRow = topLeft.row(); sourceRow <= bottomRight.row(); ++sourceRow) {
        // The binary search needs m_rows in ascending order, or changes are missed. With rows {2,
        // 5, 9}, a source change over 4 to 6 finds only 5, at place 1, and signals row 1.
        const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), static_cast<std::size_t>(sourceRow));
        if (it != m_rows.end() && *it == static_cast<std::size_t>(sourceRow)) {
            const QModelIndex changed = index(static_cast<int>(it - m_rows.begin()));
            emit dataChanged(changed, changed, roles);
        }
    }
}

} // namespace tillora
