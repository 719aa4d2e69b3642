#pragma once

#include "backoffice/ApiClient.h"
#include "backoffice/ScanCodeRecord.h"
#include "backoffice/SessionCredentials.h"
#include "backoffice/SessionRecord.h"
#include "platform/Clock.h"
#include "platform/Lifetime.h"
#include "selling/Connectivity.h"
#include "selling/SessionView.h"
#include "session/BackOfficeReachability.h"
#include "session/OfflineSignInThrottle.h"
#include "session/OfflineVerifier.h"
#include "session/SessionState.h"
#include "session/VerifierHashing.h"

#include <QCoroTask>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tillora {

class HttpTransport;
class LocalStore;
class Reachability;
class Random;

// Who may use the terminal and whether the back office can be reached: pairing, operator
// session, lock, the chosen branch, shop and staff member, and the two state machines.
// Credentials stay in C++: QML sees only whether they exist.
class AuthStore : public QObject, public SessionView, public Connectivity, public SessionCredentials {
    Q_OBJECT
    Q_PROPERTY(QString session_status READ sessionStatus NOTIFY sessionChanged)
    Q_PROPERTY(QString sync_status READ syncStatus NOTIFY syncStatusChanged)
    Q_PROPERTY(bool is_online READ isOnline NOTIFY isOnlineChanged)
    Q_PROPERTY(bool is_locked READ isLocked NOTIFY sessionChanged)
    Q_PROPERTY(bool hasToken READ hasToken NOTIFY sessionChanged)
    Q_PROPERTY(bool isPaired READ isPaired NOTIFY pairingChanged)
    Q_PROPERTY(QVariant user READ userVariant NOTIFY sessionChanged)
    Q_PROPERTY(QStringList abilities READ abilitiesList NOTIFY sessionChanged)
    Q_PROPERTY(QVariant terminal_name READ terminalNameVariant NOTIFY pairingChanged)
    Q_PROPERTY(QString deviceId READ deviceId CONSTANT)
    Q_PROPERTY(QVariant staffs READ staffsVariant NOTIFY choicesChanged)
    Q_PROPERTY(QVariant branches READ branchesVariant NOTIFY choicesChanged)
    Q_PROPERTY(QVariant stores READ storesVariant NOTIFY choicesChanged)
    Q_PROPERTY(QVariant staff READ staffVariant NOTIFY choicesChanged)
    Q_PROPERTY(QVariant branche READ brancheVariant NOTIFY choicesChanged)
    Q_PROPERTY(QVariant store READ storeVariant NOTIFY choicesChanged)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY pairingChanged)
    // No operation raises it: a lock is lifted only by the PIN sign-in.
    Q_PROPERTY(bool is_activated READ isActivated CONSTANT)

public:
    // Verifiers of every staff member who signed in online on this terminal, by e-mail: a change
    // of cashier works offline for those.
    static constexpr const char* StaffVerifiersKey = "pos_staff_verifiers";
    // While the link is up and the back office does not answer, it is asked again after these.
    static constexpr qint64 FirstProbeMs = 15'000;
    static constexpr qint64 LongestProbeMs = 300'000;

    struct Options {
        OfflineVerifier::Cost verifierCost = OfflineVerifier::unlockCost();
        VerifierHashing* hashing = nullptr; // in place when none
    };

    struct Ports {
        LocalStore& storage;
        Reachability& reachability;
        Random& random;
        Clock& clock;
        HttpTransport& transport;
        QString baseUrl; // the base URL setting
    };

    AuthStore(Ports ports, Options options, QObject* parent = nullptr);

    [[nodiscard]] ApiClient& client() { return m_client; }

    [[nodiscard]] SessionState state() const { return m_state; }
    [[nodiscard]] SyncState syncState() const { return m_sync; }
    [[nodiscard]] QString sessionStatus() const { return statusText(m_state); }
    [[nodiscard]] QString syncStatus() const { return statusText(m_sync); }
    // The main screen may be used: a session, with the lock clear.
    [[nodiscard]] bool isOpen() const;
    // How long the offline sign-in throttle holds the next try; 0 when it may be made.
    [[nodiscard]] qint64 offlineSignInWaitMs() const { return m_throttle.waitMs(); }
    // The lock screen is up: the lock flag, "locked" or "reauth_required".
    [[nodiscard]] bool isLockedOut() const;
    // The stored lock did not pass its check at start: the terminal started locked because of it.
    [[nodiscard]] bool lockUnverified() const { return m_lockUnverified; }
    // The back office answers, as the last exchanges with it said.
    [[nodiscard]] bool isOnline() const override { return m_backOffice.isReachable(); }
    [[nodiscard]] BackOfficeReachability& backOffice() { return m_backOffice; }
    [[nodiscard]] bool hasSession() const override { return m_token && !m_token->empty(); }
    [[nodiscard]] bool isLocked() const { return m_isLocked; }
    [[nodiscard]] bool hasToken() const { return m_token.has_value(); }
    [[nodiscard]] bool isPaired() const { return !m_terminalToken.empty(); }
    [[nodiscard]] const std::optional<std::string>& token() const { return m_token; }
    [[nodiscard]] const std::string& terminalToken() const { return m_terminalToken; }
    [[nodiscard]] const std::optional<std::string>& terminalName() const { return m_terminalName; }
    [[nodiscard]] const SessionRecord& user() const { return m_user; }
    [[nodiscard]] const std::vector<std::string>& abilities() const { return m_abilities; }
    [[nodiscard]] const std::vector<StaffMember>& staffs() const { return m_staffs; }
    [[nodiscard]] const StaffMember& staff() const { return m_staff; }
    [[nodiscard]] std::optional<StaffMember> cashier() const override;
    [[nodiscard]] const Branch& branche() const { return m_branche; }
    [[nodiscard]] const Store& store() const { return m_store; }
    // The business record of the last activation; an empty record before one.
    [[nodiscard]] const SessionRecord& business() const { return m_business; }
    [[nodiscard]] QString deviceId() const { return QString::fromStdString(m_deviceId); }

    // An answer came from the back office: the network is there whatever reachability said.

    [[nodiscard]] const std::vector<Branch>& branches() const { return m_branches; }
    [[nodiscard]] bool isActivated() const { return false; }
    [[nodiscard]] const std::vector<Store>& stores() const { return m_stores; }

    void updatesync_status();
    QCoro::Task<> handleNetworkChange(bool online);
    QCoro::Task<bool> verifySession();
    void handleUnauthorized();
    [[nodiscard]] bool hasAbility(const std::string& name) const override;
    [[nodiscard]] bool sessionIsOpen() const override { return isOpen() && !isLockedOut(); }
    [[nodiscard]] std::optional<std::string> sessionToken() const override { return m_token; }
    void unauthorized(const std::string& path) override;
    void lockTerminal();
    // False when the terminal closed before the sign-out ended.
    QCoro::Task<bool> logout();
    QCoro::Task<bool> logoutAll();
    void clearLocalSession();
    QCoro::Task<ApiResult> fetchDevices();
    QCoro::Task<ApiResult> revokeDevice(const std::string& identifier);

    // Pairing, activation and sign-in.
    QCoro::Task<ApiResult> registerDevice(const ScanCode& code, bool isSafe, const std::string& fingerPrint,
                                          const std::string& runtime);
    QCoro::Task<ApiResult> activate_and_load_data();
    // By value: the strings are read again after the back office and the verifier have answered.
    QCoro::Task<ApiResult> login(std::string email, std::string password);
    void chooseBranche(Branch branche);
    void chooseStore(Store store);
    void chooseStaff(StaffMember staff);

