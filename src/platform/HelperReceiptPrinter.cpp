#include "HelperReceiptPrinter.h"

#include "ReceiptDocumentStream.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>

#include <utility>

namespace tillora {
namespace {

constexpr int StartWaitMs = 5000;

} // namespace

HelperReceiptPrinter::HelperReceiptPrinter(QString helper, QString pdfPath)
    : m_helper(std::move(helper))
    , m_pdfPath(std::move(pdfPath)) {}

QString HelperReceiptPrinter::findHelper(const QString& tillFolder) {
    QString beside = tillFolder + QStringLiteral("/tillora-print");
    const QString installed = tillFolder + QStringLiteral("/../libexec/tillora/tillora-print");
    if (!QFileInfo(beside).isExecutable() && QFileInfo(installed).isExecutable())
        return QFileInfo(installed).canonicalFilePath();
    return beside;
}

QCoro::Task<PrintOutcome> HelperReceiptPrinter::print(ReceiptDocument receipt) {
    // One print at a time, in the order asked: two helpers writing the same PDF would spoil it,
    // and a printer takes the slips in the order they were rung up.
    while (m_running)
        co_await qCoro(m_running.data(), &QProcess::finished);
    // The application owns it too: a till closed while a print dialog is open closes the dialog.
    const QPointer<QProcess> helper = new QProcess(QCoreApplication::instance());
    const auto release = qScopeGuard([this, &helper] {
        if (m_running == helper)
            m_running = nullptr;
        if (helper)
            helper->deleteLater();
    });
    QStringList arguments;
    if (!m_pdfPath.isEmpty())
        arguments << QStringLiteral("--pdf") << m_pdfPath;
    // Its warnings go where the till's go; its answer comes on its output.
    helper->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper->start(m_helper, arguments);
    // Starting is a fork and an exec, done or refused at once; only its end is awaited.
    if (!helper->waitForStarted(StartWaitMs))
        co_return {PrintOutcome::Kind::Failed,
                   QStringLiteral("The printing helper %1 could not be started: %2")
                       .arg(m_helper, helper->errorString())};
    m_running = helper;
    helper->write(receiptDocumentBytes(receipt));
    helper->closeWriteChannel();
    // No time limit: a print dialog stays open as long as the cashier needs.
    if (helper->state() != QProcess::NotRunning)
        co_await qCoro(helper.data(), &QProcess::finished);
    if (!helper)
        co_return {PrintOutcome::Kind::Failed,
                   QStringLiteral("The printing helper was closed with the till.")};
    if (helper->exitStatus() != QProcess::NormalExit)
        co_return {PrintOutcome::Kind::Failed,
                   QStringLiteral("The printing helper stopped before it finished.")};
    switch (helper->exitCode()) {
    case PrintedExit:
        co_return {PrintOutcome::Kind::Printed, {}};
    case CancelledExit:
        co_return {PrintOutcome::Kind::Cancelled, {}};
    default: {
        const QString reason = QString::fromUtf8(helper->readAllStandardOutput()).trimmed();
        co_return {PrintOutcome::Kind::Failed,
                   reason.isEmpty() ? QStringLiteral("The printing helper could not print the receipt.")
                                    : reason};
    }
    }
}

} // namespace tillora
