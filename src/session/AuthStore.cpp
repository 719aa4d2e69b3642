#include "AuthStore.h"

#include "SessionStoreCodec.h"
#include "backoffice/SessionRecordCodec.h"
#include "platform/Clock.h"
#include "platform/LocalStore.h"
#include "platform/Random.h"
#include "platform/Reachability.h"
#include "selling/StoredCatalogue.h"

#include <algorithm>

namespace tillora {
namespace {

// The open lock names the session token it was written for: a row copied from an earlier
// session, or from before a lock, does not open this one.
std::string openLockRecord(const std::string& token) {
    return "false\n" + token;
}

bool isPlainHeaderValue(const std::string& value) {
    return std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x21 && c <= 0x7E; });
}

} // namespace

AuthStore::AuthStore(Ports ports, Options options, QObject* parent)
    : QObject(parent)
    , m_storage(ports.storage)
    , m_reachability(ports.reachability)
    , m_random(ports.random)
    , m_clock(ports.clock)
    , m_backOffice(ports.reachability.isOnline())
    , m_client(ports.transport, ports.clock, ports.storage, ports.baseUrl, this, &m_backOffice)
    , m_throttle(ports.storage, ports.clock)
    , m_verifierCost(options.verifierCost)
    , m_hashing(options.hashing ? *options.hashing : m_inPlaceHashing) {
    init();
}

void AuthStore::init() {
    const auto storedId = m_storage.read("pos_device_id");
    if (storedId && !storedId->empty()) {
        m_deviceId = *storedId;
    } else {
        m_deviceId = m_random.uuidV4().substr(0, 8);
        persist("pos_device_id", m_deviceId);
    }

    m_staff = storedRecord(m_storage.read("staff"));
    m_store = storedRecord(m_storage.read("store"));
    m_business = storedRecord(m_storage.read("business"));
    m_branche = storedRecord(m_storage.read("branche"));

    const auto token = m_storage.read("pos_auth_token");
    m_token = token && !token->empty() ? token : std::nullopt;
    m_terminalToken = m_storage.read("terminal_token").value_or("");

    m_user = storedRecord(m_storage.read("pos_auth_user"));

    // Missing or unreadable: the default list. A stored null is a value, and grants nothing.
    m_abilities =
        storedAbilities(m_storage.read("pos_auth_abilities")).value_or(ApiClient::defaultAbilities());

    // With a session stored, only a lock row that opens and belongs to this session clears the
    // lock: a missing, planted or copied row locks the terminal.
    const bool sessionStored = m_token && !m_user.isNull();
    const auto lockRow = m_storage.read("pos_is_locked");
    const bool closedRow = lockRow == std::optional<std::string>("true");
    const bool open = m_token && lockRow == openLockRecord(*m_token);
    m_isLocked = m_token ? !open : closedRow;
    m_lockUnverified = sessionStored && !open && !closedRow;
    if (sessionStored)
        m_state = m_isLocked ? SessionState::Locked : SessionState::Authenticated;
    else
        m_state = SessionState::LoggedOut;
    // After the state: the application's own start-up has always replaced the user this way.
    restoreTerminalChoices();

    m_backOffice.linkChanged(m_reachability.isOnline());
    connect(&m_backOffice, &BackOfficeReachability::reachabilityChanged, this,
            &AuthStore::followReachability);
    updatesync_status();
    // The returned tasks run on by themselves; nothing waits for them here.
    connect(&m_reachability, &Reachability::online, this, [this] { (void)handleNetworkChange(true); });
    connect(&m_reachability, &Reachability::offline, this, [this] {
        cancelProbe();
        (void)handleNetworkChange(false);
    });
}

void AuthStore::followReachability() {
    emit isOnlineChanged();
    updatesync_status();
    if (isOnline() || !m_reachability.isOnline()) {
        cancelProbe();
        m_probeDelayMs = FirstProbeMs;
        return;
    }
    scheduleProbe();
}

// With the link up and the back office silent, nothing else may ask it again (no sale waiting,
// sign-ins going offline at once): a light request now and then finds it back.
void AuthStore::scheduleProbe() {
    if (m_probe)
        return;
    m_probe = m_clock.startTimer(m_probeDelayMs, m_lifetime.guard([this] {
        m_probe.reset();
        (void)probe();
    }));
    m_probeDelayMs = std::min(m_probeDelayMs * 2, LongestProbeMs);
}

