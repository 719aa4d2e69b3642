#include "Baskets.h"

#include "SaleableProduct.h"

#include "Catalog.h"
#include "backoffice/TextFormats.h"
#include "platform/PropertyAssign.h"
#include "scanning/Feedback.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tillora {

Baskets::Baskets(Parts parts, QObject* parent)
    : QObject(parent)
    , m_catalog(parts.catalog)
    , m_feedback(parts.feedback)
    , m_session(parts.session)
    , m_clock(parts.clock)
    , m_random(parts.random)
    , m_storage(parts.storage)
    , m_taxRate(parts.taxRate)
    , m_currency(std::move(parts.currency))
    , m_lines(this) {
    // Totals are computed on demand from the lines, so each kind of model change is passed on as
    // linesChanged to make bound views read them again.
    connect(&m_lines, &QAbstractItemModel::dataChanged, this, &Baskets::linesChanged);
    connect(&m_lines, &QAbstractItemModel::rowsInserted, this, &Baskets::linesChanged);
    connect(&m_lines, &QAbstractItemModel::rowsRemoved, this, &Baskets::linesChanged);
    connect(&m_lines, &QAbstractItemModel::modelReset, this, &Baskets::linesChanged);
}

void Baskets::notify(const char* kind, const char* title, const QString& message) {
    m_feedback.notify(QString::fromLatin1(kind), QString::fromUtf8(title), message);
}

void Baskets::tone(const char* kind) {
    m_feedback.tone(QString::fromLatin1(kind));
}

// A negative index turns into a huge unsigned number in the cast and so also falls back to 0. With
// no baskets the result is still 0, which callers must not use as an index.
std::size_t Baskets::activePosition() const {
    const auto index = static_cast<std::size_t>(m_activeCartIndex);
    return index < m_carts.size() ? index : 0;
}

const Cart& Baskets::activeCart() const {
    return m_carts[activePosition()];
}

QStringList Baskets::cartLabels() const {
    QStringList labels;
    for (std::size_t i = 0; i < m_carts.size(); ++i) {
        const QString name = QString::fromStdString(m_carts[i].customerName);
        labels.append(
            QStringLiteral("%1 %2").arg(name.isEmpty() ? QStringLiteral("Basket") : name).arg(i + 1));
    }
    return labels;
}

// Adds up line quantities, not lineUnits, which is what the stock bookkeeping uses.
int Baskets::itemCount() const {
    int count = 0;
    for (const CartLine& line : lines())
        count += line.quantity;
    return count;
}

QString Baskets::subtotalText() const {
    return moneyText(m_currency, subtotal());
}

QString Baskets::discountTotalText() const {
    return moneyText(m_currency, discountTotal());
}

QString Baskets::taxTotalText() const {
    return moneyText(m_currency, taxTotal());
}

QString Baskets::totalText() const {
    return moneyText(m_currency, total());
}

QString Baskets::discountLabel() const {
    return QStringLiteral("Discount (%1%)").arg(numberText(m_orderDiscount));
}

QString Baskets::activeCartLabel() const {
    if (m_carts.empty())
        return QStringLiteral("Walk-in Customer");
    // The name comes from the stored basket, so one just typed shows up here after the next sync.
    const QString name = QString::fromStdString(activeCart().customerName);
    return name.isEmpty() ? QStringLiteral("Customer %1").arg(m_activeCartIndex + 1) : name;
}

// This and the setters below change the working copy alone; the stored basket gets the value at
// the next sync.
void Baskets::setCustomerName(const QString& value) {
    assignProperty(this, m_customerName, value, &Baskets::customerChanged);
}

void Baskets::setCustomerPhone(const QString& value) {
    assignProperty(this, m_customerPhone, value, &Baskets::customerChanged);
}

void Baskets::setCustomerEmail(const QString& value) {
    assignProperty(this, m_customerEmail, value, &Baskets::customerChanged);
}

void Baskets::setOrderDiscount(double percent) {
    assignProperty(this, m_orderDiscount, percent, &Baskets::linesChanged);
}

// Replaces all baskets without giving any units back to the catalogue, so it suits a start where
// nothing is reserved yet.
void Baskets::startWith(Cart first) {
    m_carts.clear();
    m_carts.push_back(std::move(first));
    m_activeCartIndex = 0;
    loadWorkingCopy();
    emit cartsChanged();
}

