#pragma once

#include "backoffice/ScannedLabel.h"
#include "selling/Cart.h"

#include <vector>

namespace tillora {

// The active basket as the code scanner sees it: the labels scanned into it, and adding units of a
// product in one line (false when it was refused, wholly: short of stock, no session, no such
// product).
class ScanBasket {
public:
    virtual ~ScanBasket() = default;
    [[nodiscard]] virtual const std::vector<ScannedLabel>& scannedLabels() const = 0;
    virtual void addScannedLabel(ScannedLabel label) = 0;
    virtual bool addUnits(int catalogueIndex, int units) = 0;
    // One line for one scale label, refused as addUnits is.
    virtual bool addScaleSale(int catalogueIndex, ScaleSale sale) = 0;
};

} // namespace tillora
