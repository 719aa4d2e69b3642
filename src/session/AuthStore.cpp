#include "AuthStore.h"

#include "backoffice/JsonVariant.h"
#include "backoffice/SaleCodec.h"
#include "platform/Clock.h"
#include "platform/LocalStore.h"
#include "platform/Random.h"
#include "platform/Reachability.h"
#include "selling/StoredCatalogue.h"

#include <algorithm>

namespace tillora {
namespace {

// A stored JSON value, or null when the key is missing, empty or does not parse.
Json readJson(const LocalStore& storage, const std::string& key) {
    const auto text = storage.read(key);
    if (!text || text->empty())
        return nullptr;
    auto parsed = parseJson(*text);
    return parsed ? std::move(*parsed) : Json(nullptr);
}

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
    , m_client(ports.transport, ports.clock, ports.storage, ports.baseUrl, this)
    , m_throttle(ports.storage, ports.clock)
    , m_verifierCost(options.verifierCost)
    , m_isOnline(ports.reachability.isOnline()) {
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

    m_staff = readJson(m_storage, "staff");
    m_store = readJson(m_storage, "store");
    m_branche = readJson(m_storage, "branche");

    const auto token = m_storage.read("pos_auth_token");
    m_token = token && !token->empty() ? token : std::nullopt;
    m_terminalToken = m_storage.read("terminal_token").value_or("");

    m_user = readJson(m_storage, "pos_auth_user");

    // Missing or unreadable: the default list. A stored null is a value, and grants nothing.
    const auto storedAbilities = m_storage.read("pos_auth_abilities");
    auto abilities =
        storedAbilities && !storedAbilities->empty() ? parseJson(*storedAbilities) : std::nullopt;
    m_abilities = abilities ? std::move(*abilities) : ApiClient::defaultAbilities();

    // With a session stored, only a lock row that opens and belongs to this session clears the
    // lock: a missing, planted or copied row locks the terminal.
    const bool sessionStored = m_token && !m_user.is_null();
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

    m_isOnline = m_reachability.isOnline();
    updatesync_status();
    // The returned tasks run on by themselves; nothing waits for them here.
    connect(&m_reachability, &Reachability::online, this, [this] { (void)handleNetworkChange(true); });
    connect(&m_reachability, &Reachability::offline, this, [this] { (void)handleNetworkChange(false); });
}

// The terminal's name, the staff list, and the chosen staff member as the user: read once here so
// that nothing else writes them at start.
void AuthStore::restoreTerminalChoices() {
    m_terminalName = m_storage.read("terminal_name");
    const Json staffs = readJson(m_storage, "staffs");
    if (!staffs.is_null())
        m_staffs = staffs;
    if (m_staff.is_object())
        m_user = m_staff;
    if (!m_store.is_object())
        m_store = nullptr;
    if (!m_branche.is_object())
        m_branche = nullptr;
    if (!m_staff.is_object())
        m_staff = nullptr;
}

bool AuthStore::isOpen() const {
    return m_state == SessionState::Authenticated && m_token && !m_isLocked;
}

bool AuthStore::isLockedOut() const {
    return m_isLocked || m_state == SessionState::Locked || m_state == SessionState::ReauthRequired;
}

void AuthStore::backOfficeAnswered() {
    if (m_isOnline)
        return;
    setOnline(true);
    updatesync_status();
}

void AuthStore::setOnline(bool online) {
    if (m_isOnline == online)
        return;
    m_isOnline = online;
    emit isOnlineChanged();
}

void AuthStore::updatesync_status() {
    if (!m_isOnline)
        setSync(SyncState::Offline);
    else if (m_state == SessionState::ReauthRequired)
        setSync(SyncState::ReauthRequired);
    else
        setSync(SyncState::Synced);
}

QCoro::Task<> AuthStore::handleNetworkChange(bool online) {
    setOnline(online);
    updatesync_status();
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

void AuthStore::unauthorized(const Json& /*notice*/) {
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
    if (!m_abilities.is_array())
        return false;
    for (const auto& ability : m_abilities)
        if (ability.is_string() && (ability.get<std::string>() == name || ability.get<std::string>() == "*"))
            return true;
    return false;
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

QCoro::Task<Json> AuthStore::logout() {
    if (m_isOnline && m_token) {
        const auto self = m_lifetime.watch();
        (void)co_await m_client.logout();
        if (!self.alive())
            co_return Json{{"success", false}};
    }
    clearLocalSession();
    co_return Json{{"success", true}};
}

QCoro::Task<Json> AuthStore::logoutAll() {
    if (m_isOnline && m_token) {
        const auto self = m_lifetime.watch();
        (void)co_await m_client.logoutAll();
        if (!self.alive())
            co_return Json{{"success", false}};
    }
    clearLocalSession();
    co_return Json{{"success", true}};
}

QCoro::Task<ApiResult> AuthStore::fetchDevices() {
    if (!m_isOnline) {
        ApiResult refused;
        refused.record = Json{{"success", false}, {"message", "Cannot fetch active devices while offline."}};
        co_return refused;
    }
    co_return co_await m_client.getDevices();
}

QCoro::Task<ApiResult> AuthStore::revokeDevice(const std::string& identifier) {
    if (!m_isOnline) {
        ApiResult refused;
        refused.record = Json{{"success", false}, {"message", "Cannot revoke devices while offline."}};
        co_return refused;
    }
    co_return co_await m_client.revokeDevice(identifier);
}

QCoro::Task<ApiResult> AuthStore::registerDevice(const Json& code, bool isSafe,
                                                 const std::string& fingerPrint, const std::string& runtime) {
    if (!m_isOnline)
        co_return ApiResult::failure(0, "Terminal is offline.");
    const auto self = m_lifetime.watch();
    ApiResult result = co_await m_client.registerDevice(code, isSafe, fingerPrint, runtime);
    if (!self.alive())
        co_return ApiResult::failure(0, "The terminal was closed.");
    const Json& key = result.member("key");
    if (result.success() && key.is_string() && !key.get<std::string>().empty()) {
        m_terminalToken = key.get<std::string>();
        persist("terminal_token", m_terminalToken);
        emit pairingChanged();
    }
    co_return result;
}

QCoro::Task<ApiResult> AuthStore::activate_and_load_data() {
    if (!m_isOnline)
        co_return ApiResult::failure(0, "Terminal is offline.");
    const auto self = m_lifetime.watch();
    ApiResult result = co_await m_client.activate_and_load_data(m_terminalToken);
    if (!self.alive())
        co_return ApiResult::failure(0, "The terminal was closed.");
    const Json& success = result.member("success");
    if (success.is_boolean() && !success.get<bool>() && result.statusIs("pairing")) {
        clearLocalSession();
        m_terminalToken.clear();
        emit pairingChanged();
    } else if (result.success() && result.statusIs("active")) {
        const auto listOf = [&result](const char* key) {
            const Json& value = result.member(key);
            return value.is_array() ? value : Json::array();
        };
        m_branches = listOf("branches");
        m_stores = listOf("stores");
        m_staffs = listOf("staffs");
        persistJson("staffs", m_staffs);
        const Json& client = result.member("client");
        persistJson("business", client.is_null() ? Json::object() : client);
        const Json& name = result.member("terminal_name");
        m_terminalName =
            name.is_string() && !name.get<std::string>().empty() ? name.get<std::string>() : "Terminal";
        persist("terminal_name", *m_terminalName);
        emit choicesChanged();
        emit pairingChanged();
    }
    co_return result;
}

QCoro::Task<ApiResult> AuthStore::login(const std::string& email, const std::string& password) {
    if (!m_isOnline)
        co_return loginOffline(email, password);
    const quint64 signOutsBefore = m_signOuts;
    const auto self = m_lifetime.watch();
    ApiResult result = co_await m_client.login(email, password, m_terminalToken);
    if (!self.alive())
        co_return ApiResult::failure(0, "The terminal was closed.");
    if (m_signOuts != signOutsBefore)
        co_return ApiResult::failure(0, "Signed out while signing in. Sign in again.");
    const Json& data = result.member("data");
    if (!result.success() || !data.is_object())
        co_return result;
    const auto token = data.find("token");
    const std::string received =
        token != data.end() && token->is_string() ? token->get<std::string>() : std::string{};
    // The token becomes a header line of every later request: anything but visible ASCII could
    // end that line and add headers of the answer's choosing.
    if (!isPlainHeaderValue(received))
        co_return ApiResult::failure(0, "The back office sent a session token this terminal cannot use. "
                                        "Sign in again, and report it if it persists.");
    const std::optional<std::string> replaced = m_token;
    m_token = received;
    const auto user = data.find("user");
    m_user = user != data.end() ? *user : Json(nullptr);
    const auto abilities = data.find("abilities");
    m_abilities =
        abilities != data.end() && !abilities->is_null() ? *abilities : ApiClient::defaultAbilities();
    // One write, so that a power cut mid sign-in leaves the old session or the new one whole.
    std::vector<LocalStore::Change> session = {
        {"pos_auth_token", *m_token},
        {"pos_auth_user", dumpJson(m_user)},
        {"pos_auth_abilities", dumpJson(m_abilities)},
        {"pos_is_locked", openLockRecord(*m_token)},
    };
    // A sign-out removed the stored pairing but kept it for this run; the back office has just
    // accepted it again, so it is stored again and a restart finds the terminal still paired.
    if (!m_terminalToken.empty())
        session.emplace_back("terminal_token", m_terminalToken);
    if (m_terminalName)
        session.emplace_back("terminal_name", *m_terminalName);
    if (const auto verifier = OfflineVerifier::make(email, password, m_verifierCost)) {
        session.emplace_back("pos_auth_verifier", dumpJson(*verifier));
        session.emplace_back(StaffVerifiersKey, dumpJson(withStaffVerifier(email, *verifier)));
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

ApiResult AuthStore::loginOffline(const std::string& email, const std::string& password) {
    if (const qint64 wait = m_throttle.waitMs(); wait > 0) {
        const qint64 seconds = (wait + 999) / 1000;
        return ApiResult::failure(0, "Too many failed offline sign-ins. Try again in " +
                                         std::to_string(seconds) + (seconds == 1 ? " second." : " seconds."));
    }
    const auto userEmail = m_user.is_object() ? m_user.find("email") : m_user.end();
    const bool hasCachedUser = m_user.is_object() && userEmail != m_user.end() && userEmail->is_string();
    bool accepted = false;
    std::string signedIn;
    if (hasCachedUser) {
        const std::string cachedEmail = userEmail->get<std::string>();
        signedIn = email.empty() ? cachedEmail : email;
        // The cashier of the session, or another staff member of this terminal who has signed in
        // online here before (a change of cashier while offline).
        const bool sameUser = signedIn == cachedEmail;
        const bool changeOfCashier = !sameUser && staffEmail(m_staff) == signedIn;
        if (sameUser || changeOfCashier) {
            // Each staff member's own verifier; the last sign-in's for a store written before
            // there was one per staff member.
            const StoredRead all = m_storage.readChecked(StaffVerifiersKey);
            const StoredRead last = sameUser ? m_storage.readChecked("pos_auth_verifier") : StoredRead{};
            // Not a wrong PIN, so not counted: the record itself is not one this terminal wrote.
            if (all.failed() || last.failed())
                return ApiResult::failure(0, "The offline sign-in record on this terminal could not be "
                                             "verified. Connect to the network and sign in online.");
            const std::optional<Json> verifiers = all.hasValue() ? parseJson(all.value) : std::nullopt;
            std::optional<Json> verifier = verifiers ? memberOf(*verifiers, signedIn) : std::nullopt;
            if (!verifier && last.hasValue())
                verifier = parseJson(last.value);
            accepted = verifier && OfflineVerifier::matches(*verifier, signedIn, password);
        }
    }
    if (!accepted) {
        m_throttle.recordFailure();
        return ApiResult::failure(0, "Terminal is offline. Offline unlock only available for cached user.");
    }
    if (signedIn != staffEmail(m_user)) {
        m_user = m_staff;
        persistJson("pos_auth_user", m_user);
    }
    openSession();
    ApiResult result;
    result.record = Json{{"success", true}, {"offline", true}, {"data", Json{{"user", m_user}}}};
    return result;
}

std::optional<Json> AuthStore::memberOf(const Json& record, const std::string& key) {
    const auto member = record.is_object() ? record.find(key) : record.end();
    return record.is_object() && member != record.end() ? std::optional<Json>(*member) : std::nullopt;
}

std::string AuthStore::staffEmail(const Json& record) {
    const auto email = record.is_object() ? record.find("email") : record.end();
    return record.is_object() && email != record.end() && email->is_string() ? email->get<std::string>()
                                                                             : std::string{};
}

// The stored verifiers of every staff member who signed in online here, with this one's replaced.
// A record that cannot be read starts afresh: it only ever allows sign-ins, so losing it locks no
// one out who can reach the back office.
Json AuthStore::withStaffVerifier(const std::string& email, const Json& verifier) const {
    const StoredRead stored = m_storage.readChecked(StaffVerifiersKey);
    std::optional<Json> all = stored.hasValue() ? parseJson(stored.value) : std::nullopt;
    if (!all || !all->is_object())
        all = Json::object();
    (*all)[email] = verifier;
    return *all;
}

void AuthStore::openSession() {
    m_throttle.reset();
    writeLock(false);
    setState(SessionState::Authenticated);
    updatesync_status();
}

void AuthStore::chooseBranche(Json branche) {
    persistJson("branche", branche);
    m_branche = std::move(branche);
    emit choicesChanged();
}

void AuthStore::chooseStore(Json store) {
    persistJson("store", store);
    m_store = std::move(store);
    emit choicesChanged();
}

void AuthStore::chooseStaff(Json staff) {
    persistJson("staff", staff);
    m_staff = std::move(staff);
    emit choicesChanged();
}

void AuthStore::persistJson(const std::string& key, const Json& value) {
    persist(key, dumpJson(value));
}

void AuthStore::clearLocalSession() {
    m_token.reset();
    m_user = nullptr;
    m_abilities = Json::array();
    m_isLocked = false;
    m_lockUnverified = false;
    ++m_signOuts;
    setState(SessionState::LoggedOut);
    std::vector<LocalStore::Change> removals = StoredCatalogue::removal(m_storage);
    for (const char* key : {"pos_auth_token", "pos_auth_user", "pos_auth_abilities", "pos_is_locked",
                            "pos_auth_verifier", StaffVerifiersKey, "terminal_token", "terminal_name"})
        removals.emplace_back(key, std::nullopt);
    if (!m_storage.writeAll(removals))
        emit storageFailed(QStringLiteral("the sign-out"));
    updatesync_status();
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
    return toVariant(m_user);
}

QStringList AuthStore::abilitiesList() const {
    QStringList list;
    if (m_abilities.is_array())
        for (const auto& ability : m_abilities)
            if (ability.is_string())
                list.append(QString::fromStdString(ability.get<std::string>()));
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
    return toVariant(m_staff);
}
QVariant AuthStore::brancheVariant() const {
    return toVariant(m_branche);
}
QVariant AuthStore::storeVariant() const {
    return toVariant(m_store);
}

std::optional<StaffMember> AuthStore::cashier() const {
    return staffMemberFromJson(m_staff);
}

} // namespace tillora
