#pragma once

#include "backoffice/ScanCodeRecord.h"
#include "backoffice/SessionRecord.h"

#include "platform/Clock.h"
#include "platform/Lifetime.h"

#include <QObject>
#include <QVariant>

#include <QCoroTask>

#include <functional>

namespace tillora {

class ActivationSteps;
class AuthStore;
class Clock;
class DeviceSessions;
class LocalStore;
class Notifications;
class Random;
class SignInForm;
class TonePlayer;

// The terminal application's session operations: pairing, activation, the choices, the PIN
// sign-in, lock and sign-out, the device list and the manual token check.
class SessionFlow : public QObject {
    Q_OBJECT
public:
    // The runtime word sent with a registration from this desktop build.
    static constexpr const char* Runtime = "desktop";

    struct Parts {
        AuthStore& authStore;
        ActivationSteps& steps;
        SignInForm& signIn;
        DeviceSessions& devices;
        Notifications& notifications;
        TonePlayer& tones;
        Clock& clock;
        LocalStore& storage;
        Random& random;
    };

    SessionFlow(Parts parts, QObject* parent = nullptr);
    ~SessionFlow() override;
    SessionFlow(const SessionFlow&) = delete;
    SessionFlow& operator=(const SessionFlow&) = delete;

    Q_INVOKABLE void lockTerminal();
    Q_INVOKABLE void logoutCurrentTerminal();
    Q_INVOKABLE void logoutAllDevices();
    Q_INVOKABLE void openDevicesModal();
    Q_INVOKABLE void revokeDeviceSession(const QVariant& identifier);
    Q_INVOKABLE void triggerManualVerification();

    Q_INVOKABLE void init_register_device();
    void request_actication(const ScanCode& code);
    // A pairing code typed or entered by a keyboard-style reader, read like a camera's.
    Q_INVOKABLE void submitPairingCode(const QString& typed);
    // The pairing form's big button: the typed code when the field holds one, else the camera.
    Q_INVOKABLE void registerTerminal(const QString& typed);
    Q_INVOKABLE void activate_and_load_data();
    // After a refused sign-in: asks the back office whether it still knows this terminal, and
    // returns to the pairing form when it does not.
    Q_INVOKABLE void checkPairing();
    // From the interface: the position of the record in the session store's list.
    Q_INVOKABLE void set_device_branche(int index);
    Q_INVOKABLE void set_device_store(int index);
    Q_INVOKABLE void set_device_user(int index);
    void set_device_branche(const Branch& branche);
    void set_device_store(const Store& store);
    void set_device_user(const StaffMember& staff);
    // From the PIN: the shop's staff list, to sign another cashier in without pairing again.
    Q_INVOKABLE void switchCashier();
    Q_INVOKABLE void keepCashier();
    Q_INVOKABLE void pin_input(const QString& key);
    Q_INVOKABLE void verifyPin();
    Q_INVOKABLE void submit_login();

    // The same operations, for callers that wait for them to end.
    QCoro::Task<> logoutCurrentTerminalTask();
    QCoro::Task<> logoutAllDevicesTask();
    QCoro::Task<> openDevicesModalTask();
    QCoro::Task<> revokeDeviceSessionTask(std::string identifier);
    QCoro::Task<> triggerManualVerificationTask();
    QCoro::Task<> requestActivationTask(ScanCode code);
    QCoro::Task<> activateTask();
    QCoro::Task<> checkPairingTask();
    QCoro::Task<> submitLoginTask();

signals:
    // A sign-in opened a session: the catalogue is fetched again.
    void catalogueReloadRequested();
    // A new terminal starts pairing: the camera opens in registration mode.
    void pairingScanRequested();

private:
    [[nodiscard]] QString chosenStaffName() const;
    void notify(const char* kind, const char* title, const QString& message);

    Parts m_parts;
    // One submission, one request: a second Enter or PIN while one is answered is ignored.
    bool m_pairingInFlight = false;
    bool m_activationInFlight = false;
    bool m_signInInFlight = false;
    // While the offline throttle holds the next try, the sign-in message counts down to it.
    void countDownSignInWait();
    Clock::TimerId m_waitTick = 0;
    Lifetime m_lifetime; // last: work that resumes after the flow is gone finds it gone
};

} // namespace tillora
