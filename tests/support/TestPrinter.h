#pragma once

#include "EscPosStream.h"

#include <QByteArray>
#include <QList>
#include <QTcpServer>

namespace tillora::testing {

// An ESC/POS network printer on 127.0.0.1 for the tests: it keeps every byte it is sent and reads
// them as a printer would (EscPosStream). It can be told to refuse connections, to stall (take a
// connection and read nothing), or to report that its paper is out. It answers paper queries from
// the test's thread, so the test keeps its event loop running while a job is under way.
class TestPrinter : public QObject {
    Q_OBJECT
public:
    enum class Behaviour { Print, Refuse, Stall, PaperOut };

    TestPrinter();
    [[nodiscard]] quint16 port() const { return m_port; }
    void behave(Behaviour behaviour);
    // Everything received so far, over every connection, read as one stream.
    [[nodiscard]] EscPosStream received() const { return EscPosStream::parse(m_bytes); }
    [[nodiscard]] const QByteArray& bytes() const { return m_bytes; }
    [[nodiscard]] int connections() const { return m_connections; }
    // Waits until `jobs` connections (since the last clear) have come and each has been read to
    // its end and closed: jobs their sender reports done have then fully arrived. False when that
    // has not happened after `timeoutMs`.
    [[nodiscard]] bool settled(int jobs, int timeoutMs = 5000);
    void clear();

private:
    void take(QTcpSocket* socket);

    QTcpServer m_server;
    quint16 m_port = 0;
    Behaviour m_behaviour = Behaviour::Print;
    QByteArray m_bytes;
    int m_connections = 0;
    int m_open = 0;
};

} // namespace tillora::testing
