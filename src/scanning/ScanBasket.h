#pragma once

#include "backoffice/ScannedLabel.h"

#include <vector>

namespace tillora {

// The active basket as the code scanner sees it: the labels scanned into it, and adding one unit
// (false when it was refused: no stock, no session, no such product).
class ScanBasket {
public:
    virtual ~ScanBasket() = default;
    [[nodiscard]] virtual const std::vector<ScannedLabel>& scannedLabels() const = 0;
    virtual void addScannedLabel(ScannedLabel label) = 0;
    virtual bool addToCart(int catalogueIndex) = 0;
};

} // namespace tillora
