/*
 * Changes the state behind the two dialogs and the device list, pairing each change with its
 * signal. Both visibility flags share dialogsChanged; the list, the fetching flag and the message
 * share devicesChanged.
 */
#include "DeviceSessions.h"

#include "platform/PropertyAssign.h"

namespace tillora {

void DeviceSessions::setShowLogoutModal(bool shown) {
    assignProperty(this, m_showLogoutModal, shown, &DeviceSessions::dialogsChanged);
}

void DeviceSessions::setShowDevicesModal(bool shown) {
    assignProperty(this, m_showDevicesModal, shown, &DeviceSessions::dialogsChanged);
}

QVariantList DeviceSessions::devicesList() const {
    return toVariant(m_devices).toList();
}

// Signals on every call without comparing, so setting an equal list still makes bindings read it
// again.
void DeviceSessions::setDevicesList(std::vector<DeviceSession> devices) {
    m_devices = std::move(devices);
    emit devicesChanged();
}

void DeviceSessions::setFetching(bool fetching) {
    assignProperty(this, m_isFetchingDevices, fetching, &DeviceSessions::devicesChanged);
}

void DeviceSessions::setActionMessage(const QString& message) {
    assignProperty(this, m_deviceActionMessage, message, &DeviceSessions::devicesChanged);
}

} // namespace tillora
