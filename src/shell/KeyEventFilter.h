#pragma once

#include <QObject>

namespace tillora {

class PosApp;

// Hands every key press in the window to the terminal application. Ctrl+Enter is first
// delivered as usual (the barcode field scans on Enter) and then handled.
class KeyEventFilter : public QObject {
    Q_OBJECT
public:
    explicit KeyEventFilter(PosApp& app, QObject* parent = nullptr)
        : QObject(parent)
        , m_app(app) {}

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PosApp& m_app;
};

} // namespace tillora
