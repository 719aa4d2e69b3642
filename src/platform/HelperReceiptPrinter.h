#pragma once

#include "ReceiptPrinter.h"

#include <QPointer>
#include <QProcess>
#include <QString>

namespace tillora {

// Prints through the printing helper, a program of its own that draws the receipt with Qt Print
// Support (into `pdfPath` when one is given, else on the default printer, else through the
// system print dialog). The dialog needs a widgets application, and Print Support pulls Qt
// Widgets in with it: the till itself loads neither, for a shop that may never print that way.
class HelperReceiptPrinter final : public ReceiptPrinter {
public:
    HelperReceiptPrinter(QString helper, QString pdfPath);
    [[nodiscard]] QCoro::Task<PrintOutcome> print(ReceiptDocument receipt) override;

    // The helper beside the till (a build folder), else where the package installs it.
    [[nodiscard]] static QString findHelper(const QString& tillFolder);

    // How the helper ends: its exit code for each outcome; a failure's reason on its output.
    static constexpr int PrintedExit = 0;
    static constexpr int FailedExit = 1;
    static constexpr int CancelledExit = 2;

private:
    QString m_helper;
    QString m_pdfPath;
    QPointer<QProcess> m_running; // the helper printing now, if any
};

} // namespace tillora
