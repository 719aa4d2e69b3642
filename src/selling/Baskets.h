#pragma once

#include "Cart.h"
#include "CartLineModel.h"

#include <QObject>
#include <QStringList>

#include <vector>

namespace tillora {

// The open baskets and the working copy of the active one.
class Baskets : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList cartIds READ cartIds NOTIFY cartsChanged)
    Q_PROPERTY(int activeCartIndex READ activeCartIndex NOTIFY cartsChanged)
    Q_PROPERTY(CartLineModel* cart READ lineModel CONSTANT)
    Q_PROPERTY(QString customer_name READ customerName WRITE setCustomerName NOTIFY customerChanged)
    Q_PROPERTY(QString customer_phone READ customerPhone WRITE setCustomerPhone NOTIFY customerChanged)
    Q_PROPERTY(QString customer_email READ customerEmail WRITE setCustomerEmail NOTIFY customerChanged)
    Q_PROPERTY(double orderDiscount READ orderDiscount WRITE setOrderDiscount NOTIFY orderDiscountChanged)

public:
    explicit Baskets(QObject* parent = nullptr);

    [[nodiscard]] QStringList cartIds() const;
    [[nodiscard]] int activeCartIndex() const { return m_activeCartIndex; }
    [[nodiscard]] CartLineModel* lineModel() { return &m_lines; }
    [[nodiscard]] const std::vector<CartLine>& lines() const { return m_lines.lines(); }
    [[nodiscard]] const std::vector<Cart>& carts() const { return m_carts; }
    [[nodiscard]] QString customerName() const { return m_customerName; }
    [[nodiscard]] QString customerPhone() const { return m_customerPhone; }
    [[nodiscard]] QString customerEmail() const { return m_customerEmail; }
    [[nodiscard]] double orderDiscount() const { return m_orderDiscount; }
    [[nodiscard]] const Json& scannedLabels() const { return m_scannedLabels; }

    void setCustomerName(const QString& value);
    void setCustomerPhone(const QString& value);
    void setCustomerEmail(const QString& value);
    void setOrderDiscount(double value);

    // Start-up: exactly one new basket, active, with the working copy taken from it.
    void startWith(Cart first);

signals:
    void cartsChanged();
    void customerChanged();
    void orderDiscountChanged();

private:
    void loadWorkingCopy();

    std::vector<Cart> m_carts;
    int m_activeCartIndex = 0;
    CartLineModel m_lines;
    QString m_customerName;
    QString m_customerPhone;
    QString m_customerEmail;
    double m_orderDiscount = 0;
    Json m_scannedLabels = Json::array();
};

} // namespace tillora
