#include "Checkout.h"

#include "backoffice/JsonVariant.h"
#include "platform/PropertyAssign.h"

namespace tillora {

QVariantMap Checkout::shiftStatsVariant() const { return toVariant(m_shiftStats.toJson()).toMap(); }

void Checkout::setSelectedPayment(const QString& method) {
    assignProperty(this, m_selectedPayment, method, &Checkout::selectedPaymentChanged);
}

void Checkout::setCashGiven(const QString& text) {
    assignProperty(this, m_cashGiven, text, &Checkout::cashGivenChanged);
}

void Checkout::setShowCheckoutModal(bool shown) {
    assignProperty(this, m_showCheckoutModal, shown, &Checkout::dialogsChanged);
}

void Checkout::setShowReceiptModal(bool shown) {
    assignProperty(this, m_showReceiptModal, shown, &Checkout::dialogsChanged);
}

void Checkout::setShowShiftModal(bool shown) {
    assignProperty(this, m_showShiftModal, shown, &Checkout::dialogsChanged);
}

void Checkout::setShiftStats(ShiftStats stats) {
    assignProperty(this, m_shiftStats, std::move(stats), &Checkout::shiftStatsChanged);
}

} // namespace tillora
