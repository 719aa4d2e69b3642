/*
 * Works out the set-up step to show from the session's current lists and choices: branch, store,
 * staff, then PIN. Answers are computed on every call, and only the cashier-change flag is kept
 * here. Bindings therefore rely on changed(), sent when the session's choices change or the flag
 * flips.
 */
#include "ActivationSteps.h"

#include "AuthStore.h"

namespace tillora {

ActivationSteps::ActivationSteps(const AuthStore& session, QObject* parent)
    : QObject(parent)
    , m_session(session) {
    connect(&session, &AuthStore::choicesChanged, this, [this] {
        // Choosing the same cashier again also lands here, which ends the change. Cleared before
        // the signal, so listeners read the new state.
        m_switchingCashier = false;
        emit changed();
    });
}

void ActivationSteps::setSwitchingCashier(bool switching) {
    // A start is dropped unless a change is possible; a stop always goes through.
    switching = switching && canSwitchCashier();
    if (m_switchingCashier == switching)
        return;
    m_switchingCashier = switching;
    emit changed();
}

bool ActivationSteps::canSwitchCashier() const {
    return brancheChosen() && storeChosen() && staffChosen() && m_session.staffs().size() > 1;
}

bool ActivationSteps::brancheChosen() const {
    return m_session.branche().isNamed();
}

bool ActivationSteps::storeChosen() const {
    return m_session.store().isNamed();
}

bool ActivationSteps::staffChosen() const {
    return m_session.staff().isNamed();
}

bool ActivationSteps::showActivationButton() const {
    const bool noBranches = m_session.branches().empty();
    const bool noStores = m_session.stores().empty();
    const bool noStaffs = m_session.staffs().empty();
    if (noBranches && noStores && noStaffs)
        return true;
    if (!brancheChosen())
        return noBranches;
    if (!storeChosen())
        return noStores;
    if (!staffChosen())
        return noStaffs;
    return false;
}

bool ActivationSteps::showBranchList() const {
    return !brancheChosen();
}

bool ActivationSteps::showStoreList() const {
    return brancheChosen() && !storeChosen();
}

bool ActivationSteps::showStaffPanel() const {
    // The flag reopens the panel although a cashier is chosen, and hides the PIN pad meanwhile.
    return (!m_session.staffs().empty() && storeChosen() && !staffChosen()) || m_switchingCashier;
}

bool ActivationSteps::showPinPad() const {
    return brancheChosen() && storeChosen() && staffChosen() && !m_switchingCashier;
}

} // namespace tillora
