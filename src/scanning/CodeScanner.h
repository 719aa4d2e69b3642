#pragma once

#include "ScanBasket.h"
#include "ScanCode.h"

#include <QObject>

namespace tillora {

class ScanField;
class Clock;
class Feedback;
class ProductLookup;

// Turns a typed or camera code into one unit in the active basket, recording a scanned label once.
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

    Q_INVOKABLE void scanBarcode();
    // A text from the manual field (`manual` true) or the camera.
    void scanQR(const QString& text, bool manual);
    // A code the camera has already parsed.
    void scanQR(const ScanCode& code);

private:
    void match(const std::optional<ScanCode>& code, bool fromCamera);
    void restartCameraLater(bool fromCamera);

    Parts m_parts;
};

} // namespace tillora
