// The printing helper: reads one receipt on its standard input and prints it with Qt Print
// Support, the system print dialog included, so that the till never loads Qt Widgets.
//   tillora-print [--pdf PATH]
#include "CompiledFonts.h"
#include "platform/HelperReceiptPrinter.h"
#include "platform/QtReceiptPrinter.h"
#include "platform/ReceiptDocumentStream.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <cstring>

namespace {

int fail(const QString& reason) {
    std::fputs(reason.toUtf8().constData(), stdout);
    return tillora::HelperReceiptPrinter::FailedExit;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QString pdfPath;
    if (argc == 3 && std::strcmp(argv[1], "--pdf") == 0)
        pdfPath = QString::fromLocal8Bit(argv[2]);
    else if (argc != 1)
        return fail(QStringLiteral("The printing helper was started with arguments it does not know."));
    tillora::loadCompiledFonts();
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return fail(QStringLiteral("The printing helper could not read the receipt."));
    const auto receipt = tillora::receiptDocumentFromBytes(input.readAll());
    if (!receipt)
        return fail(QStringLiteral("The receipt sent for printing could not be read."));
    const tillora::PrintOutcome outcome = tillora::QtReceiptPrinter(pdfPath).printNow(*receipt);
    switch (outcome.kind) {
    case tillora::PrintOutcome::Kind::Printed:
        return tillora::HelperReceiptPrinter::PrintedExit;
    case tillora::PrintOutcome::Kind::Cancelled:
        return tillora::HelperReceiptPrinter::CancelledExit;
    case tillora::PrintOutcome::Kind::Failed:
        break;
    }
    return fail(outcome.error);
}
