/*
 * Turns typed text or a camera code into a sale, or tells the cashier why it cannot be one. Both
 * scanQR overloads settle the quantity first, then match looks for a product by label identifier,
 * by product identifier, and last by the digits as a scale label or a pack's barcode. The manual
 * field is shared state: it supplies typed text, can hold a quantity for the next camera code, and
 * is emptied by sold.
 */
#include "CodeScanner.h"

#include "Feedback.h"
#include "Gtin.h"
#include "ProductLookup.h"
#include "ScanField.h"
#include "TypedQuantity.h"
#include "platform/Clock.h"

#include <QPointer>

namespace tillora {
namespace {

// A typed code gets a '#' in scanQR, which the digit readers would reject. rfind with position 0
// tests only the first character, so "#96385074" becomes "96385074" and text without the mark is
// unchanged.
std::string withoutHash(const std::string& raw) {
    return raw.rfind('#', 0) == 0 ? raw.substr(1) : raw;
}

} // namespace

void CodeScanner::scanBarcode() {
    scanQR(m_parts.field.manualBarcode(), true);
}

void CodeScanner::scanQR(const QString& text, bool manual) {
    QString typed = text.isEmpty() ? m_parts.field.manualBarcode() : text;
    // A typed quantity is part of the text itself, so it is split off below; camera text takes the
    // one waiting in the field.
    int units = manual ? 1 : waitingQuantity();
    if (manual) {
        if (const auto quantity = splitTypedQuantity(typed.toStdString())) {
            // A lone "24*" ends here without a message, while an unsellable quantity has 0 units
            // and goes on to refuseQuantity.
            if (quantity->code.empty() && quantity->units > 0)
                return; // the code is still to come: the field keeps the quantity
            units = quantity->units;
            typed = QString::fromStdString(quantity->code);
        }
    }
    if (units == 0) {
        refuseQuantity();
        return;
    }
    // A typed code is an identifier without its "#"; it is added before any trimming, and only
    // when the cashier did not type it already (the cards show codes with it: "#P1003").
    if (manual && !typed.startsWith(QLatin1Char('#')))
        typed.prepend(QLatin1Char('#'));
    match(extractCodeFromUrl(typed.toStdString()), !manual, units);
}

void CodeScanner::scanQR(const ScanCode& code) {
    const int units = waitingQuantity();
    if (units == 0) {
        refuseQuantity();
        return;
    }
    match(code, true, units);
}

int CodeScanner::waitingQuantity() const {
    // Text that includes a code is not a waiting quantity, so a code left in the field keeps a
    // camera scan at one unit.
    const auto quantity = splitTypedQuantity(m_parts.field.manualBarcode().toStdString());
    if (!quantity || !quantity->code.empty())
        return 1;
    return quantity->units;
}

void CodeScanner::refuseQuantity() {
    m_parts.feedback.notify(
        QStringLiteral("error"), QStringLiteral("Quantity"),
        QStringLiteral("Type a quantity from 1 to %1, then * and the code.").arg(TypedQuantity::Most));
    m_parts.feedback.tone(QStringLiteral("error"));
}

void CodeScanner::restartCameraLater(bool fromCamera) {
    if (!fromCamera)
        return;
    // The field is the camera scanner, which lives as long as this matcher does.
    m_parts.clock.startTimer(CameraRestartMs, [self = QPointer<CodeScanner>(this)] {
        // QPointer turns null when the scanner is destroyed, so a timer that fires after that does
        // nothing.
        if (self)
            self->m_parts.field.restartSelling();
    });
}

// The field is not cleared, so a quantity waiting there still applies to the next camera scan.
void CodeScanner::refuse(const char* title, const QString& message, bool fromCamera) {
    m_parts.feedback.notify(QStringLiteral("error"), QString::fromLatin1(title), message);
    m_parts.feedback.tone(QStringLiteral("error"));
    restartCameraLater(fromCamera);
}

// Clearing the field also drops a waiting quantity, so it cannot multiply the next code.
void CodeScanner::sold(bool fromCamera) {
    restartCameraLater(fromCamera);
    m_parts.feedback.tone(QStringLiteral("scan"));
    m_parts.field.setManualBarcode({});
}

void CodeScanner::match(const std::optional<ScanCode>& code, bool fromCamera, int units) {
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
    // A label that is not found falls back to the product identifier in the same code; label then
    // stays empty, so no label is recorded.
    if (!product && code->productUuid)
        product = m_parts.lookup.findProduct(*code->productUuid);
    // A scale's label or a pack's printed barcode, where no identifier matched.
    if (!product && !code->labelUuid) {
        const std::string digits = withoutHash(code->raw);
        // The scale reading comes first because a right scale label also passes readRetailCode's
        // 13-digit check. A scale label with a wrong check digit goes to sellScaleLabel too, which
        // refuses it.
        if (const ScaleLabel scale = readScaleLabel(m_scaleLayouts, digits);
            scale.status != ScaleLabel::Status::NotScale) {
            sellScaleLabel(scale, fromCamera, units);
            return;
        }
        const RetailCode retail = readRetailCode(digits);
        if (retail.status == RetailCode::Status::WrongCheckDigit) {
            refuseCheckDigit(digits, fromCamera);
            return;
        }
        for (const std::uint64_t gtin : retail.gtins)
            if ((product = m_parts.lookup.findRetailCode(gtin)))
                break;
    }
    if (!product) {
        refuse(
            "Not Found",
            QStringLiteral("No product found (%1)")
                .arg(code->productUuid ? QString::fromStdString(*code->productUuid) : QStringLiteral("null")),
            fromCamera);
        return;
    }
    if (label && units > 1) {
        refuseSeveral(fromCamera);
        return;
    }
    // The label must be looked for before addUnits, or a second scan of it would sell another
    // unit. A repeat restarts the camera itself, since neither refuse nor sold runs.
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
    const bool added = m_parts.basket.addUnits(static_cast<int>(*product), units);
    if (added && label)
        m_parts.basket.addScannedLabel(ScannedLabel{label->label.id, label->label.uuid, label->label.status,
                                                    label->productId, m_parts.clock.nowMs()});
    sold(fromCamera);
}

void CodeScanner::refuseCheckDigit(const std::string& digits, bool fromCamera) {
    refuse("Check Digit Wrong",
           QStringLiteral("Check digit wrong: scan again (%1)").arg(QString::fromStdString(digits)),
           fromCamera);
}

void CodeScanner::refuseSeveral(bool fromCamera) {
    refuse("One At A Time", QStringLiteral("A labelled unit is scanned on its own: scan each label."),
           fromCamera);
}

void CodeScanner::sellScaleLabel(const ScaleLabel& scale, bool fromCamera, int units) {
    if (scale.status != ScaleLabel::Status::Valid) {
        refuseCheckDigit(scale.digits, fromCamera);
        return;
    }
    if (units > 1) {
        refuseSeveral(fromCamera);
        return;
    }
    const auto product = m_parts.lookup.findScaleItem(scale.itemCode);
    if (!product) {
        refuse("Not Found",
               QStringLiteral("No product has the scale item code %1 (%2)")
                   .arg(scale.itemCode)
                   .arg(QString::fromStdString(scale.digits)),
               fromCamera);
        return;
    }
    // Just one of the two optionals is filled: 1.25 goes in as weightKg or as labelPrice,
    // depending on what the layout says the value is.
    ScaleSale sale{scale.digits, std::nullopt, std::nullopt};
    if (scale.carries == ScaleLayout::Carries::Weight)
        sale.weightKg = scale.value;
    else
        sale.labelPrice = scale.value;
    (void)m_parts.basket.addScaleSale(static_cast<int>(*product), std::move(sale));
    sold(fromCamera);
}

} // namespace tillora
