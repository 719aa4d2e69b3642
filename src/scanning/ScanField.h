#pragma once

#include <QString>

namespace tillora {

// The scanner as the code matcher sees it: the typed code field, and the camera's restart after a
// selling hit.
class ScanField {
public:
    virtual ~ScanField() = default;
    [[nodiscard]] virtual QString manualBarcode() const = 0;
    virtual void setManualBarcode(const QString& text) = 0;
    virtual void restartSelling() = 0;
};

} // namespace tillora
