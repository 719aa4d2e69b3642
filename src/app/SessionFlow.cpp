#include "SessionFlow.h"

#include "Notifications.h"
#include "backoffice/ApiResult.h"
#include "backoffice/SessionRecordCodec.h"
#include "platform/Clock.h"
#include "platform/LocalStore.h"
#include "platform/Random.h"
#include "platform/TonePlayer.h"
#include "scanning/ScanCode.h"
#include "session/ActivationSteps.h"
#include "session/AuthStore.h"
#include "session/DeviceSessions.h"
#include "session/SignInForm.h"

namespace tillora {
namespace {

// How long the form stays busy before the pairing scan is requested, in milliseconds.
constexpr qint64 PairingScanDelayMs = 1000;

} // namespace

SessionFlow::SessionFlow(Parts parts, QObject* parent)
    : QObject(parent)
    , m_parts(parts) {}

SessionFlow::~SessionFlow() {
    m_parts.clock.cancelTimer(m_waitTick);
}

void SessionFlow::countDownSignInWait() {
    m_parts.clock.cancelTimer(m_waitTick);
    m_waitTick = 0;
    const qint64 wait = m_parts.authStore.offlineSignInWaitMs();
    if (wait <= 0) {
        m_parts.signIn.setErrors({}, {});
        return;
    }
    const qint64 seconds = (wait + 999) / 1000;
    m_parts.signIn.setErrors(
        {}, QStringLiteral("Too many failed offline sign-ins. Try again in %1.")
                .arg(seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds)));
    // Again when the shown number of seconds goes down by one.
    m_waitTick = m_parts.clock.startTimer(wait - (seconds - 1) * 1000, [this] { countDownSignInWait(); });
}

// The kind is read as Latin-1 and the title as UTF-8, so only the title and the message may hold
// characters outside Latin-1.
void SessionFlow::notify(const char* kind, const char* title, const QString& message) {
    m_parts.notifications.showToast(QString::fromLatin1(kind), QString::fromUtf8(title), message);
}

// Falls back to "Operator" when the chosen staff record carries no name, so the welcome text never
// ends in a blank.
QString SessionFlow::chosenStaffName() const {
    const StaffMember& staff = m_parts.authStore.staff();
    return staff.isNamed() ? QString::fromStdString(staff.name) : QStringLiteral("Operator");
}

void SessionFlow::lockTerminal() {
    m_parts.authStore.lockTerminal();
    m_parts.devices.setShowLogoutModal(false);
    notify("info", "Terminal Locked", QStringLiteral("POS terminal has been locked."));
}

void SessionFlow::logoutCurrentTerminal() {
    (void)logoutCurrentTerminalTask();
}

QCoro::Task<> SessionFlow::logoutCurrentTerminalTask() {
    // The watch is taken before the wait, while this object surely exists, and lives in the
    // coroutine's own frame. After the wait it is the one thing that may be consulted first:
    // m_parts belongs to this object and may be gone with it.
    const auto self = m_lifetime.watch();
    (void)co_await m_parts.authStore.logout();
    if (!self.alive())
        co_return;
    m_parts.devices.setShowLogoutModal(false);
    // Clears the password so that the next person at the terminal does not find it in the form.
    m_parts.signIn.setPassword({});
    notify("info", "Logged Out", QStringLiteral("Terminal session ended."));
}

void SessionFlow::logoutAllDevices() {
    (void)logoutAllDevicesTask();
}

QCoro::Task<> SessionFlow::logoutAllDevicesTask() {
    const auto self = m_lifetime.watch();
    (void)co_await m_parts.authStore.logoutAll();
    if (!self.alive())
        co_return;
    m_parts.devices.setShowLogoutModal(false);
    m_parts.signIn.setPassword({});
    notify("warning", "Logged Out Everywhere",
           QStringLiteral("All terminal sessions across all devices revoked."));
}

void SessionFlow::openDevicesModal() {
    (void)openDevicesModalTask();
}

// Opens the dialog in its fetching state before asking the server, so the cashier sees it at once
// instead of after the answer.
QCoro::Task<> SessionFlow::openDevicesModalTask() {
    m_parts.devices.setShowLogoutModal(false);
    m_parts.devices.setShowDevicesModal(true);
    m_parts.devices.setFetching(true);
    m_parts.devices.setActionMessage({});
    const auto self = m_lifetime.watch();
    const ApiResult result = co_await m_parts.authStore.fetchDevices();
    if (!self.alive())
        co_return;
    m_parts.devices.setFetching(false);
    if (auto sessions = deviceSessionsIn(result)) {
        m_parts.devices.setDevicesList(std::move(*sessions));
        co_return;
    }
    // When no session list can be read from the answer, the dialog shows a single entry built from
    // this terminal's name rather than staying on the previous list.
    m_parts.devices.setDevicesList({thisTerminalOnly(m_parts.authStore.terminalName())});
}

