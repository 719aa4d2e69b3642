#include "PosApp.h"

#include "Appearance.h"
#include "Notifications.h"
#include "platform/Clock.h"
#include "platform/LocalStore.h"
#include "platform/QrCodeImage.h"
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

#include <cmath>

namespace tillora {

// The whole object graph, built and connected here and nowhere else.
PosApp::PosApp(Ports ports, QObject* parent)
    : QObject(parent)
    , m_ports(ports)
    , m_authStore(std::make_unique<AuthStore>(
          AuthStore::Ports{ports.storage, ports.reachability, ports.random, ports.clock, ports.transport,
                           ports.baseUrl},
          AuthStore::Options{OfflineVerifier::unlockCost(), &ports.verifierHashing}))
    , m_sender(m_authStore->client())
    , m_activationSteps(std::make_unique<ActivationSteps>(*m_authStore)) {
    AuthStore& session = *m_authStore;
    m_notifications = new Notifications(ports.clock, this);
    m_appearance = new Appearance(ports.storage, this);
    m_storageHealth = new StorageHealth(this);
    m_signIn = new SignInForm(this);
    m_deviceSessions = new DeviceSessions(this);

    m_catalog = new Catalog(ports.storage, this);
    m_baskets = new Baskets(
        {*m_catalog, *this, session, ports.clock, ports.random, ports.storage, TaxRate, Currency}, this);
    m_catalog->setHolds(m_baskets);
    m_pendingSales = new PendingSales({m_sender, ports.storage, ports.clock, *this, session, Currency}, this);
    m_queueWorker = new QueueWorker({*m_pendingSales, ports.clock, ports.random}, this);
    m_catalog->setQueued(m_pendingSales);
    m_shiftBook = new ShiftBook({ports.storage, ports.clock, ports.random}, this);
    m_shiftDesk = new ShiftDesk(
        {*m_shiftBook, session, *m_pendingSales, *this, *this, *this, ports.clock, Currency}, this);
    m_receiptNumbers = std::make_unique<ReceiptNumbers>(ports.storage, session.deviceId().toStdString());
    m_checkout = new Checkout({*m_baskets, *m_catalog, *m_pendingSales, m_sender, ports.storage, ports.clock,
                               ports.random, *this, *m_shiftBook, *m_receiptNumbers, session, Currency},
                              this);
    m_journal = new SalesJournal(
        {ports.storage, *m_pendingSales, ports.clock, Currency, session.deviceId().toUpper()}, this);
    m_refunds =
        new Refunds({ports.storage, *m_pendingSales, m_sender, *m_catalog, *m_catalog, TaxRate, *m_shiftBook,
                     *m_receiptNumbers, ports.clock, ports.random, *this, session, Currency},
                    this);
    m_drops = new DropConfirmation(*m_baskets, this);
    m_customerDisplay = new CustomerDisplay(*m_baskets, *m_checkout, Currency, this);
    m_basketKeeper = new BasketKeeper({*m_baskets, ports.storage, ports.clock}, this);
    m_scanner = new CameraScanner({ports.camera, ports.decoder, ports.clock, *this}, this);
    m_codes = new CodeScanner({*m_catalog, *m_scanner, *m_baskets, *this, ports.clock}, this);
    m_session = std::make_unique<SessionFlow>(
        SessionFlow::Parts{session, *m_activationSteps, *m_signIn, *m_deviceSessions, *m_notifications,
                           ports.tones, ports.clock, ports.storage, ports.random});

    // Codes the camera reads: products while selling (the lock covers the screen, not the
    // camera), the pairing code while registering.
    connect(m_scanner, &CameraScanner::sellingCodeRead, m_codes, [this](const ScanCode& code) {
        if (sessionIsOpen())
            m_codes->scanQR(code);
    });
    connect(m_scanner, &CameraScanner::pairingCodeRead, m_session.get(),
            [this](const ScanCode& code) { m_session->request_actication(code); });
    connect(m_session.get(), &SessionFlow::pairingScanRequested, m_scanner,
            [this] { m_scanner->startCameraScan(true); });
    connect(m_session.get(), &SessionFlow::catalogueReloadRequested, this, &PosApp::load_stock);
    connect(m_baskets, &Baskets::workingCopyReset, m_scanner, [this] { m_scanner->setManualBarcode({}); });
    connect(m_checkout, &Checkout::printRequested, this, &PosApp::printLastReceipt);

    // The session and the network.
    connect(&session, &AuthStore::sessionChanged, this, &PosApp::statusChanged);
    connect(&session, &AuthStore::sessionChanged, this, &PosApp::followSession);
    connect(&session, &AuthStore::signedOut, m_catalog, &Catalog::clear);
    connect(&session, &AuthStore::syncStatusChanged, this, &PosApp::statusChanged);
    connect(&session, &AuthStore::isOnlineChanged, this, &PosApp::statusChanged);
    connect(&session, &AuthStore::isOnlineChanged, m_pendingSales, &PendingSales::connectivityChanged);
    // Online is what the back office's answers say, not the link: the notices and the queue follow it.
    connect(&session, &AuthStore::isOnlineChanged, this, [this] {
        if (!m_started)
            return;
        if (m_authStore->isOnline())
            onOnline();
        else
            onOffline();
    });
    connect(&session.backOffice(), &BackOfficeReachability::answered, m_queueWorker,
            &QueueWorker::backOfficeAnswered);
    connect(m_pendingSales, &PendingSales::countChanged, m_queueWorker, &QueueWorker::queueChanged);
    connect(&session, &AuthStore::offlineSessionSynced, m_notifications, [this] {
        m_notifications->showToast(
            QStringLiteral("info"), QStringLiteral("Data Synchronized"),
            QStringLiteral("Background offline transactions synchronized with Ledgerline server."));
    });

    // A catalogue with entries no one can sell is told once per load, not once per tap.
    connect(m_catalog, &Catalog::productsReplaced, m_notifications, [this] {
        if (const std::size_t count = m_catalog->unsellableCount(); count > 0)
            m_notifications->showToast(QStringLiteral("warning"), QStringLiteral("Products Not For Sale"),
                                       QStringLiteral("%1 product(s) have a price or stock this terminal "
                                                      "cannot sell. Ask the back office to correct them.")
                                           .arg(count));
        if (const std::size_t shared = m_catalog->sharedRetailCodes(); shared > 0)
            m_notifications->showToast(QStringLiteral("warning"), QStringLiteral("Barcodes Shared"),
                                       QStringLiteral("%1 barcode(s) are printed on more than one product; "
                                                      "scanning one sells the first of them.")
                                           .arg(shared));
    });

    // What the header shows.
    connect(this, &PosApp::statusChanged, this, &PosApp::syncButtonTextChanged);
    connect(m_pendingSales, &PendingSales::countChanged, this, &PosApp::syncButtonTextChanged);
    connect(m_pendingSales, &PendingSales::syncingChanged, this, &PosApp::syncButtonTextChanged);

    // Writes that did not reach the disk.
    connect(&session, &AuthStore::storageFailed, this, &PosApp::reportStorageFailure);
    connect(m_appearance, &Appearance::storageFailed, this, &PosApp::reportStorageFailure);
    connect(m_catalog, &Catalog::storageFailed, this, &PosApp::reportStorageFailure);
    connect(m_checkout, &Checkout::cashSaleKept, this, [this] { (void)openCashDrawer(); });
    connect(m_refunds, &Refunds::cashRefundKept, this, [this] { (void)openCashDrawer(); });
    // A refund kept: its receipt opens in the journal and goes to the printer for the customer.
    connect(m_refunds, &Refunds::refunded, this, [this](const Receipt& receipt) {
        m_journal->refresh();
        m_journal->showReceipt(receipt);
        emit m_shiftDesk->changed();
        printReceipt(receipt, Receipt::Copy::Original);
    });
    // A draft is for the receipt on screen: closing it or going back drops the draft, and so does
    // closing the journal (a refund without a receipt has none on screen).
    connect(m_journal, &SalesJournal::selectionChanged, m_refunds, [this] {
        if (!m_journal->hasSelection())
            m_refunds->cancel();
    });
    connect(m_journal, &SalesJournal::openChanged, m_refunds, [this] {
        if (!m_journal->isOpen())
            m_refunds->cancel();
    });
    // The close ends the cashier's session: the next sign-in counts in the next shift's float.
    connect(m_shiftDesk, &ShiftDesk::shiftClosed, m_session.get(), &SessionFlow::lockTerminal);
    connect(m_pendingSales, &PendingSales::countChanged, m_shiftDesk, &ShiftDesk::changed);
    // A sync run under an open journal: the list shows where each sale stands now.
    connect(m_pendingSales, &PendingSales::countChanged, m_journal, [this] {
        if (m_journal->isOpen() && !m_journal->hasSelection())
            m_journal->refresh();
    });
    // The receipt's header follows the activation's records and the chosen shop.
    connect(&session, &AuthStore::sessionChanged, this, &PosApp::receiptHeaderChanged);
    connect(&session, &AuthStore::choicesChanged, this, &PosApp::receiptHeaderChanged);
    connect(this, &PosApp::receiptHeaderChanged, m_customerDisplay,
            [this] { m_customerDisplay->setShopName(receiptHeader().title); });
    m_customerDisplay->setShopName(receiptHeader().title);
}

void PosApp::printLastReceipt() {
    if (m_checkout->lastReceipt())
        printReceipt(*m_checkout->lastReceipt(), Receipt::Copy::Original);
}

void PosApp::reprintSelectedReceipt() {
    if (m_journal->selectedReceipt())
        reprint(*m_journal->selectedReceipt());
}

void PosApp::reprintLastReceipt() {
    if (m_checkout->lastReceipt())
        reprint(*m_checkout->lastReceipt());
}

void PosApp::reprint(const Receipt& receipt) {
    if (!sessionIsOpen() || !m_printer || m_printingReceipt)
        return;
    if (!m_shiftDesk->countReprint())
        reportStorageFailure(QStringLiteral("the reprint in the shift totals"));
    printReceipt(receipt, Receipt::Copy::Duplicate);
}

void PosApp::refundSelectedReceipt() {
    if (sessionIsOpen() && m_journal->selectedReceipt())
        (void)m_refunds->begin(*m_journal->selectedReceipt());
}

void PosApp::refundWithoutReceipt() {
    if (!sessionIsOpen())
        return;
    m_journal->clearSelection();
    (void)m_refunds->beginWithoutReceipt();
}

void PosApp::printReceipt(const Receipt& receipt, Receipt::Copy copy) {
    if (!m_printer || m_printingReceipt)
        return;
    // Set before the job is queued, so a second request arriving in between is dropped rather than
    // printed twice. The queued lambda holds its own copy of the receipt, since the caller's
    // reference may end before it runs.
    m_printingReceipt = true;
    emit printingReceiptChanged();
    // A printer that draws on the interface thread holds it; the button shows "Printing..." first.
    QMetaObject::invokeMethod(
        this, [this, receipt, copy] { (void)finishPrinting(receipt, copy); }, Qt::QueuedConnection);
}

// Takes the receipt by value, because the coroutine outlives the call that started it. The
// document is made from the header, tax text and copy kind as they stand when printing starts.
QCoro::Task<> PosApp::finishPrinting(Receipt receipt, Receipt::Copy copy) {
    const auto watch = m_lifetime.watch();
    const PrintOutcome outcome =
        co_await m_printer->print(receipt.document(receiptHeader(), Currency, taxPercentText(), copy));
    // The app may have been destroyed while the printer worked. Members, including the flag below,
    // may be touched only after this check.
    if (!watch.alive())
        co_return;
    // Cleared for every outcome, before the outcome is told, so a failed or cancelled print does
    // not block the next one.
    m_printingReceipt = false;
    emit printingReceiptChanged();
    switch (outcome.kind) {
    case PrintOutcome::Kind::Printed:
        notify(QStringLiteral("success"), QStringLiteral("Receipt Printed"),
               QStringLiteral("The receipt went to the printer."));
        break;
    case PrintOutcome::Kind::Cancelled:
        notify(QStringLiteral("info"), QStringLiteral("Printing Cancelled"),
               QStringLiteral("No receipt was printed."));
        break;
    case PrintOutcome::Kind::Failed:
        notify(QStringLiteral("error"), QStringLiteral("Printing Failed"), outcome.error);
        tone(QStringLiteral("error"));
        break;
    }
}

// Used after a kept cash sale or refund. A terminal without a drawer does nothing and shows no
// error. Callers drop the task: a QCoro task starts at once and keeps running without its handle.
QCoro::Task<> PosApp::openCashDrawer() {
    if (m_drawer)
        (void)co_await kickDrawer();
}

// Gives true only when the kick reached the printer, which reports it with the same outcome type
// as a print job. Other outcomes raise the error toast and tone here, so callers need not report
// them again. Callers check m_drawer first, since it is dereferenced unchecked.
QCoro::Task<bool> PosApp::kickDrawer() {
    const auto watch = m_lifetime.watch();
    const PrintOutcome outcome = co_await m_drawer->openDrawer();
    if (!watch.alive())
        co_return false;
    if (outcome.kind == PrintOutcome::Kind::Printed)
        co_return true;
    notify(QStringLiteral("error"), QStringLiteral("Drawer Not Opened"), outcome.error);
    tone(QStringLiteral("error"));
    co_return false;
}

QCoro::Task<bool> PosApp::openDrawer() {
    if (!m_drawer)
        co_return false;
    co_return co_await kickDrawer();
}

// The printer is checked here because printReport() dereferences it as soon as it starts. Without
// a printer the document is dropped.
void PosApp::printDocument(ReceiptDocument document) {
    if (m_printer)
        (void)printReport(std::move(document));
}

QCoro::Task<> PosApp::printReport(ReceiptDocument document) {
    const auto watch = m_lifetime.watch();
    const PrintOutcome outcome = co_await m_printer->print(std::move(document));
    // Only a failure is told; a printed or cancelled report ends silently, unlike a receipt.
    // Reports also leave m_printingReceipt alone, so they neither wait for a receipt nor hold one
    // up.
    if (!watch.alive() || outcome.kind != PrintOutcome::Kind::Failed)
        co_return;
    notify(QStringLiteral("error"), QStringLiteral("Printing Failed"), outcome.error);
    tone(QStringLiteral("error"));
}

ReceiptHeader PosApp::receiptHeader() const {
    return receiptHeaderFor(m_receiptHeaderLines, m_authStore->business(), m_authStore->store(), StoreName);
}

QVariantMap PosApp::receiptHeaderVariant() const {
    const ReceiptHeader header = receiptHeader();
    return {{QStringLiteral("title"), header.title}, {QStringLiteral("lines"), header.lines}};
}

void PosApp::setReceiptHeaderLines(QStringList lines) {
    m_receiptHeaderLines = std::move(lines);
    emit receiptHeaderChanged();
}

bool PosApp::fitsPaymentQr(const QString& text) {
    return !qrCodeImage(text, 1).isNull();
}

void PosApp::setPaymentQr(const QString& text) {
    // Five pixels a module: a phone reads it from across the counter at any window size.
    m_paymentQrSource = qrCodeDataUrl(text, 5);
    emit paymentQrChanged();
}

void PosApp::setCashDrawer(CashDrawer* drawer) {
    // Setting the same drawer again emits nothing. The pointer is kept without taking ownership,
    // so the drawer must outlive its use here or be replaced first.
    if (m_drawer == drawer)
        return;
    m_drawer = drawer;
    emit cashDrawerChanged();
}

void PosApp::noSale() {
    if (m_drawer && sessionIsOpen())
        (void)openDrawerWithoutSale();
}

QCoro::Task<> PosApp::openDrawerWithoutSale() {
    // Counted only once the printer took the kick: a drawer that stayed shut was not opened.
    const bool opened = co_await kickDrawer();
    // False also covers an app destroyed during the kick, so the members below are not touched in
    // that case.
    if (!opened)
        co_return;
    // The drawer is already open, so a total that could not be saved is reported and the cashier
    // still gets the notice.
    if (!m_shiftDesk->countNoSale())
        reportStorageFailure(QStringLiteral("the shift totals"));
    notify(QStringLiteral("info"), QStringLiteral("No Sale"),
           QStringLiteral("The cash drawer was opened without a sale."));
}

void PosApp::notify(const QString& kind, const QString& title, const QString& message) {
    m_notifications->showToast(kind, title, message);
}

void PosApp::tone(const QString& kind) {
    m_ports.tones.play(kind);
}

PosApp::~PosApp() {
    // The baskets are written while every unit is still there.
    if (m_started)
        m_basketKeeper->saveNow();
}

QVariantMap PosApp::config() const {
    return {{QStringLiteral("store_name"), StoreName},
            {QStringLiteral("currency"), Currency},
            {QStringLiteral("tax_rate"), TaxRate},
            {QStringLiteral("taxPercentText"), taxPercentText()}};
}

void PosApp::init() {
    (void)m_storageHealth->checkWritable(m_ports.storage);
    m_appearance->restoreStoredTheme();

    m_catalog->restoreFromStore();
    if (m_authStore->lockUnverified())
        m_notifications->showToast(
            QStringLiteral("warning"), QStringLiteral("Lock Not Verified"),
            QStringLiteral("The lock record on this terminal could not be verified, so "
                           "the terminal stays locked. Sign in online to continue."));
    restorePendingSales();
    m_journal->prune();

    // After the queue: a basket whose sale a stop cut short is queued by now, and stays out.
    if (m_basketKeeper->restore())
        m_catalog->subtractHolds();
    else
        m_baskets->startWith(newCart(m_ports.clock, m_ports.random));
    connect(m_baskets, &Baskets::cartsChanged, m_basketKeeper, &BasketKeeper::saveSoon);
    connect(m_baskets, &Baskets::linesChanged, m_basketKeeper, &BasketKeeper::saveSoon);
    connect(m_baskets, &Baskets::customerChanged, m_basketKeeper, &BasketKeeper::saveSoon);
    m_shiftBook->restore();
    m_checkout->announceUnshownSale();

    m_keysSubscribed = true;
    m_started = true;
    m_queueWorker->start();
    m_sessionOpen = sessionIsOpen();
    emit statusChanged();
}

void PosApp::restorePendingSales() {
    (void)m_pendingSales->restore();
}

void PosApp::load_stock() {
    (void)loadStockTask();
}

QCoro::Task<> PosApp::loadStockTask() {
    co_await m_catalog->load_stock(m_authStore->client());
}

// A terminal set up from nothing asks for the catalogue before anyone has signed in, and the back
// office refuses it; the first session then fetches it instead of leaving the grid empty.
void PosApp::followSession() {
    const bool open = sessionIsOpen();
    const bool opened = open && !m_sessionOpen;
    const bool closed = !open && m_sessionOpen;
    m_sessionOpen = open;
    // The selling camera stops when the lock comes up and comes back with the session.
    if (closed && m_scanner->isCameraScanning()) {
        m_scanner->stopCameraScan(false);
        m_cameraPausedByLock = true;
    } else if (opened && m_cameraPausedByLock) {
        m_cameraPausedByLock = false;
        if (!m_scanner->isCameraScanning()) // starting a running camera would stop it
            m_scanner->startCameraScan(false);
    }
    if (opened && m_started && isOnlineMode())
        m_queueWorker->sessionOpened();
    if (opened && m_started && isOnlineMode() && m_catalog->products().empty() &&
        !m_catalog->isLoadingCatalog())
        load_stock();
}

void PosApp::playSound(const QString& kind) {
    m_ports.tones.play(kind);
}

void PosApp::openCheckout() {
    m_checkout->openCheckout();
}

bool PosApp::handleKey(int key, Qt::KeyboardModifiers modifiers, const QString& text, qint64 timestampMs) {
    if (!m_keysSubscribed)
        return false;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (keptFromCheckout(enter, text, timestampMs))
        return true;
    if (key == Qt::Key_Escape && modifiers == Qt::NoModifier)
        return closeTopDialog();
    // Enter on the activation step activates, as its button does (the step has no field to type in).
    if (enter && modifiers == Qt::NoModifier && showAuthOverlay() && m_authStore->isPaired() &&
        m_activationSteps->showActivationButton()) {
        if (!m_signIn->isLoggingIn())
            m_session->activate_and_load_data();
        return true;
    }
    const auto action = counterActionFor(key, modifiers);
    if (!action)
        return false;
    if (*action == CounterAction::KeyMap && m_showKeyMap) {
        setShowKeyMap(false);
        return true;
    }
    // Under a dialog the selling screen's shortcuts do nothing: the dialog holds the keyboard.
    if (dialogOpen())
        return key == Qt::Key_F2 || key == Qt::Key_F9;
    return perform(*action);
}

bool PosApp::perform(CounterAction action) {
    switch (action) {
    case CounterAction::KeyMap:
        setShowKeyMap(true);
        return true;
    case CounterAction::CodeField:
        emit focusBarcodeFieldRequested();
        return true;
    case CounterAction::Pay:
        if (m_baskets->lineCount() > 0 && isAuthenticated())
            openCheckout();
        return true;
    case CounterAction::NoSale:
        if (!m_drawer)
            return false;
        noSale();
        return true;
    default:
        break;
    }
    // The rest act for a signed-in cashier only: behind the lock they do nothing.
    if (!sessionIsOpen())
        return true;
    const int lastLine = m_baskets->lineCount() - 1;
    switch (action) {
    case CounterAction::NewBasket:
        m_baskets->create_cart();
        break;
    case CounterAction::NextBasket:
        m_baskets->switch_cart((m_baskets->activeCartIndex() + 1) % std::max(1, m_baskets->cartCount()));
        break;
    case CounterAction::MoreOfLastLine:
    case CounterAction::LessOfLastLine:
        if (lastLine >= 0)
            (void)m_baskets->updateQuantity(lastLine, action == CounterAction::MoreOfLastLine ? 1 : -1);
        break;
    case CounterAction::RemoveLastLine:
        if (lastLine >= 0)
            m_baskets->removeFromCart(lastLine);
        break;
    case CounterAction::Sync:
        m_pendingSales->manualSyncTrigger();
        break;
    case CounterAction::Journal:
        m_journal->setOpen(true);
        break;
    case CounterAction::ReprintLastReceipt:
        reprintLastReceipt();
        break;
    case CounterAction::Lock:
        m_session->lockTerminal();
        break;
    default:
        break;
    }
    return true;
}

bool PosApp::closeTopDialog() {
    if (m_showKeyMap) {
        setShowKeyMap(false);
        return true;
    }
    if (m_checkout->showShiftModal()) {
        m_checkout->setShowShiftModal(false);
        return true;
    }
    if (!m_drops->question().isEmpty()) {
        m_drops->cancel();
        return true;
    }
    if (m_journal->isOpen()) {
        if (!m_refunds->isProcessing())
            m_journal->setOpen(false);
        return true;
    }
    if (m_pendingSales->isModalOpen()) {
        m_pendingSales->setModalOpen(false);
        return true;
    }
    if (m_pendingSales->showSyncConfirmationModal()) {
        m_pendingSales->setShowSyncConfirmationModal(false);
        return true;
    }
    if (m_checkout->showReceiptModal()) {
        m_checkout->setShowReceiptModal(false);
        return true;
    }
    // A sale being completed keeps its dialog: it closes when the sale is done.
    if (m_checkout->showCheckoutModal()) {
        if (!m_checkout->isProcessing())
            m_checkout->setShowCheckoutModal(false);
        return true;
    }
    if (m_deviceSessions->showDevicesModal()) {
        m_deviceSessions->setShowDevicesModal(false);
        return true;
    }
    if (m_deviceSessions->showLogoutModal()) {
        m_deviceSessions->setShowLogoutModal(false);
        return true;
    }
    return false;
}

void PosApp::setShowKeyMap(bool shown) {
    if (shown == m_showKeyMap)
        return;
    m_showKeyMap = shown;
    emit keyMapChanged();
}

QVariantList PosApp::keyMap() const {
    return counterKeyMap();
}

// A reader scanning while the payment dialog is open would type a code into the cash field; the
// basket cannot change at that point, so the burst is taken back and the cashier told.
bool PosApp::keptFromCheckout(bool enter, const QString& text, qint64 timestampMs) {
    const bool character = text.size() == 1 && text.front().isPrint();
    const auto key =
        enter ? ReaderBurst::Key::Enter : (character ? ReaderBurst::Key::Character : ReaderBurst::Key::Other);
    // Fed before the dialog check, so the detector's timing covers keys typed while the payment
    // dialog is closed as well.
    const ReaderBurst::Seen seen = m_readerBurst.feed(key, timestampMs);
    if (!m_checkout->showCheckoutModal())
        return false;
    // The first key of a run may be the start of a scan or of a typed amount. The cash text is
    // saved now, because by the time a burst is recognised its characters are already in the
    // field.
    if (seen == ReaderBurst::Seen::RunStarted)
        m_checkout->rememberCashBeforeKeys();
    if (seen != ReaderBurst::Seen::Burst)
        return false;
    // Puts back the cash text from before the run. If the field held 20 and a reader then typed
    // 4006, it reads 20 again.
    m_checkout->restoreCashBeforeKeys();
    m_notifications->showToast(QStringLiteral("warning"), QStringLiteral("Scan Ignored"),
                               QStringLiteral("Finish or close the payment before scanning more items."));
    tone(QStringLiteral("error"));
    return true;
}

// The status goes out first, then the pending sales handle the restored connection, and only then
// is the queue worker told.
void PosApp::onOnline() {
    emit statusChanged();
    m_pendingSales->handleConnectionRestored();
    m_queueWorker->backOfficeBack();
}

void PosApp::onOffline() {
    emit statusChanged();
    m_pendingSales->connectivityChanged();
    m_notifications->showToast(QStringLiteral("warning"), QStringLiteral("Offline Mode"),
                               QStringLiteral("Connection lost. Sales will queue locally."));
}

void PosApp::reportStorageFailure(const QString& what) {
    m_notifications->showToast(QStringLiteral("error"), QStringLiteral("Storage Error"),
                               QStringLiteral("Could not save %1 on this terminal.").arg(what));
}

bool PosApp::dialogOpen() const {
    return m_checkout->showCheckoutModal() || m_checkout->showSuccess() || m_checkout->showReceiptModal() ||
           m_checkout->showShiftModal() || m_shiftDesk->awaitingFloat() || m_pendingSales->isModalOpen() ||
           m_pendingSales->showSyncConfirmationModal() || m_deviceSessions->showLogoutModal() ||
           m_deviceSessions->showDevicesModal() || m_journal->isOpen() || m_showKeyMap ||
           !m_drops->question().isEmpty();
}

// Counts as online before start-up ends, so the offline text does not flash up while data is being
// restored. The session queries below take the opposite default and answer false until then.
bool PosApp::isOnlineMode() const {
    return !m_started || m_authStore->isOnline();
}

bool PosApp::isAuthenticated() const {
    return m_started && m_authStore->isOpen();
}

bool PosApp::isLocked() const {
    return m_started && m_authStore->isLockedOut();
}

// The first match wins, so the order is the priority. An offline terminal that also needs a new
// sign-in shows ReauthRequired, and a sync state left over from before the link dropped is hidden
// behind Offline.
PosApp::SyncBadge PosApp::syncBadge() const {
    if (!m_started)
        return SyncBadge::Initializing;
    if (m_authStore->state() == SessionState::ReauthRequired)
        return SyncBadge::ReauthRequired;
    if (!m_authStore->isOnline())
        return SyncBadge::Offline;
    if (m_authStore->syncState() == SyncState::Syncing)
        return SyncBadge::Syncing;
    return SyncBadge::Online;
}

QString PosApp::syncStatusText() const {
    switch (syncBadge()) {
    case SyncBadge::Initializing:
        return QStringLiteral("Initializing");
    case SyncBadge::ReauthRequired:
        return QStringLiteral("Re-Auth Required");
    case SyncBadge::Offline:
        return QStringLiteral("Offline Mode (Cached)");
    case SyncBadge::Syncing:
        return QStringLiteral("Syncing...");
    case SyncBadge::Online:
        // Leaves the switch for the return below, so the function has a result on every path. With
        // no default case, the compiler can warn when a new badge is not handled;
        // syncStatusBadgeClass() does the same.
        break;
    }
    return QStringLiteral("Online");
}

QString PosApp::taxPercentText() {
    // Rounds instead of truncating, because 0.29 * 100 comes out just under 29 and would show as
    // 28. The text is a whole percentage: 0.075 gives 7.5 and shows as 8.
    return QString::number(std::lround(TaxRate * 100));
}

QString PosApp::syncButtonText() const {
    // A running sync hides the other states, and being offline hides the count: with three sales
    // queued the button reads "3 pending" online but "Offline" without the back office.
    if (m_pendingSales->isSyncing())
        return QStringLiteral("Syncing...");
    if (!isOnlineMode())
        return QStringLiteral("Offline");
    const int queued = m_pendingSales->count();
    return queued > 0 ? QStringLiteral("%1 pending").arg(queued) : QStringLiteral("Synced");
}

QVariantMap PosApp::syncStatusBadgeClass() const {
    // Pairs a colour token with a pulse flag. Only the states for a needed sign-in and a running
    // sync pulse.
    const auto badge = [](const char* token, bool pulsing) {
        return QVariantMap{{QStringLiteral("token"), QString::fromLatin1(token)},
                           {QStringLiteral("pulsing"), pulsing}};
    };
    switch (syncBadge()) {
    case SyncBadge::Initializing:
        return badge("pos-muted", false);
    case SyncBadge::ReauthRequired:
        return badge("pos-danger", true);
    case SyncBadge::Offline:
        return badge("pos-warning", false);
    case SyncBadge::Syncing:
        return badge("pos-accent", true);
    case SyncBadge::Online:
        break;
    }
    return badge("pos-success", false);
}

} // namespace tillora