void AuthStore::cancelProbe() {
    if (m_probe)
        m_clock.cancelTimer(*m_probe);
    m_probe.reset();
}

QCoro::Task<> AuthStore::probe() {
    const auto self = m_lifetime.watch();
    // Whatever it answers, the exchange's ending is what the reachability hears.
    (void)co_await m_client.verify();
    if (self.alive() && !isOnline() && m_reachability.isOnline())
        scheduleProbe();
}

// The terminal's name, the staff list, and the chosen staff member as the user: read once here so
// that nothing else writes them at start.
void AuthStore::restoreTerminalChoices() {
    m_terminalName = m_storage.read("terminal_name");
    if (auto staffs = storedList(m_storage.read("staffs")))
        m_staffs = std::move(*staffs);
    if (m_staff.isObject)
        m_user = m_staff;
    if (!m_store.isObject)
        m_store = {};
    if (!m_branche.isObject)
        m_branche = {};
    if (!m_staff.isObject)
        m_staff = {};
}

bool AuthStore::isOpen() const {
    return m_state == SessionState::Authenticated && m_token && !m_isLocked;
}

bool AuthStore::isLockedOut() const {
    return m_isLocked || m_state == SessionState::Locked || m_state == SessionState::ReauthRequired;
}

void AuthStore::updatesync_status() {
    if (!isOnline())
        setSync(SyncState::Offline);
    else if (m_state == SessionState::ReauthRequired)
        setSync(SyncState::ReauthRequired);
    else
        setSync(SyncState::Synced);
}

QCoro::Task<> AuthStore::handleNetworkChange(bool online) {
    m_backOffice.linkChanged(online);
    if (online && m_token)
        (void)co_await verifySession();
}

QCoro::Task<bool> AuthStore::verifySession() {
    if (!m_token)
        co_return false;
    setSync(SyncState::Syncing);
    const std::optional<std::string> asked = m_token;
    const auto self = m_lifetime.watch();
    const ApiResult result = co_await m_client.verify();
    if (!self.alive())
        co_return false;
    // The session moved on while the answer travelled (signed out, or in again with another
    // token): the answer is about a session that is gone.
    if (m_token != asked) {
        updatesync_status();
        co_return false;
    }
    if ((result.success() && result.statusIs(200)) || result.statusIs("authenticated")) {
        setState(m_isLocked ? SessionState::Locked : SessionState::Authenticated);
        setSync(SyncState::Synced);
        emit offlineSessionSynced();
        co_return true;
    }
    if (result.statusIs(401)) {
        handleUnauthorized();
        co_return false;
    }
    setSync(SyncState::Offline);
    co_return true;
}

void AuthStore::unauthorized(const std::string& /*path*/) {
    // A request sent without a session (a terminal that never signed in) has no session to
    // expire: a 401 to it is that request's failure, not a lock.
    if (!m_token || m_token->empty())
        return;
    handleUnauthorized();
}

void AuthStore::handleUnauthorized() {
    writeLock(true);
    setState(SessionState::ReauthRequired);
    setSync(SyncState::ReauthRequired);
}

bool AuthStore::hasAbility(const std::string& name) const {
    return std::any_of(m_abilities.begin(), m_abilities.end(),
                       [&name](const std::string& ability) { return ability == name || ability == "*"; });
}

void AuthStore::lockTerminal() {
    writeLock(true);
    setState(SessionState::Locked);
}

void AuthStore::writeLock(bool locked) {
    m_isLocked = locked;
    if (!locked)
        m_lockUnverified = false;
    persist("pos_is_locked", locked || !m_token ? std::string("true") : openLockRecord(*m_token));
}

QCoro::Task<bool> AuthStore::logout() {
    if (isOnline() && m_token) {
        const auto self = m_lifetime.watch();
        (void)co_await m_client.logout();
        if (!self.alive())
            co_return false;
    }
    clearLocalSession();
    co_return true;
}

QCoro::Task<bool> AuthStore::logoutAll() {
    if (isOnline() && m_token) {
        const auto self = m_lifetime.watch();
        (void)co_await m_client.logoutAll();
        if (!self.alive())
            co_return false;
    }
    clearLocalSession();
    co_return true;
}

