#include "AuthStore.h"

#include "backoffice/JsonVariant.h"
#include "platform/LocalStore.h"
#include "platform/Random.h"
#include "platform/Reachability.h"

namespace tillora {
namespace {

Json defaultAbilities() {
    Json list = Json::array();
    for (const char* ability : AuthStore::DefaultAbilities)
        list.push_back(ability);
    return list;
}

// A stored JSON value, or null when the key is missing, empty or does not parse.
Json readJson(const LocalStore& storage, const std::string& key) {
    const auto text = storage.read(key);
    if (!text || text->empty())
        return nullptr;
    auto parsed = parseJson(*text);
    return parsed ? std::move(*parsed) : Json(nullptr);
}

} // namespace

AuthStore::AuthStore(Ports ports, Options options, QObject* parent)
    : QObject(parent)
    , m_storage(ports.storage)
    , m_reachability(ports.reachability)
    , m_random(ports.random)
    , m_client(ports.transport, ports.clock, ports.storage, ports.baseUrl,
               ApiClient::Options{std::nullopt, [this] { return m_token; },
                                  [this](const Json&) { handleUnauthorized(); }})
    , m_syncCallback(std::move(options.onOfflineSync))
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

    const Json abilities = readJson(m_storage, "pos_auth_abilities");
    m_abilities = abilities.is_null() ? defaultAbilities() : abilities;

    m_isLocked = m_storage.read("pos_is_locked") == std::optional<std::string>("true");

    if (m_token && !m_user.is_null())
        m_sessionStatus = m_isLocked ? QStringLiteral("locked") : QStringLiteral("authenticated");
    else
        m_sessionStatus = QStringLiteral("logged_out");

    m_isOnline = m_reachability.isOnline();
    updatesync_status();
    connect(&m_reachability, &Reachability::online, this, [this] { handleNetworkChange(true); });
    connect(&m_reachability, &Reachability::offline, this, [this] { handleNetworkChange(false); });
}

void AuthStore::setTerminalName(std::optional<std::string> name) {
    m_terminalName = std::move(name);
    emit pairingChanged();
}

void AuthStore::setStaffs(Json staffs) {
    m_staffs = std::move(staffs);
    emit choicesChanged();
}

void AuthStore::setStaff(Json staff) {
    m_staff = std::move(staff);
    emit choicesChanged();
}

void AuthStore::setUser(Json user) {
    m_user = std::move(user);
    emit sessionChanged();
}

void AuthStore::setBranche(Json branche) {
    m_branche = std::move(branche);
    emit choicesChanged();
}

void AuthStore::setStore(Json store) {
    m_store = std::move(store);
    emit choicesChanged();
}

void AuthStore::setOnline(bool online) {
    if (m_isOnline == online)
        return;
    m_isOnline = online;
    emit isOnlineChanged();
}

void AuthStore::updatesync_status() {
    if (!m_isOnline)
        setSyncStatus(QStringLiteral("offline"));
    else if (m_sessionStatus == QStringLiteral("reauth_required"))
        setSyncStatus(QStringLiteral("reauth_required"));
    else
        setSyncStatus(QStringLiteral("synced"));
}

void AuthStore::handleNetworkChange(bool online) {
    setOnline(online);
    updatesync_status();
}

void AuthStore::handleUnauthorized() {
    m_isLocked = true;
    setSessionStatus(QStringLiteral("reauth_required"));
    setSyncStatus(QStringLiteral("reauth_required"));
    persist("pos_is_locked", "true");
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
    m_isLocked = true;
    setSessionStatus(QStringLiteral("locked"));
    persist("pos_is_locked", "true");
}

void AuthStore::clearLocalSession() {
    m_token.reset();
    m_user = nullptr;
    m_abilities = Json::array();
    m_isLocked = false;
    setSessionStatus(QStringLiteral("logged_out"));
    for (const char* key : {"pos_auth_token", "pos_auth_user", "pos_auth_abilities", "pos_is_locked",
                            "pos_auth_verifier", "products", "terminal_token", "terminal_name"})
        forget(key);
    updatesync_status();
}

void AuthStore::setSessionStatus(const QString& status) {
    m_sessionStatus = status;
    emit sessionChanged();
}

void AuthStore::setSyncStatus(const QString& status) {
    if (m_syncStatus == status)
        return;
    m_syncStatus = status;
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

QVariant AuthStore::userVariant() const { return toVariant(m_user); }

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

QVariant AuthStore::staffsVariant() const { return toVariant(m_staffs); }
QVariant AuthStore::branchesVariant() const { return toVariant(m_branches); }
QVariant AuthStore::storesVariant() const { return toVariant(m_stores); }
QVariant AuthStore::staffVariant() const { return toVariant(m_staff); }
QVariant AuthStore::brancheVariant() const { return toVariant(m_branche); }
QVariant AuthStore::storeVariant() const { return toVariant(m_store); }

} // namespace tillora
