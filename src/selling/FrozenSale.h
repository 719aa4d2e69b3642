#pragma once

#include "Receipt.h"
#include "SoldBasket.h"
#include "Totals.h"
#include "backoffice/Sale.h"

#include <QString>

namespace tillora {

// Everything one sale is, taken when the cashier confirms it. What is posted, queued, counted in
// the shift, printed and given to the drawer afterwards comes from here, whatever the screen
// shows by then.
struct FrozenSale {
    SoldBasket basket;
    Sale sale;
    Totals totals;
    QString method;
    Receipt receipt;
    qint64 confirmedAtMs = 0;

    [[nodiscard]] bool paidInCash() const { return method == QLatin1String("cash"); }
    [[nodiscard]] int units() const {
        int units = 0;
        for (const CartLine& line : basket.lines)
            units += line.quantity;
        return units;
    }
};

} // namespace tillora