QCoro::Task<ApiResult> AuthStore::fetchDevices() {
    if (!isOnline())
        co_return ApiResult::failure(0, "Cannot fetch active devices while offline.");
    co_return co_await m_client.getDevices();
}

QCoro::Task<ApiResult> AuthStore::revokeDevice(const std::string& identifier) {
    if (!isOnline())
        co_return ApiResult::failure(0, "Cannot revoke devices while offline.");
    co_return co_await m_client.revokeDevice(identifier);
}

QCoro::Task<ApiResult> AuthStore::registerDevice(const ScanCode& code, bool isSafe,
                                                 const std::string& fingerPrint, const std::string& runtime) {
    if (!isOnline())
        co_return ApiResult::failure(0, "Terminal is offline.");
    const auto self = m_lifetime.watch();
    ApiResult result = co_await m_client.registerDevice(code, isSafe, fingerPrint, runtime);
    if (!self.alive())
        co_return ApiResult::failure(0, "The terminal was closed.");
    if (auto key = pairingKeyIn(result)) {
        m_terminalToken = std::move(*key);
        persist("terminal_token", m_terminalToken);
        emit pairingChanged();
    }
    co_return result;
}

QCoro::Task<ApiResult> AuthStore::activate_and_load_data() {
    if (!isOnline())
        co_return ApiResult::failure(0, "Terminal is offline.");
    const auto self = m_lifetime.watch();
    ApiResult result = co_await m_client.activate_and_load_data(m_terminalToken);
    if (!self.alive())
        co_return ApiResult::failure(0, "The terminal was closed.");
    ActivationAnswer answer = activationAnswerIn(result);
    if (answer.pairingWithdrawn) {
        clearLocalSession();
        m_terminalToken.clear();
        emit pairingChanged();
    } else if (answer.active) {
        m_branches = std::move(answer.branches);
        m_stores = std::move(answer.stores);
        m_staffs = std::move(answer.staffs);
        persist("staffs", sessionListText(m_staffs));
        persist("business", answer.client.json);
        m_business = storedRecord(answer.client.json);
        m_terminalName = std::move(answer.terminalName);
        persist("terminal_name", *m_terminalName);
        emit choicesChanged();
        emit pairingChanged();
    }
    co_return result;
}

