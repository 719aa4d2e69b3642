#pragma once

#include "backoffice/Json.h"

namespace tillora {

// The active basket as the code scanner sees it: the labels scanned into it, and adding one unit.
class ScanBasket {
public:
    virtual ~ScanBasket() = default;
    [[nodiscard]] virtual const Json& scannedLabels() const = 0;
    virtual void addScannedLabel(Json label) = 0;
    virtual void addToCart(int catalogueIndex) = 0;
};

} // namespace tillora