void SessionFlow::revokeDeviceSession(const QVariant& identifier) {
    (void)revokeDeviceSessionTask(identifier.toString().toStdString());
}

// The identifier is taken by value because the coroutine outlives the caller's temporary string
// and compares against it after the wait.
QCoro::Task<> SessionFlow::revokeDeviceSessionTask(std::string identifier) {
    m_parts.devices.setActionMessage(QStringLiteral("Revoking device token..."));
    const auto self = m_lifetime.watch();
    const ApiResult result = co_await m_parts.authStore.revokeDevice(identifier);
    if (!self.alive())
        co_return;
    m_parts.devices.setActionMessage({});
    if (!result.success()) {
        const std::string message = result.message();
        notify("error", "Revocation Failed",
               message.empty() ? QStringLiteral("Could not revoke session.")
                               : QString::fromStdString(message));
        co_return;
    }
    // The list is filtered here instead of being fetched again, and it is read after the wait, so
    // it starts from what the dialog holds now. An entry is dropped when either its own id or its
    // token id equals the identifier.
    std::vector<DeviceSession> remaining;
    for (const DeviceSession& entry : m_parts.devices.devices())
        if (entry.idText != identifier && entry.tokenIdText != identifier)
            remaining.push_back(entry);
    m_parts.devices.setDevicesList(std::move(remaining));
    notify("success", "Device Revoked", QStringLiteral("Session revoked successfully."));
}

void SessionFlow::triggerManualVerification() {
    (void)triggerManualVerificationTask();
}

QCoro::Task<> SessionFlow::triggerManualVerificationTask() {
    notify("info", "Verifying Token", QStringLiteral("Pinging Ledgerline authentication server..."));
    // Awaited into a variable: GCC 12 miscompiles a co_await inside an if condition.
    const auto self = m_lifetime.watch();
    const bool valid = co_await m_parts.authStore.verifySession();
    if (!self.alive())
        co_return;
    if (valid)
        notify("success", "Token Verified", QStringLiteral("Active session token is valid."));
    else
        notify("error", "Verification Failed", QStringLiteral("Token invalid or server returned 401."));
}

// Clears old errors and keeps the form busy until the timer fires, then asks for the scan and
// releases the form. The callback goes through the lifetime guard because it uses this object a
// second later.
void SessionFlow::init_register_device() {
    m_parts.signIn.setErrors({}, {});
    m_parts.signIn.setLoggingIn(true);
    m_parts.clock.startTimer(PairingScanDelayMs, m_lifetime.guard([this] {
        emit pairingScanRequested();
        m_parts.signIn.setLoggingIn(false);
    }));
}

void SessionFlow::request_actication(const ScanCode& code) {
    (void)requestActivationTask(code);
}

// Accepts a typed code or address, with surrounding blanks removed. Text from which no code can be
// extracted starts no request.
void SessionFlow::submitPairingCode(const QString& typed) {
    if (const auto code = extractCodeFromUrl(typed.trimmed().toStdString()))
        request_actication(*code);
}

// One button serves both ways of pairing: a blank field, including one of spaces only, leads to
// the scan, and anything else is treated as a typed code.
void SessionFlow::registerTerminal(const QString& typed) {
    if (typed.trimmed().isEmpty())
        init_register_device();
    else
        submitPairingCode(typed);
}

