#pragma once

#include <QObject>

namespace tillora {

class AuthStore;

// Which part of the activation section the sign-in overlay shows, read off the session store's
// lists and choices. Presentation only: it holds nothing of its own.
class ActivationSteps : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool brancheChosen READ brancheChosen NOTIFY changed)
    Q_PROPERTY(bool storeChosen READ storeChosen NOTIFY changed)
    Q_PROPERTY(bool staffChosen READ staffChosen NOTIFY changed)
    Q_PROPERTY(bool showActivationButton READ showActivationButton NOTIFY changed)
    Q_PROPERTY(bool showBranchList READ showBranchList NOTIFY changed)
    Q_PROPERTY(bool showStoreList READ showStoreList NOTIFY changed)
    Q_PROPERTY(bool showStaffPanel READ showStaffPanel NOTIFY changed)
    Q_PROPERTY(bool showPinPad READ showPinPad NOTIFY changed)

public:
    explicit ActivationSteps(const AuthStore& session, QObject* parent = nullptr);

    // A choice counts only when the record has a name.
    [[nodiscard]] bool brancheChosen() const;
    [[nodiscard]] bool storeChosen() const;
    [[nodiscard]] bool staffChosen() const;
    // Offered while all three lists are empty, and also while the list the next choice needs is
    // empty (branches and shops are not stored, so a restart mid set-up would strand the terminal).
    [[nodiscard]] bool showActivationButton() const;
    // Each stands on its own.
    [[nodiscard]] bool showBranchList() const;
    [[nodiscard]] bool showStoreList() const;
    [[nodiscard]] bool showStaffPanel() const;
    [[nodiscard]] bool showPinPad() const;

signals:
    void changed();

private:
    const AuthStore& m_session;
};

} // namespace tillora
