#include "DeviceSessions.h"

#include "platform/PropertyAssign.h"

namespace tillora {

void DeviceSessions::setShowLogoutModal(bool shown) {
    assignProperty(this, m_showLogoutModal, shown, &DeviceSessions::dialogsChanged);
}

void DeviceSessions::setShowDevicesModal(bool shown) {
    assignProperty(this, m_showDevicesModal, shown, &DeviceSessions::dialogsChanged);
}

} // namespace tillora
