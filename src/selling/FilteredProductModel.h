#pragma once

#include "ProductListModel.h"

#include <QAbstractListModel>

#include <vector>

namespace tillora {

// The products the grid shows: positions into the catalogue that pass the category and search tests.
class FilteredProductModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum ExtraRole { CatalogueIndexRole = ProductListModel::LastRole + 1 };

    explicit FilteredProductModel(const ProductListModel& source, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // Other rows of the same catalogue: rows past the new end go or come, the rest change their data.
    void setRows(std::vector<std::size_t> rows);
    // The catalogue behind the rows was replaced: every card is drawn again, even where the
    // positions are the same, for what they point at may not be.
    void resetRows(std::vector<std::size_t> rows);
    [[nodiscard]] const std::vector<std::size_t>& rows() const { return m_rows; }

private:
    void forwardChange(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);

    const ProductListModel& m_source;
    std::vector<std::size_t> m_rows;
};

} // namespace tillora