QCoro::Task<ApiResult> AuthStore::login(std::string email, std::string password) {
    if (!isOnline())
        co_return co_await loginOffline(std::move(email), std::move(password));
    const quint64 signOutsBefore = m_signOuts;
    const auto self = m_lifetime.watch();
    ApiResult result = co_await m_client.login(email, password, m_terminalToken);
    if (!self.alive())
        co_return ApiResult::failure(0, "The terminal was closed.");
    if (m_signOuts != signOutsBefore)
        co_return ApiResult::failure(0, "Signed out while signing in. Sign in again.");
    // The link is up but the back office did not answer: the lane keeps selling on the verifier.
    // An answer that refuses the sign-in (401, 403, 422) is an answer, never a reason to fall back.
    // Only where someone has signed in online here before: a first sign-in keeps the back
    // office's own word.
    const bool verifierStored = m_storage.readChecked(StaffVerifiersKey).hasValue() ||
                                m_storage.readChecked("pos_auth_verifier").hasValue();
    if (!result.success() && !isOnline() && verifierStored)
        co_return co_await loginOffline(std::move(email), std::move(password));
    auto answer = signInAnswerIn(result);
    if (!answer)
        co_return result;
    // An acceptance without a session opens nothing: every request after it would be refused.
    if (answer->token.empty())
        co_return ApiResult::failure(0, "The back office accepted the sign-in but sent no session. "
                                        "Sign in again, and report it if it persists.");
    // Made before anything changes: a sign-out while it is hashed leaves nothing of this sign-in.
    const auto verifier = co_await m_hashing.make(email, password, m_verifierCost);
    if (!self.alive())
        co_return ApiResult::failure(0, "The terminal was closed.");
    if (m_signOuts != signOutsBefore)
        co_return ApiResult::failure(0, "Signed out while signing in. Sign in again.");
    const std::string received = answer->token;
    // The token becomes a header line of every later request: anything but visible ASCII could
    // end that line and add headers of the answer's choosing.
    if (!isPlainHeaderValue(received))
        co_return ApiResult::failure(0, "The back office sent a session token this terminal cannot use. "
                                        "Sign in again, and report it if it persists.");
    const std::optional<std::string> replaced = m_token;
    m_token = received;
    m_user = std::move(answer->user);
    m_abilities = answer->abilities.value_or(ApiClient::defaultAbilities());
    // One write, so that a power cut mid sign-in leaves the old session or the new one whole.
    std::vector<LocalStore::Change> session = {
        {"pos_auth_token", *m_token},
        {"pos_auth_user", recordText(m_user)},
        {"pos_auth_abilities", abilitiesText(m_abilities)},
        {"pos_is_locked", openLockRecord(*m_token)},
    };
    // A sign-out removed the stored pairing but kept it for this run; the back office has just
    // accepted it again, so it is stored again and a restart finds the terminal still paired.
    if (!m_terminalToken.empty())
        session.emplace_back("terminal_token", m_terminalToken);
    if (m_terminalName)
        session.emplace_back("terminal_name", *m_terminalName);
    if (verifier) {
        session.emplace_back("pos_auth_verifier", verifierText(*verifier));
        // Every staff member who signed in online here, with this one's replaced. A record that
        // cannot be read starts afresh: it only ever allows sign-ins, so losing it locks no one out
        // who can reach the back office.
        const StoredRead all = m_storage.readChecked(StaffVerifiersKey);
        session.emplace_back(StaffVerifiersKey,
                             withStaffVerifier(all.hasValue() ? all.value : "", *verifier));
    }
    const bool stored = m_storage.writeAll(session);
    if (!stored)
        emit storageFailed(QStringLiteral("the sign-in"));
    // An unlock signs in afresh; the session it replaces would otherwise stay open at the back
    // office for good. It is kept while the store still holds its token for the next start.
    if (stored && replaced && !replaced->empty() && *replaced != received)
        m_client.endSession(*replaced);
    openSession();
    co_return result;
}

std::optional<std::optional<OfflineVerifier::Record>>
AuthStore::offlineVerifierFor(const std::string& signedIn) const {
    const std::string cachedEmail = m_user.email;
    // The cashier of the session, or another staff member of this terminal who has signed in
    // online here before (a change of cashier while offline).
    const bool sameUser = signedIn == cachedEmail;
    const bool changeOfCashier = !sameUser && m_staff.email == signedIn;
    if (!sameUser && !changeOfCashier)
        return std::optional<OfflineVerifier::Record>();
    // Each staff member's own verifier; the last sign-in's for a store written before there was
    // one per staff member.
    const StoredRead all = m_storage.readChecked(StaffVerifiersKey);
    const StoredRead last = sameUser ? m_storage.readChecked("pos_auth_verifier") : StoredRead{};
    if (all.failed() || last.failed())
        return std::nullopt;
    auto verifier = all.hasValue() ? staffVerifierIn(all.value, signedIn) : std::nullopt;
    if (!verifier && last.hasValue())
        verifier = verifierFromText(last.value);
    return verifier;
}

QCoro::Task<ApiResult> AuthStore::loginOffline(std::string email, std::string password) {
    if (const qint64 wait = m_throttle.waitMs(); wait > 0) {
        const qint64 seconds = (wait + 999) / 1000;
        co_return ApiResult::failure(0, "Too many failed offline sign-ins. Try again in " +
                                            std::to_string(seconds) +
                                            (seconds == 1 ? " second." : " seconds."));
    }
    const bool hasCachedUser = m_user.isObject && !m_user.email.empty();
    bool accepted = false;
    const std::string signedIn = hasCachedUser && email.empty() ? m_user.email : email;
    if (hasCachedUser) {
        const auto verifier = offlineVerifierFor(signedIn);
        // Not a wrong PIN, so not counted: the record itself is not one this terminal wrote.
        if (!verifier)
            co_return ApiResult::failure(0, "The offline sign-in record on this terminal could not be "
                                            "verified. Connect to the network and sign in online.");
        if (*verifier) {
            const quint64 signOutsBefore = m_signOuts;
            const std::string userBefore = m_user.email;
            const std::string staffBefore = m_staff.email;
            const auto self = m_lifetime.watch();
            accepted = co_await m_hashing.matches(**verifier, signedIn, std::move(password));
            if (!self.alive())
                co_return ApiResult::failure(0, "The terminal was closed.");
            if (m_signOuts != signOutsBefore || m_user.email != userBefore || m_staff.email != staffBefore)
                co_return ApiResult::failure(0, "Signed out while signing in. Sign in again.");
        }
    }
    if (!accepted) {
        m_throttle.recordFailure();
        co_return ApiResult::failure(0,
                                     "Terminal is offline. Offline unlock only available for cached user.");
    }
    if (signedIn != m_user.email) {
        m_user = m_staff;
        persist("pos_auth_user", recordText(m_user));
    }
    openSession();
    co_return ApiResult::offlineSignIn(m_user.whole);
}

