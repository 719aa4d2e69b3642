#pragma once

#include "ReceiptPrinter.h"

namespace tillora {

// Draws the receipt with Qt PrintSupport: into the PDF file `pdfPath` when one is given,
// else on the default printer, else through the system print dialog.
class QtReceiptPrinter final : public ReceiptPrinter {
public:
    explicit QtReceiptPrinter(QString pdfPath = {});
    [[nodiscard]] QCoro::Task<PrintOutcome> print(ReceiptDocument receipt) override;
    // The same, done before it returns (it holds the interface thread while a dialog is open).
    [[nodiscard]] PrintOutcome printNow(const ReceiptDocument& receipt);

    static constexpr double RollWidthMm = 80;

private:
    QString m_pdfPath;
};

} // namespace tillora