// The code is copied into the coroutine, since the caller's reference need not last until the
// server answers.
QCoro::Task<> SessionFlow::requestActivationTask(ScanCode code) {
    if (m_pairingInFlight)
        co_return;
    const auto self = m_lifetime.watch();
    // Declared after the watch, so it is destroyed before it and can still rely on it on every way
    // out.
    const ScopedFlag running(self, m_pairingInFlight);
    m_parts.signIn.setErrors({}, {});
    m_parts.signIn.setLoggingIn(true);
    // A stored identifier is reused, so pairing again presents the same device. A missing or empty
    // one is replaced by a new UUID, which is written before the request so that a retry after a
    // failure sends the same value.
    std::string fingerPrint = m_parts.storage.read("tillora_device_id").value_or("");
    if (fingerPrint.empty())
        fingerPrint = m_parts.random.uuidV4();
    (void)m_parts.storage.write("tillora_device_id", fingerPrint);
    const ApiResult result = co_await m_parts.authStore.registerDevice(code, true, fingerPrint, Runtime);
    if (!self.alive())
        co_return;
    m_parts.signIn.setLoggingIn(false);
    // A refused code is said so; otherwise the cashier sees the field empty and nothing else.
    if (!m_parts.authStore.isPaired()) {
        const std::string message = result.message();
        m_parts.signIn.setErrors({}, message.empty() ? QStringLiteral("This pairing code was not accepted.")
                                                     : QString::fromStdString(message));
    }
}

void SessionFlow::activate_and_load_data() {
    (void)activateTask();
}

// The reload is requested only once activation has finished, whatever it returned; a second call
// while one is running does not request its own.
QCoro::Task<> SessionFlow::activateTask() {
    if (m_activationInFlight)
        co_return;
    const auto self = m_lifetime.watch();
    const ScopedFlag running(self, m_activationInFlight);
    (void)co_await m_parts.authStore.activate_and_load_data();
    if (!self.alive())
        co_return;
    emit catalogueReloadRequested();
}

void SessionFlow::checkPairing() {
    (void)checkPairingTask();
}

// Only the activation's answer may forget the pairing: a refused sign-in is a reason to ask, not
// proof. Whatever it answers, the queued sales stay where they are.
QCoro::Task<> SessionFlow::checkPairingTask() {
    if (m_activationInFlight)
        co_return;
    const auto self = m_lifetime.watch();
    const ScopedFlag running(self, m_activationInFlight);
    const ApiResult result = co_await m_parts.authStore.activate_and_load_data();
    if (!self.alive())
        co_return;
    if (!m_parts.authStore.isPaired()) {
        m_parts.signIn.setErrors({}, {});
        notify("warning", "Pair This Terminal",
               QStringLiteral(
                   "The back office no longer knows this terminal. Scan or type a new pairing code."));
        co_return;
    }
    if (result.success()) {
        m_parts.signIn.setErrors({}, QStringLiteral("The back office still knows this terminal. Try the PIN "
                                                    "again, or ask a manager to check its account."));
        emit catalogueReloadRequested();
        co_return;
    }
    const std::string message = result.message();
    m_parts.signIn.setErrors({},
                             message.empty()
                                 ? QStringLiteral("The back office could not be asked. Try again.")
                                 : QString::fromStdString(message),
                             true);
}

// The interface passes a row number. A negative index or one past the end changes nothing; with
// three branches only 0 to 2 are accepted. The store and cashier choices below keep the same rule.
void SessionFlow::set_device_branche(int index) {
    const auto& list = m_parts.authStore.branches();
    if (index >= 0 && static_cast<std::size_t>(index) < list.size())
        set_device_branche(list[static_cast<std::size_t>(index)]);
}

void SessionFlow::set_device_store(int index) {
    const auto& list = m_parts.authStore.stores();
    if (index >= 0 && static_cast<std::size_t>(index) < list.size())
        set_device_store(list[static_cast<std::size_t>(index)]);
}

void SessionFlow::set_device_user(int index) {
    const auto& list = m_parts.authStore.staffs();
    if (index >= 0 && static_cast<std::size_t>(index) < list.size())
        set_device_user(list[static_cast<std::size_t>(index)]);
}

void SessionFlow::set_device_branche(const Branch& branche) {
    m_parts.authStore.chooseBranche(branche);
    m_parts.devices.setShowLogoutModal(false);
}

void SessionFlow::set_device_store(const Store& store) {
    m_parts.authStore.chooseStore(store);
}

void SessionFlow::set_device_user(const StaffMember& staff) {
    m_parts.authStore.chooseStaff(staff);
}

// Refused while a sign-in is running, because its answer still belongs to the cashier being signed
// in. Clearing the entry keeps one cashier's digits out of the next one's PIN.
void SessionFlow::switchCashier() {
    if (m_signInInFlight)
        return;
    m_parts.signIn.setPinEntry({});
    m_parts.signIn.setErrors({}, {});
    m_parts.steps.setSwitchingCashier(true);
}

void SessionFlow::keepCashier() {
    m_parts.steps.setSwitchingCashier(false);
}

