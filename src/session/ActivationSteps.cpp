#include "ActivationSteps.h"

#include "AuthStore.h"

namespace tillora {
namespace {

bool named(const Json& record) {
    if (!record.is_object())
        return false;
    const auto name = record.find("name");
    return name != record.end() && name->is_string() && !name->get<std::string>().empty();
}

bool emptyList(const Json& list) {
    return !list.is_array() || list.empty();
}

} // namespace

ActivationSteps::ActivationSteps(const AuthStore& session, QObject* parent)
    : QObject(parent)
    , m_session(session) {
    connect(&session, &AuthStore::choicesChanged, this, [this] {
        m_switchingCashier = false;
        emit changed();
    });
}

void ActivationSteps::setSwitchingCashier(bool switching) {
    switching = switching && canSwitchCashier();
    if (m_switchingCashier == switching)
        return;
    m_switchingCashier = switching;
    emit changed();
}

bool ActivationSteps::canSwitchCashier() const {
    const Json& staffs = m_session.staffs();
    return brancheChosen() && storeChosen() && staffChosen() && staffs.is_array() && staffs.size() > 1;
}

bool ActivationSteps::brancheChosen() const {
    return named(m_session.branche());
}

bool ActivationSteps::storeChosen() const {
    return named(m_session.store());
}

bool ActivationSteps::staffChosen() const {
    return named(m_session.staff());
}

bool ActivationSteps::showActivationButton() const {
    const Json& branches = m_session.branches();
    const Json& stores = m_session.stores();
    const Json& staffs = m_session.staffs();
    if (emptyList(branches) && emptyList(stores) && emptyList(staffs))
        return true;
    if (!brancheChosen())
        return emptyList(branches);
    if (!storeChosen())
        return emptyList(stores);
    if (!staffChosen())
        return emptyList(staffs);
    return false;
}

bool ActivationSteps::showBranchList() const {
    return !brancheChosen();
}

bool ActivationSteps::showStoreList() const {
    return brancheChosen() && !storeChosen();
}

bool ActivationSteps::showStaffPanel() const {
    return (!emptyList(m_session.staffs()) && storeChosen() && !staffChosen()) || m_switchingCashier;
}

bool ActivationSteps::showPinPad() const {
    return brancheChosen() && storeChosen() && staffChosen() && !m_switchingCashier;
}

} // namespace tillora
