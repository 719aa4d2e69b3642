#include "Baskets.h"

#include "platform/PropertyAssign.h"

namespace tillora {

Baskets::Baskets(QObject* parent) : QObject(parent), m_lines(this) {}

QStringList Baskets::cartIds() const {
    QStringList ids;
    for (const Cart& cart : m_carts)
        ids.append(QString::fromStdString(cart.id));
    return ids;
}

void Baskets::setCustomerName(const QString& value) {
    assignProperty(this, m_customerName, value, &Baskets::customerChanged);
}

void Baskets::setCustomerPhone(const QString& value) {
    assignProperty(this, m_customerPhone, value, &Baskets::customerChanged);
}

void Baskets::setCustomerEmail(const QString& value) {
    assignProperty(this, m_customerEmail, value, &Baskets::customerChanged);
}

void Baskets::setOrderDiscount(double value) {
    assignProperty(this, m_orderDiscount, value, &Baskets::orderDiscountChanged);
}

void Baskets::startWith(Cart first) {
    m_carts.clear();
    m_carts.push_back(std::move(first));
    m_activeCartIndex = 0;
    loadWorkingCopy();
    emit cartsChanged();
}

void Baskets::loadWorkingCopy() {
    const Cart& active = m_carts[static_cast<std::size_t>(m_activeCartIndex)];
    m_lines.replaceAll(active.items);
    m_customerName = QString::fromStdString(active.customerName);
    m_customerPhone = QString::fromStdString(active.customerPhone);
    m_customerEmail = QString::fromStdString(active.customerEmail);
    m_orderDiscount = active.discount;
    m_scannedLabels = active.scannedLabels;
    emit customerChanged();
    emit orderDiscountChanged();
}

} // namespace tillora
