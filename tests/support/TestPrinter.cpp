#include "TestPrinter.h"

#include <QTcpSocket>
#include <QTest>

#include <sys/socket.h>

namespace tillora::testing {
namespace {

// The paper sensor's answer: bits 1 and 4 are always set; 5 and 6 say the paper is out.
constexpr char PaperPresent = 0x12;
constexpr char PaperOut = 0x12 | 0x60;

} // namespace

TestPrinter::TestPrinter() {
    m_server.listen(QHostAddress::LocalHost, 0);
    m_port = m_server.serverPort();
    // A small receive window, so that a stalled printer soon stops taking bytes.
    const int window = 2048;
    ::setsockopt(static_cast<int>(m_server.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &window,
                 sizeof window);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            take(socket);
    });
}

void TestPrinter::behave(Behaviour behaviour) {
    m_behaviour = behaviour;
    if (behaviour == Behaviour::Refuse) {
        m_server.close();
    } else if (!m_server.isListening()) {
        m_server.listen(QHostAddress::LocalHost, m_port);
    }
    // A stalled printer leaves new connections in the queue: the system takes them but nobody reads.
    // (Qt crashes pausing or resuming a server that is not listening.)
    if (!m_server.isListening())
        return;
    if (behaviour == Behaviour::Stall)
        m_server.pauseAccepting();
    else
        m_server.resumeAccepting();
}

void TestPrinter::clear() {
    m_bytes.clear();
    m_connections = 0;
}

bool TestPrinter::settled(int jobs, int timeoutMs) {
    return QTest::qWaitFor([this, jobs] { return m_connections >= jobs && m_open == 0; }, timeoutMs);
}

void TestPrinter::take(QTcpSocket* socket) {
    ++m_connections;
    ++m_open;
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        const QByteArray chunk = socket->readAll();
        m_bytes += chunk;
        // Status queries are answered at once, as real-time commands are.
        for (qsizetype at = chunk.indexOf("\x10\x04\x04"); at >= 0;
             at = chunk.indexOf("\x10\x04\x04", at + 3))
            socket->putChar(m_behaviour == Behaviour::PaperOut ? PaperOut : PaperPresent);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        m_bytes += socket->readAll();
        --m_open;
        socket->deleteLater();
    });
}

} // namespace tillora::testing
