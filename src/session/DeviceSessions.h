/*
 * Holds what the session and devices dialogs show, as properties that QML can bind to. The two
 * visibility flags are writable from QML; the list, the fetching flag and the message change only
 * through C++ setters. The state lives in memory, and nothing here fetches or revokes a device.
 */
#pragma once

#include "backoffice/SessionRecordCodec.h"

#include <vector>

#include <QObject>
#include <QVariantList>

namespace tillora {

// The session and devices dialogs' state.
class DeviceSessions : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showLogoutModal READ showLogoutModal WRITE setShowLogoutModal NOTIFY dialogsChanged)
    Q_PROPERTY(bool showDevicesModal READ showDevicesModal WRITE setShowDevicesModal NOTIFY dialogsChanged)
    Q_PROPERTY(QVariantList devicesList READ devicesList NOTIFY devicesChanged)
    Q_PROPERTY(bool isFetchingDevices READ isFetchingDevices NOTIFY devicesChanged)
    Q_PROPERTY(QString deviceActionMessage READ deviceActionMessage NOTIFY devicesChanged)

public:
    explicit DeviceSessions(QObject* parent = nullptr)
        : QObject(parent) {}

    [[nodiscard]] bool showLogoutModal() const { return m_showLogoutModal; }
    [[nodiscard]] bool showDevicesModal() const { return m_showDevicesModal; }
    [[nodiscard]] QVariantList devicesList() const;
    // Refers to the live list: a caller that needs the old records after the next setDevicesList
    // must copy them.
    [[nodiscard]] const std::vector<DeviceSession>& devices() const { return m_devices; }
    [[nodiscard]] bool isFetchingDevices() const { return m_isFetchingDevices; }
    [[nodiscard]] QString deviceActionMessage() const { return m_deviceActionMessage; }

    void setShowLogoutModal(bool shown);
    void setShowDevicesModal(bool shown);
    void setDevicesList(std::vector<DeviceSession> devices);
    void setFetching(bool fetching);
    void setActionMessage(const QString& message);

signals:
    void dialogsChanged();
    // Serves three properties, so a new message alone makes bindings on devicesList read again,
    // and each such read converts the whole list.
    void devicesChanged();

private:
    bool m_showLogoutModal = false;
    bool m_showDevicesModal = false;
    std::vector<DeviceSession> m_devices;
    bool m_isFetchingDevices = false;
    QString m_deviceActionMessage;
};

} // namespace tillora
