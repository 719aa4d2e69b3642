/*
 * Turns a receipt or a drawer pulse into bytes and delivers them to a network address or a device
 * path. print and openDrawer hand their bytes to deliverOffThread, which runs deliver on a pool
 * thread, where blocking calls do no harm, and awaits the outcome. deliver picks the route by the
 * setting's kind. Failures come back as a PrintOutcome with a message for the user; Printed means
 * that the bytes were handed over, not that paper came out.
 */
#include "EscPosPrinter.h"

#include "EscPos.h"
#include "EscPosReceipt.h"

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QtConcurrent>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tillora {
namespace {

PrintOutcome failed(const QString& why) {
    return {PrintOutcome::Kind::Failed, why};
}

PrintOutcome printed() {
    return {PrintOutcome::Kind::Printed, {}};
}

// Never negative, because a negative time-out means no limit to the Qt waits and to poll: with a
// limit of 10000 ms, 10400 ms elapsed gives 0, not -400.
int remainingMs(const QElapsedTimer& since, std::chrono::milliseconds limit) {
    return static_cast<int>(std::max<qint64>(0, limit.count() - since.elapsed()));
}

PrintOutcome deliverOverTcp(const PrinterSetting& setting, const EscPosPrinter::Limits& limits,
                            const QByteArray& bytes, bool checkPaper) {
    QTcpSocket socket;
    socket.connectToHost(setting.host, setting.port);
    if (!socket.waitForConnected(static_cast<int>(limits.connect.count())))
        return failed(QStringLiteral("The receipt printer at %1 could not be reached (%2). Check that it is "
                                     "switched on and connected.")
                          .arg(setting.where(), socket.errorString()));
    // The clock starts once connected, so connecting has its own limit and takes nothing from the
    // job's.
    QElapsedTimer job;
    job.start();
    if (checkPaper) {
        socket.write(escpos::paperStatusQuery());
        // Only a paper-out answer stops the job. When the query cannot be written or no answer
        // comes, the receipt is sent all the same, and the time spent waiting still counts against
        // the job limit.
        if (socket.waitForBytesWritten(remainingMs(job, limits.job)) &&
            socket.waitForReadyRead(static_cast<int>(limits.paperAnswer.count()))) {
            char status = 0;
            if (socket.getChar(&status) && escpos::reportsPaperOut(static_cast<unsigned char>(status)))
                return failed(QStringLiteral("The receipt printer at %1 is out of paper. Load a new roll and "
                                             "print again.")
                                  .arg(setting.where()));
        }
    }
    socket.write(bytes);
    // One wait may cover only part of the bytes, so it is repeated with whatever time is left. The
    // waits also drive the socket, as no event loop serves it meanwhile.
    while (socket.bytesToWrite() > 0) {
        const int left = remainingMs(job, limits.job);
        if (left == 0 || !socket.waitForBytesWritten(left))
            return failed(QStringLiteral("The receipt printer at %1 did not take the whole receipt in time.")
                              .arg(setting.where()));
    }
    socket.disconnectFromHost();
    // The socket may already be closed by now, and then there is nothing to wait for. A slow close
    // does not change the outcome.
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(remainingMs(job, limits.job));
    return printed();
}

PrintOutcome deliverToFile(const PrinterSetting& setting, const EscPosPrinter::Limits& limits,
                           const QByteArray& bytes) {
    // Without blocking: a device or pipe that nobody reads must not hold the worker past the limit.
    const int fd =
        ::open(setting.path.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Kept at once, since building the message may change errno.
        const int error = errno;
        return failed(QStringLiteral("The receipt printer at %1 could not be opened (%2). Check that it is "
                                     "switched on and connected.")
                          .arg(setting.where(), QString::fromLocal8Bit(std::strerror(error))));
    }
    QElapsedTimer job;
    job.start();
    qsizetype sent = 0;
    PrintOutcome outcome = printed();
    while (sent < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent));
        if (wrote > 0) {
            sent += wrote;
            continue;
        }
        // EAGAIN means that the device is full for now and EINTR that a signal came in; both go on
        // to the poll below instead of ending the job.
        if (wrote < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            outcome = failed(QStringLiteral("The receipt printer at %1 stopped taking the receipt (%2).")
                                 .arg(setting.where(), QString::fromLocal8Bit(std::strerror(errno))));
            break;
        }
        pollfd ready{fd, POLLOUT, 0};
        const int left = remainingMs(job, limits.job);
        if (left == 0 || ::poll(&ready, 1, left) <= 0) {
            outcome =
                failed(QStringLiteral("The receipt printer at %1 did not take the whole receipt in time.")
                           .arg(setting.where()));
            // Leaves the loop and not the function, so that fd is still closed.
            break;
        }
    }
    ::close(fd);
    return outcome;
}

} // namespace

EscPosPrinter::EscPosPrinter(PrinterSetting setting)
    : EscPosPrinter(std::move(setting), Limits{}) {}

EscPosPrinter::EscPosPrinter(PrinterSetting setting, Limits limits)
    : m_setting(std::move(setting))
    , m_limits(limits) {}

// Each result is awaited into a variable before it is returned: GCC 12 destroys a by-value
// parameter twice when a co_await stands inside the co_return.
QCoro::Task<PrintOutcome> EscPosPrinter::print(ReceiptDocument receipt) {
    const PrintOutcome outcome = co_await deliverOffThread(escPosReceipt(receipt, m_setting.columns), true);
    co_return outcome;
}

QCoro::Task<PrintOutcome> EscPosPrinter::openDrawer() {
    // No paper check: the pulse prints nothing, so an empty roll must not keep the drawer shut.
    const PrintOutcome outcome = co_await deliverOffThread(escpos::kickDrawer(m_setting.drawerPin), false);
    co_return outcome;
}

QCoro::Task<PrintOutcome> EscPosPrinter::deliverOffThread(QByteArray bytes, bool checkPaper) {
    // The worker gets its own copies of the setting and the limits, so it never reads this object
    // from the other thread.
    QFuture<PrintOutcome> delivery =
        QtConcurrent::run([setting = m_setting, limits = m_limits, bytes = std::move(bytes), checkPaper] {
            return deliver(setting, limits, bytes, checkPaper);
        });
    const PrintOutcome outcome = co_await delivery;
    co_return outcome;
}

PrintOutcome EscPosPrinter::deliver(const PrinterSetting& setting, const Limits& limits,
                                    const QByteArray& bytes, bool checkPaper) {
    switch (setting.kind) {
    case PrinterSetting::Kind::EscPosTcp:
        return deliverOverTcp(setting, limits, bytes, checkPaper);
    case PrinterSetting::Kind::EscPosFile:
        return deliverToFile(setting, limits, bytes);
    case PrinterSetting::Kind::System:
        break;
    }
    return failed(QStringLiteral("No ESC/POS printer is set."));
}

} // namespace tillora
