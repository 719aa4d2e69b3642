#include "CustomerDisplay.h"

#include "backoffice/TextFormats.h"
#include "selling/Baskets.h"
#include "selling/Checkout.h"
#include "selling/Receipt.h"

namespace tillora {
namespace {

bool isCash(const Receipt& receipt) {
    return receipt.paymentMethod.compare(QLatin1String("cash"), Qt::CaseInsensitive) == 0;
}

} // namespace

CustomerDisplay::CustomerDisplay(Baskets& baskets, Checkout& checkout, QString currency, QObject* parent)
    : QObject(parent)
    , m_baskets(baskets)
    , m_checkout(checkout)
    , m_currency(std::move(currency)) {
    connect(&baskets, &Baskets::linesChanged, this, &CustomerDisplay::changed);
    connect(&baskets, &Baskets::cartsChanged, this, &CustomerDisplay::changed);
    connect(&checkout, &Checkout::dialogsChanged, this, &CustomerDisplay::changed);
    connect(&checkout, &Checkout::cashGivenChanged, this, &CustomerDisplay::changed);
    connect(&checkout, &Checkout::selectedPaymentChanged, this, &CustomerDisplay::changed);
    connect(&checkout, &Checkout::lastReceiptChanged, this, &CustomerDisplay::changed);
}

// The sold lines stay in the basket while the success shows; a line scanned for the next customer
// while the last one's receipt still shows is theirs to see at once.
CustomerDisplay::Phase CustomerDisplay::currentPhase() const {
    const auto& receipt = m_checkout.lastReceipt();
    const bool sold = receipt && !receipt->isRefund;
    if (sold && m_checkout.showSuccess())
        return Phase::Thanks;
    if (m_baskets.lineCount() > 0)
        return Phase::Basket;
    if (sold && m_checkout.showReceiptModal())
        return Phase::Thanks;
    return Phase::Idle;
}

QString CustomerDisplay::phase() const {
    switch (currentPhase()) {
    case Phase::Basket:
        return QStringLiteral("basket");
    case Phase::Thanks:
        return QStringLiteral("thanks");
    case Phase::Idle:
        break;
    }
    return QStringLiteral("idle");
}

CartLineModel* CustomerDisplay::lines() const {
    return m_baskets.lineModel();
}

QString CustomerDisplay::totalText() const {
    switch (currentPhase()) {
    case Phase::Basket:
        return m_baskets.totalText();
    case Phase::Thanks:
        return moneyText(m_currency, m_checkout.lastReceipt()->totals.total);
    case Phase::Idle:
        break;
    }
    return {};
}

QString CustomerDisplay::itemsText() const {
    if (currentPhase() != Phase::Basket)
        return {};
    const int items = m_baskets.itemCount();
    return items == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(items);
}

QString CustomerDisplay::paidText() const {
    switch (currentPhase()) {
    case Phase::Basket:
        return m_checkout.showCheckoutModal() ? m_checkout.tenderedText() : QString();
    case Phase::Thanks: {
        const Receipt& receipt = *m_checkout.lastReceipt();
        // The receipt keeps the method as printed: CASH, CARD, QR.
        if (isCash(receipt))
            return moneyText(m_currency, receipt.cashGiven);
        return receipt.paymentMethod.compare(QLatin1String("card"), Qt::CaseInsensitive) == 0
                   ? QStringLiteral("By card")
                   : QStringLiteral("By QR");
    }
    case Phase::Idle:
        break;
    }
    return {};
}

QString CustomerDisplay::changeText() const {
    switch (currentPhase()) {
    case Phase::Basket:
        return paidText().isEmpty() ? QString() : m_checkout.changeText();
    case Phase::Thanks: {
        const Receipt& receipt = *m_checkout.lastReceipt();
        return isCash(receipt) ? moneyText(m_currency, receipt.change) : QString();
    }
    case Phase::Idle:
        break;
    }
    return {};
}

void CustomerDisplay::setShopName(const QString& name) {
    if (name == m_shopName)
        return;
    m_shopName = name;
    emit changed();
}

} // namespace tillora