void AuthStore::openSession() {
    m_throttle.reset();
    writeLock(false);
    setState(SessionState::Authenticated);
    updatesync_status();
}

void AuthStore::chooseBranche(Branch branche) {
    persist("branche", recordText(branche));
    m_branche = std::move(branche);
    emit choicesChanged();
}

void AuthStore::chooseStore(Store store) {
    persist("store", recordText(store));
    m_store = std::move(store);
    emit choicesChanged();
}

void AuthStore::chooseStaff(StaffMember staff) {
    persist("staff", recordText(staff));
    m_staff = std::move(staff);
    emit choicesChanged();
}

void AuthStore::clearLocalSession() {
    m_token.reset();
    m_user = {};
    m_abilities.clear();
    m_isLocked = false;
    m_lockUnverified = false;
    ++m_signOuts;
    setState(SessionState::LoggedOut);
    std::vector<LocalStore::Change> removals = StoredCatalogue::removal(m_storage);
    for (const char* key : {"pos_auth_token", "pos_auth_user", "pos_auth_abilities", "pos_is_locked",
                            "pos_auth_verifier", StaffVerifiersKey, "terminal_token", "terminal_name"})
        removals.emplace_back(key, std::nullopt);
    // The catalogue's image and rows go in the same transaction.
    if (!m_storage.replaceCatalogue({}, {}, removals))
        emit storageFailed(QStringLiteral("the sign-out"));
    updatesync_status();
    emit signedOut();
}

void AuthStore::setState(SessionState state) {
    m_state = state;
    emit sessionChanged();
}

void AuthStore::setSync(SyncState state) {
    if (m_sync == state)
        return;
    m_sync = state;
    emit syncStatusChanged();
}

void AuthStore::persist(const std::string& key, const std::string& value) {
    if (!m_storage.write(key, value))
        emit storageFailed(QString::fromStdString(key));
}

void AuthStore::forget(const std::string& key) {
    if (!m_storage.remove(key))
        emit storageFailed(QString::fromStdString(key));
}

QVariant AuthStore::userVariant() const {
    return toVariant(m_user.whole);
}

QStringList AuthStore::abilitiesList() const {
    QStringList list;
    for (const std::string& ability : m_abilities)
        list.append(QString::fromStdString(ability));
    return list;
}

QVariant AuthStore::terminalNameVariant() const {
    return m_terminalName ? QVariant(QString::fromStdString(*m_terminalName)) : QVariant();
}

QString AuthStore::deviceName() const {
    return m_terminalName ? QString::fromStdString(*m_terminalName) : QString();
}

QVariant AuthStore::staffsVariant() const {
    return toVariant(m_staffs);
}
QVariant AuthStore::branchesVariant() const {
    return toVariant(m_branches);
}
QVariant AuthStore::storesVariant() const {
    return toVariant(m_stores);
}
QVariant AuthStore::staffVariant() const {
    return toVariant(m_staff.whole);
}
QVariant AuthStore::brancheVariant() const {
    return toVariant(m_branche.whole);
}
QVariant AuthStore::storeVariant() const {
    return toVariant(m_store.whole);
}

std::optional<StaffMember> AuthStore::cashier() const {
    return m_staff.isObject ? std::optional(m_staff) : std::nullopt;
}

} // namespace tillora