void Baskets::startWith(std::vector<Cart> carts, std::size_t active) {
    if (carts.empty())
        return;
    m_carts = std::move(carts);
    m_activeCartIndex = static_cast<int>(std::min(active, m_carts.size() - 1));
    loadWorkingCopy();
    emit cartsChanged();
}

std::vector<Cart> Baskets::openCarts() const {
    std::vector<Cart> carts = m_carts;
    if (!carts.empty())
        writeWorkingCopyInto(carts[activePosition()]);
    return carts;
}

void Baskets::writeWorkingCopyInto(Cart& active) const {
    active.items = m_lines.lines();
    active.customerName = m_customerName.toStdString();
    active.customerPhone = m_customerPhone.toStdString();
    active.customerEmail = m_customerEmail.toStdString();
    active.discount = m_orderDiscount;
    active.scannedLabels = m_scannedLabels;
}

void Baskets::sync_current_cart_state() {
    if (m_carts.empty())
        return;
    writeWorkingCopyInto(m_carts[activePosition()]);
    emit cartsChanged();
}

// The reverse of sync_current_cart_state: overwrites the working copy, dropping edits not synced
// before. It indexes with m_activeCartIndex directly, without the fallback of activePosition, so
// callers must set a valid index first.
void Baskets::loadWorkingCopy() {
    const Cart& active = m_carts[static_cast<std::size_t>(m_activeCartIndex)];
    m_lines.replaceAll(active.items);
    m_customerName = QString::fromStdString(active.customerName);
    m_customerPhone = QString::fromStdString(active.customerPhone);
    m_customerEmail = QString::fromStdString(active.customerEmail);
    m_orderDiscount = active.discount;
    m_scannedLabels = active.scannedLabels;
    emit customerChanged();
    emit linesChanged();
}

void Baskets::create_cart() {
    // Must come before the index moves; otherwise the working copy would be written into the new
    // basket or lost.
    sync_current_cart_state();
    m_carts.push_back(newCart(m_clock, m_random));
    m_activeCartIndex = static_cast<int>(m_carts.size()) - 1;
    loadWorkingCopy();
    emit cartsChanged();
    notify("info", "New Cart", QStringLiteral("Started a new customer basket."));
}

void Baskets::switch_cart(int position) {
    if (position == m_activeCartIndex || position < 0 || static_cast<std::size_t>(position) >= m_carts.size())
        return;
    sync_current_cart_state();
    m_activeCartIndex = position;
    loadWorkingCopy();
    emit cartsChanged();
}

void Baskets::delete_cart(int position) {
    // Keeping one basket means m_carts does not become empty here, which activeCart and
    // loadWorkingCopy depend on.
    if (m_carts.size() <= 1) {
        notify("warning", "Cannot Delete", QStringLiteral("You must keep at least one cart."));
        return;
    }
    if (position < 0 || static_cast<std::size_t>(position) >= m_carts.size())
        return;
    const QString customer = QString::fromStdString(m_carts[static_cast<std::size_t>(position)].customerName);
    const QString name = customer.isEmpty() ? QStringLiteral("Basket %1").arg(position + 1) : customer;
    // Its units are on the shelf again.
    giveBack(static_cast<std::size_t>(position) == activePosition()
                 ? m_lines.lines()
                 : m_carts[static_cast<std::size_t>(position)].items);
    m_carts.erase(m_carts.begin() + position);
    // When the last basket was active and is deleted, the index moves to the new last one: of
    // three baskets, index 2 becomes 1.
    if (static_cast<std::size_t>(m_activeCartIndex) >= m_carts.size())
        m_activeCartIndex = static_cast<int>(m_carts.size()) - 1;
    loadWorkingCopy();
    emit cartsChanged();
    notify("success", "Cart Deleted", name + QStringLiteral(" has been removed."));
}

