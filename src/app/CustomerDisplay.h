#pragma once

#include "selling/CartLineModel.h"

#include <QObject>
#include <QString>

namespace tillora {

class Baskets;
class Checkout;

// What the customer's own screen shows: the lines as they are scanned with the total, then what
// was paid and the change, then the shop's welcome. It reads the active basket and the checkout
// as they are and keeps nothing of its own but the shop's name, so it can never tell the customer
// something the till does not hold.
class CustomerDisplay : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(tillora::CartLineModel* lines READ lines CONSTANT)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(QString itemsText READ itemsText NOTIFY changed)
    Q_PROPERTY(QString paidText READ paidText NOTIFY changed)
    Q_PROPERTY(QString changeText READ changeText NOTIFY changed)
    Q_PROPERTY(QString shopName READ shopName NOTIFY changed)

public:
    // "basket": lines are being rung up; "thanks": the sale just made, while its receipt shows;
    // "idle": the shop's welcome.
    enum class Phase { Idle, Basket, Thanks };

    CustomerDisplay(Baskets& baskets, Checkout& checkout, QString currency, QObject* parent = nullptr);

    [[nodiscard]] Phase currentPhase() const;
    [[nodiscard]] QString phase() const;
    [[nodiscard]] CartLineModel* lines() const;
    [[nodiscard]] QString totalText() const;
    [[nodiscard]] QString itemsText() const;
    // The cash tendered, once the cashier has typed an amount that pays; the card or QR it was
    // paid by after the sale; empty otherwise.
    [[nodiscard]] QString paidText() const;
    [[nodiscard]] QString changeText() const;
    [[nodiscard]] QString shopName() const { return m_shopName; }

    void setShopName(const QString& name);

signals:
    void changed();

private:
    Baskets& m_baskets;
    Checkout& m_checkout;
    QString m_currency;
    QString m_shopName;
};

} // namespace tillora