signals:
    void sessionChanged();
    void syncStatusChanged();
    void isOnlineChanged();
    void pairingChanged();
    void choicesChanged();
    // A write to the local store failed; `what` says which value.
    void storageFailed(const QString& what);
    // The session was ended and what it kept on this terminal removed.
    void signedOut();
    // A session opened offline was confirmed by the back office once it could be reached.
    void offlineSessionSynced();

private:
    void init();
    void restoreTerminalChoices();
    void followReachability();
    void scheduleProbe();
    void cancelProbe();
    QCoro::Task<> probe();
    void setState(SessionState state);
    void setSync(SyncState state);
    void writeLock(bool locked);
    [[nodiscard]] QCoro::Task<ApiResult> loginOffline(std::string email, std::string password);
    // Empty when the record here cannot be read; nothing inside when no verifier fits.
    [[nodiscard]] std::optional<std::optional<OfflineVerifier::Record>>
    offlineVerifierFor(const std::string& email) const;
    void openSession();
    void persist(const std::string& key, const std::string& value);
    void forget(const std::string& key);

    [[nodiscard]] QVariant userVariant() const;
    [[nodiscard]] QStringList abilitiesList() const;
    [[nodiscard]] QVariant terminalNameVariant() const;
    [[nodiscard]] QString deviceName() const;
    [[nodiscard]] QVariant staffsVariant() const;
    [[nodiscard]] QVariant branchesVariant() const;
    [[nodiscard]] QVariant storesVariant() const;
    [[nodiscard]] QVariant staffVariant() const;
    [[nodiscard]] QVariant brancheVariant() const;
    [[nodiscard]] QVariant storeVariant() const;

    LocalStore& m_storage;
    Reachability& m_reachability;
    Random& m_random;
    Clock& m_clock;
    BackOfficeReachability m_backOffice; // before the client, which reports to it
    ApiClient m_client;
    OfflineSignInThrottle m_throttle;
    std::optional<Clock::TimerId> m_probe;
    qint64 m_probeDelayMs = FirstProbeMs;
    OfflineVerifier::Cost m_verifierCost;
    InPlaceVerifierHashing m_inPlaceHashing;
    VerifierHashing& m_hashing;

    SessionState m_state = SessionState::LoggedOut;
    SyncState m_sync = SyncState::ReauthRequired;
    bool m_lockUnverified = false;
    // Moves at every sign-out: an answer to a request sent before one is about a session that
    // is gone.
    quint64 m_signOuts = 0;
    std::optional<std::string> m_token;
    SessionRecord m_user; // null when none
    std::vector<std::string> m_abilities;
    bool m_isLocked = false;
    std::string m_terminalToken;
    std::optional<std::string> m_terminalName;
    std::string m_deviceId;
    std::vector<StaffMember> m_staffs;
    std::vector<Branch> m_branches;
    std::vector<Store> m_stores;
    StaffMember m_staff; // null when none
    Branch m_branche;
    Store m_store;
    SessionRecord m_business;
    Lifetime m_lifetime; // last: answers that arrive after the store is gone find it gone
};

} // namespace tillora