// Checks shared by both ways of adding. A closed session, a bad index or units that are not
// positive (NaN included) are refused silently; the later refusals tell the cashier why. Nothing
// is reserved here: the returned copy carries the stock before the sale, and the caller subtracts
// from it.
std::optional<Product> Baskets::sellable(int catalogueIndex, double units) {
    if (!sessionOpen() || !(units > 0))
        return std::nullopt;
    const auto& products = m_catalog.products();
    if (catalogueIndex < 0 || static_cast<std::size_t>(catalogueIndex) >= products.size())
        return std::nullopt;
    if (!m_session.hasAbility("pos:transactions")) {
        notify("error", "Permission Denied", QStringLiteral("Your account lacks transaction abilities."));
        return std::nullopt;
    }
    Product product = products[static_cast<std::size_t>(catalogueIndex)];
    if (const auto reason = unsellableReason(product.salePrice, product.availableStock)) {
        notify("error", "Not For Sale",
               QString::fromStdString(product.name) + QStringLiteral(" cannot be sold: ") + *reason +
                   QStringLiteral(". Ask the back office to correct it."));
        tone("error");
        return std::nullopt;
    }
    if (product.availableStock <= 0) {
        notify(
            "error", "Out of Stock",
            QString::fromStdString(product.name) +
                QStringLiteral(" is currently out of stock or already reserved by a queued offline sale."));
        tone("error");
        return std::nullopt;
    }
    // Many units at once are sold whole or not at all.
    if (product.availableStock < units) {
        notify("error", "Stock Limit",
               QStringLiteral("Only %1 of %2 available: %3 cannot be sold.")
                   .arg(numberText(product.availableStock), QString::fromStdString(product.name),
                        numberText(units)));
        tone("error");
        return std::nullopt;
    }
    return product;
}

bool Baskets::addUnits(int catalogueIndex, int units) {
    const auto product = sellable(catalogueIndex, units);
    if (!product)
        return false;
    const auto index = static_cast<std::size_t>(catalogueIndex);
    const auto& lines = m_lines.lines();
    std::optional<std::size_t> existing;
    // Only an ordinary line of the same product is extended. A scale line keeps what its label
    // says, and a product without an id gets a new line each time.
    for (std::size_t i = 0; i < lines.size() && product->id; ++i)
        if (lines[i].product.id == product->id && !lines[i].scale) {
            existing = i;
            break;
        }
    if (existing) {
        // The merged line keeps its own discount, which may have been edited, rather than taking
        // the product's again.
        m_lines.setQuantity(*existing, lines[*existing].quantity + units);
    } else {
        CartLine line;
        line.product = *product;
        line.quantity = units;
        line.discount = product->discount;
        m_lines.append(std::move(line));
    }
    // With 5 available and 2 units added, the catalogue now shows 3. sellable has made sure that
    // this does not fall below zero.
    m_catalog.setAvailableStock(index, product->availableStock - units);
    sync_current_cart_state();
    tone("add");
    return true;
}

// Each label gets a line of its own, even for a product already in the basket, so that settleSale
// can match lines to labels. A label price that is negative, infinite or NaN is refused before
// anything changes.
bool Baskets::addScaleSale(int catalogueIndex, ScaleSale sale) {
    if (sale.labelPrice && !(std::isfinite(*sale.labelPrice) && *sale.labelPrice >= 0))
        return false;
    CartLine line;
    // The sale goes into the line first because lineUnits works out from it how much stock the
    // label takes, and sellable needs that amount.
    line.scale = std::move(sale);
    const double units = lineUnits(line);
    const auto product = sellable(catalogueIndex, units);
    if (!product)
        return false;
    line.product = *product;
    line.discount = product->discount;
    m_lines.append(std::move(line));
    m_catalog.setAvailableStock(static_cast<std::size_t>(catalogueIndex), product->availableStock - units);
    sync_current_cart_state();
    tone("add");
    return true;
}

bool Baskets::sessionOpen() const {
    return m_session.sessionIsOpen();
}

std::optional<std::size_t> Baskets::catalogueIndexOf(const CartLine& line) const {
    return line.product.id ? m_catalog.findById(*line.product.id) : std::nullopt;
}

// Negative units reserve instead of giving back; updateQuantity relies on this when a line grows.
void Baskets::give(std::size_t catalogueIndex, double units) {
    m_catalog.setAvailableStock(catalogueIndex, m_catalog.products().availableStock(catalogueIndex) + units);
}

