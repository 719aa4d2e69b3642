#pragma once

#include <QObject>

namespace tillora {

class AuthStore;

// Which part of the activation section the sign-in overlay shows, read off the session store's
// lists and choices. Presentation only: all it holds is whether a change of cashier is under way.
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
    Q_PROPERTY(bool canSwitchCashier READ canSwitchCashier NOTIFY changed)
    Q_PROPERTY(bool switchingCashier READ switchingCashier NOTIFY changed)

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
    // At the PIN, the staff list offers another member of the shop; choosing one (or keeping the
    // current one) ends the change.
    [[nodiscard]] bool canSwitchCashier() const;
    [[nodiscard]] bool switchingCashier() const { return m_switchingCashier; }
    void setSwitchingCashier(bool switching);

signals:
    void changed();

private:
    const AuthStore& m_session;
    bool m_switchingCashier = false;
};

} // namespace tillora
