#include "DropConfirmation.h"

#include "Baskets.h"

namespace tillora {
namespace {

QString itemsText(double units) {
    return QString::number(units, 'g', 10);
}

} // namespace

DropConfirmation::DropConfirmation(Baskets& baskets, QObject* parent)
    : QObject(parent)
    , m_baskets(baskets) {}

std::optional<DropConfirmation::Pending> DropConfirmation::pendingFor(Kind kind, int position) const {
    if (position < 0 || position >= m_baskets.cartCount())
        return std::nullopt;
    const bool active = position == m_baskets.activeCartIndex();
    const std::vector<CartLine>& lines =
        active ? m_baskets.lines() : m_baskets.carts()[static_cast<std::size_t>(position)].items;
    Pending pending{kind,
                    m_baskets.carts()[static_cast<std::size_t>(position)].id,
                    static_cast<int>(lines.size()),
                    0,
                    {}};
    for (const CartLine& line : lines)
        pending.units += lineUnits(line);
    const QString name = m_baskets.cartLabels().value(position);
    pending.question =
        (kind == Kind::Clear ? QStringLiteral("Clear %1? Its %2 item(s) on %3 line(s) are dropped.")
                             : QStringLiteral("Delete %1? Its %2 item(s) on %3 line(s) are dropped."))
            .arg(name, itemsText(pending.units))
            .arg(pending.lines);
    return pending;
}

std::optional<int> DropConfirmation::positionOf(const std::string& basketId) const {
    for (int position = 0; position < m_baskets.cartCount(); ++position)
        if (m_baskets.carts()[static_cast<std::size_t>(position)].id == basketId)
            return position;
    return std::nullopt;
}

void DropConfirmation::askClear() {
    m_baskets.sync_current_cart_state();
    const auto pending = pendingFor(Kind::Clear, m_baskets.activeCartIndex());
    if (pending && pending->lines > 0)
        setPending(pending);
    else
        drop(Kind::Clear, m_baskets.activeCartIndex());
}

void DropConfirmation::askDelete(int position) {
    m_baskets.sync_current_cart_state();
    const auto pending = pendingFor(Kind::Delete, position);
    if (pending && pending->lines > 0)
        setPending(pending);
    else
        drop(Kind::Delete, position);
}

void DropConfirmation::confirm() {
    if (!m_pending)
        return;
    m_baskets.sync_current_cart_state();
    const Pending asked = *m_pending;
    const auto position = positionOf(asked.basketId);
    // A basket gone meanwhile (sold, deleted) has nothing left to drop, and Clear empties the
    // active basket only: another one made active meanwhile is not the one asked about.
    if (!position || (asked.kind == Kind::Clear && *position != m_baskets.activeCartIndex())) {
        setPending(std::nullopt);
        return;
    }
    const auto now = pendingFor(asked.kind, *position);
    if (!now || now->lines != asked.lines || now->units != asked.units) {
        setPending(now && now->lines > 0 ? now : std::nullopt);
        return;
    }
    setPending(std::nullopt);
    drop(asked.kind, *position);
}

void DropConfirmation::cancel() {
    setPending(std::nullopt);
}

void DropConfirmation::drop(Kind kind, int position) {
    if (kind == Kind::Clear)
        m_baskets.clearCart();
    else
        m_baskets.delete_cart(position);
}

void DropConfirmation::setPending(std::optional<Pending> pending) {
    const QString before = question();
    m_pending = std::move(pending);
    if (question() != before)
        emit questionChanged();
}

} // namespace tillora