// Lines whose product is no longer found in the catalogue are skipped, as there is no count to
// raise.
void Baskets::giveBack(const std::vector<CartLine>& lines) {
    for (const CartLine& line : lines)
        if (const auto index = catalogueIndexOf(line))
            give(*index, lineUnits(line));
}

// The active basket is counted from the working copy and its stored version is skipped, so its
// units count once and as they stand now. Two units in another basket and three in the active one
// make five for that product.
std::map<double, double> Baskets::heldUnits() const {
    std::map<double, double> held;
    const auto count = [&held](const std::vector<CartLine>& lines) {
        for (const CartLine& line : lines)
            if (line.product.id)
                held[*line.product.id] += lineUnits(line);
    };
    for (std::size_t i = 0; i < m_carts.size(); ++i)
        if (i != activePosition())
            count(m_carts[i].items);
    count(m_lines.lines());
    return held;
}

void Baskets::removeFromCart(int line) {
    if (!sessionOpen())
        return;
    if (line < 0 || static_cast<std::size_t>(line) >= lines().size())
        return;
    const auto row = static_cast<std::size_t>(line);
    // Units are given back while the line still exists, and the product id is copied below because
    // the line is gone after remove.
    if (const auto index = catalogueIndexOf(lines()[row]))
        give(*index, lineUnits(lines()[row]));
    const std::optional<double> productId = lines()[row].product.id;
    m_lines.remove(row);
    keepLabelsOf(productId, 0);
    sync_current_cart_state();
    tone("click");
}

bool Baskets::updateQuantity(int line, int step) {
    if (!sessionOpen())
        return false;
    if (line < 0 || static_cast<std::size_t>(line) >= lines().size() || step == 0)
        return false;
    const auto row = static_cast<std::size_t>(line);
    const int quantity = lines()[row].quantity + step;
    // Comes before the scale check, so a scale line can still be taken out by stepping it down to
    // zero, though its quantity cannot be changed otherwise.
    if (quantity <= 0) {
        removeFromCart(line);
        return true;
    }
    if (lines()[row].scale) {
        notify("warning", "Scale Label",
               QStringLiteral("A scale label sells what it says: scan each label."));
        tone("error");
        return false;
    }
    const auto index = catalogueIndexOf(lines()[row]);
    if (!index)
        return false;
    // Only an increase needs stock. The available count already lacks the units in this line, so
    // it is compared with the step and not with the new quantity: 4 in the line, 2 available, step
    // 3 is refused.
    if (step > 0 && m_catalog.products().availableStock(*index) < step) {
        notify("warning", "Stock Limit", QStringLiteral("Cannot exceed available stock limit."));
        tone("error");
        return false;
    }
    // A step of +2 lowers the available stock by 2, and a step of -1 raises it by 1.
    give(*index, -step);
    m_lines.setQuantity(row, quantity);
    keepLabelsOf(lines()[row].product.id, quantity);
    sync_current_cart_state();
    tone("click");
    return true;
}

void Baskets::setLineDiscount(int line, const QString& text) {
    if (!sessionOpen())
        return;
    if (line < 0 || static_cast<std::size_t>(line) >= lines().size())
        return;
    // Kept as typed when empty; otherwise the amount it reads as.
    m_lines.setDiscount(static_cast<std::size_t>(line),
                        text.trimmed().isEmpty() ? std::nullopt : std::optional(readTypedNumber(text)));
    sync_current_cart_state();
}

// Empties the working copy without checking the session. The units are given back first, while the
// lines are still there, and the final sync stores the emptied state in the active basket.
void Baskets::resetCurrentCart() {
    giveBack(m_lines.lines());
    m_lines.replaceAll({});
    m_customerName.clear();
    m_customerPhone.clear();
    m_customerEmail.clear();
    m_orderDiscount = 0;
    m_scannedLabels.clear();
    emit customerChanged();
    emit linesChanged();
    emit workingCopyReset();
    sync_current_cart_state();
}

void Baskets::clearCart() {
    if (!sessionOpen())
        return;
    // An already empty basket is left alone, without a message or a tone.
    if (lines().empty() && m_customerName.isEmpty() && m_customerPhone.isEmpty() &&
        m_customerEmail.isEmpty() && m_orderDiscount == 0)
        return;
    resetCurrentCart();
    notify("info", "Cart Cleared", QStringLiteral("Shopping cart has been reset."));
    tone("click");
}

