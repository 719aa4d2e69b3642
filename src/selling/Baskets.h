#pragma once

#include "Cart.h"
#include "CartLineModel.h"
#include "SessionView.h"
#include "SoldBasket.h"
#include "StockHolds.h"
#include "Totals.h"
#include "scanning/ScanBasket.h"

#include <QObject>
#include <QStringList>

#include <vector>

namespace tillora {

class Catalog;
class Clock;
class Feedback;
class LocalStore;
class Random;

// The open baskets, the working copy of the active one, stock reservation and the totals.
class Baskets : public QObject, public StockHolds, public ScanBasket {
    Q_OBJECT
    Q_PROPERTY(QStringList cartLabels READ cartLabels NOTIFY cartsChanged)
    Q_PROPERTY(int cartCount READ cartCount NOTIFY cartsChanged)
    Q_PROPERTY(int activeCartIndex READ activeCartIndex NOTIFY cartsChanged)
    Q_PROPERTY(QString activeCartLabel READ activeCartLabel NOTIFY cartsChanged)
    Q_PROPERTY(tillora::CartLineModel* cart READ lineModel CONSTANT)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY linesChanged)
    Q_PROPERTY(QString customer_name READ customerName WRITE setCustomerName NOTIFY customerChanged)
    Q_PROPERTY(QString customer_phone READ customerPhone WRITE setCustomerPhone NOTIFY customerChanged)
    Q_PROPERTY(QString customer_email READ customerEmail WRITE setCustomerEmail NOTIFY customerChanged)
    Q_PROPERTY(double orderDiscount READ orderDiscount NOTIFY linesChanged)
    Q_PROPERTY(double subtotal READ subtotal NOTIFY linesChanged)
    Q_PROPERTY(double discountTotal READ discountTotal NOTIFY linesChanged)
    Q_PROPERTY(double taxTotal READ taxTotal NOTIFY linesChanged)
    Q_PROPERTY(double total READ total NOTIFY linesChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY linesChanged)
    Q_PROPERTY(QString subtotalText READ subtotalText NOTIFY linesChanged)
    Q_PROPERTY(QString discountTotalText READ discountTotalText NOTIFY linesChanged)
    Q_PROPERTY(QString taxTotalText READ taxTotalText NOTIFY linesChanged)
    Q_PROPERTY(QString totalText READ totalText NOTIFY linesChanged)
    Q_PROPERTY(QString discountLabel READ discountLabel NOTIFY linesChanged)

public:
    struct Parts {
        Catalog& catalog;
        Feedback& feedback;
        const SessionView& session;
        Clock& clock;
        Random& random;
        LocalStore& storage;
        double taxRate;
        QString currency;
    };

    explicit Baskets(Parts parts, QObject* parent = nullptr);

    [[nodiscard]] QStringList cartLabels() const;
    [[nodiscard]] int cartCount() const { return static_cast<int>(m_carts.size()); }
    [[nodiscard]] int activeCartIndex() const { return m_activeCartIndex; }
    [[nodiscard]] QString activeCartLabel() const;
    [[nodiscard]] CartLineModel* lineModel() { return &m_lines; }
    [[nodiscard]] int lineCount() const { return static_cast<int>(m_lines.lines().size()); }
    [[nodiscard]] const std::vector<CartLine>& lines() const { return m_lines.lines(); }
    [[nodiscard]] const std::vector<Cart>& carts() const { return m_carts; }
    [[nodiscard]] const Cart& activeCart() const;
    [[nodiscard]] QString customerName() const { return m_customerName; }
    [[nodiscard]] QString customerPhone() const { return m_customerPhone; }
    [[nodiscard]] QString customerEmail() const { return m_customerEmail; }
    [[nodiscard]] double orderDiscount() const { return m_orderDiscount; }
    [[nodiscard]] const std::vector<ScannedLabel>& scannedLabels() const override { return m_scannedLabels; }
    [[nodiscard]] Totals totals() const { return Totals::of(lines(), m_orderDiscount, m_taxRate); }
    [[nodiscard]] double subtotal() const { return totals().subtotal; }
    [[nodiscard]] double discountTotal() const { return totals().discountTotal; }
    [[nodiscard]] double taxTotal() const { return totals().taxTotal; }
    [[nodiscard]] double total() const { return totals().total; }
    // The summed quantities of the active basket's lines.
    [[nodiscard]] int itemCount() const;
    [[nodiscard]] QString subtotalText() const;
    [[nodiscard]] QString discountTotalText() const;
    [[nodiscard]] QString taxTotalText() const;
    [[nodiscard]] QString totalText() const;
    // "Discount (<percent>%)"
    [[nodiscard]] QString discountLabel() const;