// Takes one key of the PIN pad: "C" clears, the check mark submits, the erase sign removes a
// digit, and other keys count only if they are digits. With "123" entered, "4" makes "1234" and
// submits it at once, without the check mark.
void SessionFlow::pin_input(const QString& key) {
    if (key == QLatin1String("C")) {
        m_parts.signIn.setPinEntry({});
        return;
    }
    if (key == QStringLiteral("\u2713")) {
        verifyPin();
        return;
    }
    // The keyboard's Backspace: one digit back.
    if (key == QStringLiteral("\u232B")) {
        // The count is limited to the entry's length because chopped() must not be asked to remove
        // more characters than there are; on an empty entry it removes none.
        m_parts.signIn.setPinEntry(
            m_parts.signIn.pinEntry().chopped(std::min<qsizetype>(1, m_parts.signIn.pinEntry().size())));
        return;
    }
    // isDigit() also accepts digits of other scripts, such as Arabic-Indic ones; the comparison
    // with '9' keeps the PIN to 0 to 9.
    if (key.size() != 1 || !key[0].isDigit() || key[0].unicode() > '9')
        return;
    const QString entry = m_parts.signIn.pinEntry();
    if (entry.size() >= 4)
        return;
    m_parts.signIn.setPinEntry(entry + key);
    if (m_parts.signIn.pinEntry().size() == 4)
        verifyPin();
}

// Signs in through the ordinary form, with the chosen cashier's email and the PIN as password.
// Without a chosen cashier it returns and leaves the entry as it is.
void SessionFlow::verifyPin() {
    const StaffMember& staff = m_parts.authStore.staff();
    if (!staff.isObject)
        return;
    m_parts.signIn.setPassword(m_parts.signIn.pinEntry());
    m_parts.signIn.setEmail(QString::fromStdString(staff.email));
    (void)submitLoginTask();
    // May be cleared straight away: the PIN was already copied into the password, and the sign-in
    // coroutine runs up to its first wait before returning here.
    m_parts.signIn.setPinEntry({});
}

void SessionFlow::submit_login() {
    (void)submitLoginTask();
}

QCoro::Task<> SessionFlow::submitLoginTask() {
    if (m_signInInFlight)
        co_return;
    const auto self = m_lifetime.watch();
    const ScopedFlag running(self, m_signInInFlight);
    SignInForm& form = m_parts.signIn;
    form.setErrors({}, {});
    form.setLoggingIn(true);
    const QString email = form.email();
    const QString password = form.password();
    QVariantMap fieldErrors;
    if (email.isEmpty() || !email.contains(QLatin1Char('@')))
        fieldErrors.insert(QStringLiteral("email"),
                           QStringList{QStringLiteral("Please enter a valid email address.")});
    if (password.isEmpty())
        fieldErrors.insert(QStringLiteral("password"), QStringList{QStringLiteral("Password is required.")});
    if (!fieldErrors.isEmpty()) {
        form.setErrors(fieldErrors, {});
        form.setLoggingIn(false);
        co_return;
    }

    const ApiResult result = co_await m_parts.authStore.login(email.toStdString(), password.toStdString());
    if (!self.alive())
        co_return;
    form.setLoggingIn(false);
    // A success that opened no session (no `data`) is reported as the failure it is.
    const bool opened = signInAnswerIn(result).has_value();
    m_parts.clock.cancelTimer(m_waitTick);
    m_waitTick = 0;
    if (opened) {
        form.setPassword({});
        form.setErrors({}, {});
        notify("success", "Authentication Successful", QStringLiteral("Welcome back, ") + chosenStaffName());
        m_parts.tones.play(QStringLiteral("success"));
        co_return;
    }
    const std::string message = result.message();
    const auto errors = result.statusIs(422) ? result.fieldErrors() : std::nullopt;
    const bool terminalRefused = result.refusesTheCaller();
    if (errors) {
        form.setErrors(*errors,
                       message.empty() ? QStringLiteral("Please fix validation errors.")
                                       : QString::fromStdString(message),
                       terminalRefused);
    } else {
        form.setErrors({},
                       message.empty() ? QStringLiteral("Authentication failed. Please verify credentials.")
                                       : QString::fromStdString(message),
                       terminalRefused);
        if (m_parts.authStore.offlineSignInWaitMs() > 0)
            countDownSignInWait();
    }
    m_parts.tones.play(QStringLiteral("error"));
}

} // namespace tillora
