#pragma once

#include "ScaleLabels.h"
#include "ScanBasket.h"
#include "ScanCode.h"

#include <QObject>

#include <vector>

namespace tillora {

class ScanField;
class Clock;
class Feedback;
class ProductLookup;

// Turns a typed or camera code into units in the active basket, recording a scanned label once. A
// quantity typed before the code ("24*", "24×") sells that many in one line; one typed alone waits
// in the field for the next code, read or scanned.
class CodeScanner : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 CameraRestartMs = 1000;

    struct Parts {
        ProductLookup& lookup;
        ScanField& field;
        ScanBasket& basket;
        Feedback& feedback;
        Clock& clock;
    };

    explicit CodeScanner(Parts parts, QObject* parent = nullptr)
        : QObject(parent)
        , m_parts(parts) {}

    // How this shop's scales print their labels; none read as such until set.
    void setScaleLayouts(std::vector<ScaleLayout> layouts) { m_scaleLayouts = std::move(layouts); }

    Q_INVOKABLE void scanBarcode();
    // A text from the manual field (`manual` true) or the camera.
    void scanQR(const QString& text, bool manual);
    // A code the camera has already parsed.
    void scanQR(const ScanCode& code);

private:
    void match(const std::optional<ScanCode>& code, bool fromCamera, int units);
    void sellScaleLabel(const ScaleLabel& scale, bool fromCamera, int units);
    void refuse(const char* title, const QString& message, bool fromCamera);
    void refuseCheckDigit(const std::string& digits, bool fromCamera);
    void refuseSeveral(bool fromCamera);
    // After a code went to the basket (or was refused there, which told why).
    void sold(bool fromCamera);
    // The quantity waiting alone in the field ("24*"): 1 when there is none, 0 when it is no
    // quantity that can be sold.
    [[nodiscard]] int waitingQuantity() const;
    void refuseQuantity();
    void restartCameraLater(bool fromCamera);

    Parts m_parts;
    std::vector<ScaleLayout> m_scaleLayouts;
};

} // namespace tillora
