#pragma once

#include <QObject>

class QSocketNotifier;

namespace tillora {

// Ends the event loop when the desktop asks the process to end (SIGTERM at shutdown, SIGINT,
// SIGHUP), so that it ends the way closing the window ends it: every unit torn down, the store
// closed and its write-ahead log folded back into the file. A second signal while that runs
// ends the process at once, as it would have without this.
class QuitOnSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitOnSignals(QObject* parent = nullptr);
    ~QuitOnSignals() override;
    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;

    // Whether the signals are caught (they are not where the platform has no such signals).
    [[nodiscard]] bool catching() const { return m_notifier != nullptr; }

signals:
    void quitRequested(int signalNumber);

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace tillora