void Baskets::addScannedLabel(ScannedLabel label) {
    m_scannedLabels.push_back(std::move(label));
    sync_current_cart_state();
}

// Changes the working copy only; both callers sync afterwards. For labels of products A, B, A, A
// and one unit of A left, the walk from the back erases the last two A labels and keeps A, B.
void Baskets::keepLabelsOf(const std::optional<double>& productId, int units) {
    if (!productId)
        return;
    int kept = 0;
    for (const ScannedLabel& label : m_scannedLabels)
        kept += label.productId == productId ? 1 : 0;
    for (auto it = m_scannedLabels.end(); kept > units && it != m_scannedLabels.begin();) {
        --it;
        if (it->productId == productId) {
            it = m_scannedLabels.erase(it);
            --kept;
        }
    }
}

std::optional<std::size_t> Baskets::positionOf(const std::string& basketId) const {
    for (std::size_t i = 0; i < m_carts.size(); ++i)
        if (m_carts[i].id == basketId)
            return i;
    return std::nullopt;
}

// The basket is looked up by id because its position may have changed, or it may have been
// deleted, since the sale was frozen.
void Baskets::settleSale(const SoldBasket& sold) {
    const auto position = positionOf(sold.basketId);
    if (!position)
        return;
    // Syncing first brings lines and details changed since the sale into the stored basket;
    // without it, loadWorkingCopy below would discard them.
    const bool active = *position == activePosition();
    if (active)
        sync_current_cart_state();
    Cart& cart = m_carts[*position];
    // Units still to be removed, per product. Ordinary lines are reduced in turn: with 3 sold and
    // two lines of 2, the first goes and the second keeps 1.
    std::map<double, int> left;
    std::vector<ScaleSale> soldScales;
    for (const CartLine& line : sold.lines)
        if (line.scale)
            soldScales.push_back(*line.scale);
        else if (line.product.id)
            left[*line.product.id] += line.quantity;
    std::vector<CartLine> unsold;
    for (CartLine line : cart.items) {
        if (!line.product.id)
            continue;
        // A scale label's line goes with the sale that carried the same label, once.
        if (line.scale) {
            // Erasing the match makes each sold label count once, so of two equal labels in the
            // basket with one sold, the second stays.
            const auto same = std::find(soldScales.begin(), soldScales.end(), *line.scale);
            if (same != soldScales.end())
                soldScales.erase(same);
            else
                unsold.push_back(std::move(line));
            continue;
        }
        // A product that was not in the sale gets a fresh entry of 0 here, so nothing is taken and
        // its line stays whole.
        int& owed = left[*line.product.id];
        const int taken = std::min(owed, line.quantity);
        owed -= taken;
        line.quantity -= taken;
        if (line.quantity > 0)
            unsold.push_back(std::move(line));
    }
    cart.items = std::move(unsold);
    std::erase_if(cart.scannedLabels, [&](const ScannedLabel& label) {
        return std::any_of(sold.labels.begin(), sold.labels.end(),
                           [&](const ScannedLabel& gone) { return gone.uuid == label.uuid; });
    });
    // A field is cleared only while it still holds the text frozen with the sale; anything typed
    // since differs and is kept for the next customer. The order discount is reset in either case.
    const auto clearIfSold = [](std::string& field, const QString& frozen) {
        if (field == frozen.toStdString())
            field.clear();
    };
    clearIfSold(cart.customerName, sold.customerName);
    clearIfSold(cart.customerPhone, sold.customerPhone);
    clearIfSold(cart.customerEmail, sold.customerEmail);
    cart.discount = 0;
    cart.id = newCartId(m_clock, m_random);
    // Only the active basket has a working copy to refresh; for another one the stored basket is
    // all there is.
    if (active) {
        loadWorkingCopy();
        emit workingCopyReset();
    }
    emit cartsChanged();
    // The sold units are no longer held here, and the stored counts already lack them: what the
    // grid shows is taken from the store again, whatever the cashier did to the lines meanwhile.
    m_catalog.takeStoredCounts();
}

} // namespace tillora