    void setCustomerName(const QString& value);
    void setCustomerPhone(const QString& value);
    void setCustomerEmail(const QString& value);
    void setOrderDiscount(double percent);

    // StockHolds: the units of every open basket, the active one as it stands.
    [[nodiscard]] std::map<double, double> heldUnits() const override;

    // Start-up: exactly one new basket, active, with the working copy taken from it.
    void startWith(Cart first);
    // Start-up: the baskets kept from the last run, `active` among them (none: nothing changes).
    void startWith(std::vector<Cart> carts, std::size_t active);
    // Every open basket as it stands, the active one with what is on the screen now.
    [[nodiscard]] std::vector<Cart> openCarts() const;

    Q_INVOKABLE void sync_current_cart_state();
    Q_INVOKABLE void create_cart();
    Q_INVOKABLE void switch_cart(int position);
    Q_INVOKABLE void delete_cart(int position);
    // The catalogue record at `catalogueIndex`; false when nothing was added.
    Q_INVOKABLE bool addToCart(int catalogueIndex) { return addUnits(catalogueIndex, 1); }
    bool addUnits(int catalogueIndex, int units) override;
    bool addScaleSale(int catalogueIndex, ScaleSale sale) override;
    Q_INVOKABLE void removeFromCart(int line);
    // False when nothing changed (refused for stock, no such line, no open session).
    Q_INVOKABLE bool updateQuantity(int line, int step);
    Q_INVOKABLE void setLineDiscount(int line, const QString& text);
    Q_INVOKABLE void resetCurrentCart();
    Q_INVOKABLE void clearCart();

    void addScannedLabel(ScannedLabel label) override;
    // A sale of the basket `sold.basketId` is done: its sold units and labels leave that basket
    // (active or not; nothing when it is gone), which takes a new id for its next sale. Units and
    // labels added after the sale was frozen stay, and so do customer details typed since.
    void settleSale(const SoldBasket& sold);

signals:
    void cartsChanged();
    void linesChanged();
    void customerChanged();
    // resetCurrentCart ran: the cash field and the barcode field empty with it.
    void workingCopyReset();

private:
    void loadWorkingCopy();
    // What the screen holds of the active basket, into its record.
    void writeWorkingCopyInto(Cart& active) const;
    // The product at `catalogueIndex` when `units` of it may go into the active basket; otherwise
    // nothing, with the reason told.
    [[nodiscard]] std::optional<Product> sellable(int catalogueIndex, double units);
    // The active basket's position; the first basket's when the index is out of range.
    [[nodiscard]] std::size_t activePosition() const;
    void give(std::size_t catalogueIndex, double units);
    // Gives back the units of `lines`.
    void giveBack(const std::vector<CartLine>& lines);
    [[nodiscard]] std::optional<std::size_t> catalogueIndexOf(const CartLine& line) const;
    [[nodiscard]] std::optional<std::size_t> positionOf(const std::string& basketId) const;
    // Labels go with their units: at most `units` labels of `productId` stay, the latest leaving first.
    void keepLabelsOf(const std::optional<double>& productId, int units);
    void notify(const char* kind, const char* title, const QString& message);
    [[nodiscard]] bool sessionOpen() const;
    void tone(const char* kind);

    Catalog& m_catalog;
    Feedback& m_feedback;
    const SessionView& m_session;
    Clock& m_clock;
    Random& m_random;
    LocalStore& m_storage;
    double m_taxRate;
    QString m_currency;

    std::vector<Cart> m_carts;
    int m_activeCartIndex = 0;
    CartLineModel m_lines;
    QString m_customerName;
    QString m_customerPhone;
    QString m_customerEmail;
    double m_orderDiscount = 0;
    std::vector<ScannedLabel> m_scannedLabels;
};

} // namespace tillora
