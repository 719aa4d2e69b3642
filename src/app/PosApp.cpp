#include "PosApp.h"

#include "Appearance.h"
#include "Notifications.h"
#include "backoffice/Json.h"
#include "platform/Clock.h"
#include "platform/LocalStore.h"
#include "platform/Reachability.h"
#include "platform/TonePlayer.h"
#include "scanning/CameraScanner.h"
#include "selling/Baskets.h"
#include "selling/Catalog.h"
#include "selling/Checkout.h"
#include "selling/PendingSales.h"
#include "session/AuthStore.h"
#include "session/DeviceSessions.h"
#include "session/SignInForm.h"

#include <QDateTime>
#include <QLocale>

namespace tillora {
namespace {

// A stored record that parses, or nothing.
std::optional<Json> parsedRecord(const std::optional<std::string>& text) {
    if (!text || text->empty())
        return std::nullopt;
    return parseJson(*text);
}

QString localHoursAndMinutes(qint64 ms) {
    const QTime time = QDateTime::fromMSecsSinceEpoch(ms).time();
    return QLocale().toString(time, QStringLiteral("HH:mm"));
}

} // namespace

PosApp::PosApp(Ports ports, QObject* parent)
    : QObject(parent)
    , m_ports(ports)
    , m_catalog(new Catalog(this))
    , m_baskets(new Baskets(this))
    , m_checkout(new Checkout(this))
    , m_pendingSales(new PendingSales(this))
    , m_scanner(new CameraScanner(this))
    , m_signIn(new SignInForm(this))
    , m_deviceSessions(new DeviceSessions(this))
    , m_notifications(new Notifications(ports.clock, this))
    , m_appearance(new Appearance(ports.storage, this)) {
    ShiftStats fresh;
    fresh.startTime = localHoursAndMinutes(ports.clock.nowMs()).toStdString();
    m_checkout->setShiftStats(fresh);
    connect(m_appearance, &Appearance::storageFailed, this, &PosApp::reportStorageFailure);
}

PosApp::~PosApp() = default;

QVariantMap PosApp::config() const {
    return {{QStringLiteral("store_name"), StoreName},
            {QStringLiteral("currency"), Currency},
            {QStringLiteral("tax_rate"), TaxRate}};
}

void PosApp::init() {
    AuthStore::Options options;
    options.onOfflineSync = [this] {
        m_notifications->showToast(QStringLiteral("info"), QStringLiteral("Data Synchronized"),
                                   QStringLiteral("Background offline transactions synchronized with Ledgerline server."));
    };
    m_authStore = std::make_unique<AuthStore>(
        AuthStore::Ports{m_ports.storage, m_ports.reachability, m_ports.random, m_ports.clock, m_ports.transport,
                         m_ports.baseUrl},
        std::move(options));
    connect(m_authStore.get(), &AuthStore::sessionChanged, this, &PosApp::statusChanged);
    connect(m_authStore.get(), &AuthStore::syncStatusChanged, this, &PosApp::statusChanged);
    connect(m_authStore.get(), &AuthStore::isOnlineChanged, this, &PosApp::statusChanged);
    connect(m_authStore.get(), &AuthStore::storageFailed, this, &PosApp::reportStorageFailure);
    m_session = std::make_unique<SessionFlow>(SessionFlow::Parts{
        *m_authStore, *m_signIn, *m_deviceSessions, *m_notifications, m_ports.tones, m_ports.clock, m_ports.storage,
        m_ports.random, [this] { load_stock(); }, [] {
            // The camera's registration mode arrives with the scanner.
        }});
    emit authStoreChanged();

    m_isOnlineMode = m_authStore->isOnline();
    m_appearance->restoreStoredTheme();

    const LocalStore& storage = m_ports.storage;
    const auto products = storage.read("products");
    const auto staffs = storage.read("staffs");
    const auto staff = storage.read("staff");
    const auto store = storage.read("store");
    const auto branche = storage.read("branche");
    m_authStore->setTerminalName(storage.read("terminal_name"));
    restoreSelling(products, staffs, staff, store, branche);
    restorePendingSales();

    m_baskets->startWith(newCart(m_ports.clock, m_ports.random));
    restoreShiftStats();

    m_keysSubscribed = true;
    connect(&m_ports.reachability, &Reachability::online, this, &PosApp::onOnline);
    connect(&m_ports.reachability, &Reachability::offline, this, &PosApp::onOffline);

    m_scanner->enumerate_cameras();
    emit statusChanged();
}

void PosApp::restoreSelling(const std::optional<std::string>& products, const std::optional<std::string>& staffs,
                            const std::optional<std::string>& staff, const std::optional<std::string>& store,
                            const std::optional<std::string>& branche) {
    m_catalog->restoreFromStoredText(products);

    if (staffs && !staffs->empty()) {
        auto parsed = parseJson(*staffs);
        m_authStore->setStaffs(parsed ? std::move(*parsed) : Json::array());
    }
    if (auto record = parsedRecord(staff)) {
        m_authStore->setStaff(*record);
        m_authStore->setUser(std::move(*record));
    }
    if (auto record = parsedRecord(store))
        m_authStore->setStore(std::move(*record));
    if (auto record = parsedRecord(branche))
        m_authStore->setBranche(std::move(*record));
}

void PosApp::restorePendingSales() {
    const auto stored = m_ports.storage.read("pending_sales");
    m_pendingSales->restoreFromStoredText(stored);
    if (!stored || stored->empty())
        return;
    const auto parsed = parseJson(*stored);
    if (parsed && parsed->is_array())
        return;
    // The queue would overwrite this text at its next write: keep the unreadable sales aside
    // so that nobody's money vanishes with it.
    const std::string asideKey = "pending_sales.unreadable-" + std::to_string(m_ports.clock.nowMs());
    if (!m_ports.storage.write(asideKey, *stored))
        reportStorageFailure(QString::fromStdString(asideKey));
}

void PosApp::restoreShiftStats() {
    if (const auto record = parsedRecord(m_ports.storage.read("pos_shift_stats")); record && record->is_object())
        m_checkout->setShiftStats(ShiftStats::fromJson(*record));
}

void PosApp::load_stock() {
    // The catalogue load arrives with the back-office client.
}

void PosApp::playSound(const QString& kind) { m_ports.tones.play(kind); }

void PosApp::openCheckout() { m_checkout->setShowCheckoutModal(true); }

void PosApp::handleConnectionRestored() {
    // The pending-sales synchronisation arrives with the queue.
}

bool PosApp::handleKey(int key, Qt::KeyboardModifiers modifiers) {
    if (!m_keysSubscribed)
        return false;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (key == Qt::Key_F2) {
        emit focusBarcodeFieldRequested();
        return true;
    }
    if (key == Qt::Key_F9 || (enter && modifiers.testFlag(Qt::ControlModifier))) {
        if (!m_baskets->lines().empty() && isAuthenticated())
            openCheckout();
        return true;
    }
    return false;
}

void PosApp::onOnline() {
    m_isOnlineMode = true;
    emit statusChanged();
    handleConnectionRestored();
}

void PosApp::onOffline() {
    m_isOnlineMode = false;
    m_authStore->setOnline(false);
    emit statusChanged();
    m_notifications->showToast(QStringLiteral("warning"), QStringLiteral("Offline Mode"),
                               QStringLiteral("Connection lost. Sales will queue locally."));
}

void PosApp::reportStorageFailure(const QString& what) {
    m_notifications->showToast(QStringLiteral("error"), QStringLiteral("Storage Error"),
                               QStringLiteral("Could not save %1 on this terminal.").arg(what));
}

bool PosApp::isAuthenticated() const {
    return m_authStore && m_authStore->sessionStatus() == QStringLiteral("authenticated") &&
           m_authStore->hasToken() && !m_authStore->isLocked();
}

bool PosApp::isLocked() const {
    if (!m_authStore)
        return false;
    const QString status = m_authStore->sessionStatus();
    return m_authStore->isLocked() || status == QStringLiteral("locked") ||
           status == QStringLiteral("reauth_required");
}

QString PosApp::syncStatusText() const {
    if (!m_authStore)
        return QStringLiteral("Initializing");
    if (m_authStore->sessionStatus() == QStringLiteral("reauth_required"))
        return QStringLiteral("Re-Auth Required");
    if (!m_isOnlineMode || !m_authStore->isOnline())
        return QStringLiteral("Offline Mode (Cached)");
    if (m_authStore->syncStatus() == QStringLiteral("syncing"))
        return QStringLiteral("Syncing...");
    return QStringLiteral("Online");
}

QVariantMap PosApp::syncStatusBadgeClass() const {
    const auto badge = [](const char* token, bool pulsing) {
        return QVariantMap{{QStringLiteral("token"), QString::fromLatin1(token)},
                           {QStringLiteral("pulsing"), pulsing}};
    };
    if (!m_authStore)
        return badge("pos-muted", false);
    if (m_authStore->sessionStatus() == QStringLiteral("reauth_required"))
        return badge("pos-danger", true);
    if (!m_isOnlineMode || !m_authStore->isOnline())
        return badge("pos-warning", false);
    if (m_authStore->syncStatus() == QStringLiteral("syncing"))
        return badge("pos-accent", true);
    return badge("pos-success", false);
}

} // namespace tillora
