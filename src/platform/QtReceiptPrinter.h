#pragma once

#include "ReceiptPrinter.h"

namespace tillora {

// Draws the receipt with Qt PrintSupport: into the PDF file `pdfPath` when one is given,
// else on the default printer, else through the system print dialog.
class QtReceiptPrinter final : public ReceiptPrinter {
public:
    explicit QtReceiptPrinter(QString pdfPath = {});
    [[nodiscard]] PrintOutcome print(const ReceiptDocument& receipt) override;

    static constexpr double RollWidthMm = 80;

private:
    QString m_pdfPath;
};

} // namespace tillora
