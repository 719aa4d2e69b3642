#include "CodeScanner.h"

#include "Feedback.h"
#include "ProductLookup.h"
#include "ScanField.h"
#include "platform/Clock.h"

#include <QPointer>

namespace tillora {

void CodeScanner::scanBarcode() {
    scanQR(m_parts.field.manualBarcode(), true);
}

void CodeScanner::scanQR(const QString& text, bool manual) {
    QString typed = text.isEmpty() ? m_parts.field.manualBarcode() : text;
    // A typed code is an identifier without its "#"; it is added before any trimming, and only
    // when the cashier did not type it already (the cards show codes with it: "#P1003").
    if (manual && !typed.startsWith(QLatin1Char('#')))
        typed.prepend(QLatin1Char('#'));
    match(extractCodeFromUrl(typed.toStdString()), !manual);
}

void CodeScanner::scanQR(const ScanCode& code) {
    match(code, true);
}

void CodeScanner::restartCameraLater(bool fromCamera) {
    if (!fromCamera)
        return;
    // The field is the camera scanner, which lives as long as this matcher does.
    m_parts.clock.startTimer(CameraRestartMs, [self = QPointer<CodeScanner>(this)] {
        if (self)
            self->m_parts.field.restartSelling();
    });
}

void CodeScanner::match(const std::optional<ScanCode>& code, bool fromCamera) {
    if (!code) {
        m_parts.feedback.notify(QStringLiteral("error"), QStringLiteral("Error"),
                                QStringLiteral("Invalid QR code identifier"));
        return;
    }
    std::optional<std::size_t> product;
    std::optional<ProductLookup::LabelMatch> label;
    if (code->labelUuid) {
        label = m_parts.lookup.findLabel(*code->labelUuid);
        if (label)
            product = label->product;
    }
    if (!product && code->productUuid)
        product = m_parts.lookup.findProduct(*code->productUuid);
    if (!product) {
        m_parts.feedback.notify(QStringLiteral("error"), QStringLiteral("Not Found"),
                                QStringLiteral("No product found (%1)")
                                    .arg(code->productUuid ? QString::fromStdString(*code->productUuid)
                                                           : QStringLiteral("null")));
        m_parts.feedback.tone(QStringLiteral("error"));
        restartCameraLater(fromCamera);
        return;
    }
    if (label) {
        const std::string& uuid = label->label.uuid;
        for (const ScannedLabel& scanned : m_parts.basket.scannedLabels())
            if (scanned.uuid == uuid) {
                m_parts.feedback.notify(QStringLiteral("warning"), QStringLiteral("Already Scanned"),
                                        QString::fromStdString(uuid));
                m_parts.feedback.tone(QStringLiteral("error"));
                restartCameraLater(fromCamera);
                return;
            }
    }
    // A label belongs to the unit it came with: a unit the basket refuses leaves no label behind.
    const bool added = m_parts.basket.addToCart(static_cast<int>(*product));
    if (added && label)
        m_parts.basket.addScannedLabel(ScannedLabel{label->label.id, label->label.uuid, label->label.status,
                                                    label->productId, m_parts.clock.nowMs()});
    restartCameraLater(fromCamera);
    m_parts.feedback.tone(QStringLiteral("scan"));
    m_parts.field.setManualBarcode({});
}

} // namespace tillora
