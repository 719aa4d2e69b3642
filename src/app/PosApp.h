#pragma once

#include "app/Appearance.h"
#include "app/CounterKeys.h"
#include "app/CustomerDisplay.h"
#include "app/Notifications.h"
#include "app/SessionFlow.h"
#include "app/StorageHealth.h"
#include "platform/CashDrawer.h"
#include "platform/Lifetime.h"
#include "scanning/CameraScanner.h"
#include "scanning/CodeScanner.h"
#include "scanning/Feedback.h"
#include "scanning/ReaderBurst.h"
#include "selling/BasketKeeper.h"
#include "selling/Baskets.h"
#include "selling/Catalog.h"
#include "selling/Checkout.h"
#include "selling/CounterDevices.h"
#include "selling/DropConfirmation.h"
#include "selling/PendingSales.h"
#include "selling/QueueWorker.h"
#include "selling/ReceiptHeader.h"
#include "selling/ReceiptNumbers.h"
#include "selling/Refunds.h"
#include "selling/SaleSender.h"
#include "selling/SalesJournal.h"
#include "selling/ShiftBook.h"
#include "selling/ShiftDesk.h"
#include "session/ActivationSteps.h"
#include "session/AuthStore.h"
#include "session/DeviceSessions.h"
#include "session/SignInForm.h"

#include <QObject>
#include <QVariantMap>

#include <memory>

namespace tillora {

class BarcodeDecoder;
class CameraSource;
class Clock;
class HttpTransport;
class LocalStore;
class Random;
class Reachability;
class ReceiptPrinter;
class TonePlayer;

// The terminal application: composes the units, runs start-up, handles keys and the network's
// notifications, and derives the header's status.
class PosApp : public QObject, public Feedback, public CounterDevices, public ReceiptHeaderSource {
    Q_OBJECT
    Q_PROPERTY(QVariantMap config READ config CONSTANT)
    Q_PROPERTY(tillora::AuthStore* authStore READ authStore CONSTANT)
    Q_PROPERTY(tillora::SessionFlow* session READ session CONSTANT)
    Q_PROPERTY(tillora::ActivationSteps* activationSteps READ activationSteps CONSTANT)
    Q_PROPERTY(tillora::Catalog* catalog READ catalog CONSTANT)
    Q_PROPERTY(tillora::Baskets* baskets READ baskets CONSTANT)
    Q_PROPERTY(tillora::DropConfirmation* drops READ drops CONSTANT)
    Q_PROPERTY(tillora::Checkout* checkout READ checkout CONSTANT)
    Q_PROPERTY(tillora::PendingSales* pendingSales READ pendingSales CONSTANT)
    Q_PROPERTY(tillora::ShiftDesk* shift READ shiftDesk CONSTANT)
    Q_PROPERTY(tillora::SalesJournal* journal READ journal CONSTANT)
    Q_PROPERTY(tillora::Refunds* refunds READ refunds CONSTANT)
    Q_PROPERTY(tillora::CustomerDisplay* customerDisplay READ customerDisplay CONSTANT)
    Q_PROPERTY(tillora::CameraScanner* scanner READ scanner CONSTANT)
    Q_PROPERTY(tillora::CodeScanner* codes READ codes CONSTANT)
    Q_PROPERTY(tillora::SignInForm* signIn READ signIn CONSTANT)
    Q_PROPERTY(tillora::DeviceSessions* deviceSessions READ deviceSessions CONSTANT)
    Q_PROPERTY(tillora::Notifications* toasts READ notifications CONSTANT)
    Q_PROPERTY(tillora::Appearance* appearance READ appearance CONSTANT)
    Q_PROPERTY(tillora::StorageHealth* storageHealth READ storageHealth CONSTANT)
    Q_PROPERTY(bool isOnlineMode READ isOnlineMode NOTIFY statusChanged)
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY statusChanged)
    Q_PROPERTY(bool is_locked READ isLocked NOTIFY statusChanged)
    Q_PROPERTY(QString sync_statusText READ syncStatusText NOTIFY statusChanged)
    Q_PROPERTY(QVariantMap sync_statusBadgeClass READ syncStatusBadgeClass NOTIFY statusChanged)
    Q_PROPERTY(QString syncButtonText READ syncButtonText NOTIFY syncButtonTextChanged)
    Q_PROPERTY(bool showAuthOverlay READ showAuthOverlay NOTIFY statusChanged)
    Q_PROPERTY(bool printingReceipt READ printingReceipt NOTIFY printingReceiptChanged)
    Q_PROPERTY(bool hasCashDrawer READ hasCashDrawer NOTIFY cashDrawerChanged)
    Q_PROPERTY(QVariantMap receiptHeader READ receiptHeaderVariant NOTIFY receiptHeaderChanged)
    Q_PROPERTY(QString paymentQrSource READ paymentQrSource NOTIFY paymentQrChanged)
    Q_PROPERTY(bool showKeyMap READ showKeyMap WRITE setShowKeyMap NOTIFY keyMapChanged)
    Q_PROPERTY(QVariantList keyMap READ keyMap CONSTANT)

public:
    struct Ports {
        Clock& clock;
        LocalStore& storage;
        Reachability& reachability;
        Random& random;
        HttpTransport& transport;
        TonePlayer& tones;
        CameraSource& camera;
        BarcodeDecoder& decoder;
        QString baseUrl;
        VerifierHashing& verifierHashing;
    };

    static inline const QString StoreName = QStringLiteral("Tillora Terminal");
    static inline const QString Currency = QStringLiteral("\u20A6");
    static constexpr double TaxRate = 0;

    explicit PosApp(Ports ports, QObject* parent = nullptr);
    ~PosApp() override;

    [[nodiscard]] QVariantMap config() const;
    // The tax rate as a whole percentage: "0" for Tax (0%).
    [[nodiscard]] static QString taxPercentText();
    [[nodiscard]] AuthStore* authStore() const { return m_authStore.get(); }
    [[nodiscard]] ActivationSteps* activationSteps() const { return m_activationSteps.get(); }
    [[nodiscard]] SessionFlow* session() const { return m_session.get(); }
    [[nodiscard]] Catalog* catalog() const { return m_catalog; }
    [[nodiscard]] Baskets* baskets() const { return m_baskets; }
    [[nodiscard]] Checkout* checkout() const { return m_checkout; }
    [[nodiscard]] PendingSales* pendingSales() const { return m_pendingSales; }
    [[nodiscard]] ShiftBook* shifts() const { return m_shiftBook; }
    [[nodiscard]] ShiftDesk* shiftDesk() const { return m_shiftDesk; }
    [[nodiscard]] SalesJournal* journal() const { return m_journal; }
    [[nodiscard]] Refunds* refunds() const { return m_refunds; }
    [[nodiscard]] CustomerDisplay* customerDisplay() const { return m_customerDisplay; }
    [[nodiscard]] DropConfirmation* drops() const { return m_drops; }
    [[nodiscard]] CameraScanner* scanner() const { return m_scanner; }
    [[nodiscard]] CodeScanner* codes() const { return m_codes; }
    [[nodiscard]] SignInForm* signIn() const { return m_signIn; }
    [[nodiscard]] DeviceSessions* deviceSessions() const { return m_deviceSessions; }
    [[nodiscard]] Notifications* notifications() const { return m_notifications; }
    [[nodiscard]] Appearance* appearance() const { return m_appearance; }
    [[nodiscard]] StorageHealth* storageHealth() const { return m_storageHealth; }

    // The session store owns connectivity; before it exists the network is assumed.
    [[nodiscard]] bool isOnlineMode() const;
    [[nodiscard]] bool isAuthenticated() const;
    [[nodiscard]] bool isLocked() const;
    [[nodiscard]] QString syncStatusText() const;
    [[nodiscard]] QVariantMap syncStatusBadgeClass() const;
    // The header's sync button: "Syncing...", "<n> pending", "Synced" or "Offline".
    [[nodiscard]] QString syncButtonText() const;
    // A cashier's session is open and unlocked: selling may change baskets.
    [[nodiscard]] bool sessionIsOpen() const { return isAuthenticated() && !isLocked(); }
    // The authentication overlay covers the screen until a session is open and unlocked.
    [[nodiscard]] bool showAuthOverlay() const { return !sessionIsOpen(); }
    // A receipt is on its way to the printer; a second request meanwhile prints nothing.
    [[nodiscard]] bool printingReceipt() const { return m_printingReceipt; }
    // Whether a dialog lies over the selling screen (the sign-in overlay is not one).
    [[nodiscard]] bool dialogOpen() const;

    // Restores what the terminal stored. The camera listing, which start-up starts and does not
    // wait for, is the shell's to start (`scanner()->enumerate_cameras()`), with `load_stock`.
    Q_INVOKABLE void init();
    Q_INVOKABLE void load_stock();
    QCoro::Task<> loadStockTask();
    Q_INVOKABLE void openCheckout();
    Q_INVOKABLE void playSound(const QString& kind);

    // Where "Print Receipt" prints; without one printing only plays its tone.
    void setReceiptPrinter(ReceiptPrinter* printer) { m_printer = printer; }
    // With a drawer, each cash sale opens it, and "No Sale" (F8 or the shift dialog) opens it
    // on demand.
    void setCashDrawer(CashDrawer* drawer);
    [[nodiscard]] bool hasCashDrawer() const { return m_drawer != nullptr; }
    // "No Sale": opens the drawer for a signed-in cashier and counts the opening in the shift.
    Q_INVOKABLE void noSale();
    // Prints the receipt opened in the journal again, marked as a copy, and counts it in the shift.
    Q_INVOKABLE void reprintSelectedReceipt();
    // Drafts a refund of the receipt opened in the journal.
    Q_INVOKABLE void refundSelectedReceipt();
    // Drafts a refund with no receipt to go by: goods picked from the catalogue.
    Q_INVOKABLE void refundWithoutReceipt();

    // F1's key map.
    [[nodiscard]] bool showKeyMap() const { return m_showKeyMap; }
    void setShowKeyMap(bool shown);
    [[nodiscard]] QVariantList keyMap() const;
    // Prints the last sale's receipt again, marked as a copy, and counts it in the shift.
    Q_INVOKABLE void reprintLastReceipt();

    // The window's key handler. Returns true when the key's default action is suppressed.
    // `timestampMs` is the event's own time, which tells a reader's burst from typing.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers, const QString& text = {},
                   qint64 timestampMs = 0);

    // Feedback: what selling tells the cashier.
    void notify(const QString& kind, const QString& title, const QString& message) override;
    void tone(const QString& kind) override;

    // CounterDevices: the drawer and the printer for the shift's drawer events and reports.
    [[nodiscard]] QCoro::Task<bool> openDrawer() override;
    void printDocument(ReceiptDocument document) override;

    // ReceiptHeaderSource: the shop's own name and lines, from its setting or the activation's records.
    [[nodiscard]] ReceiptHeader receiptHeader() const override;
    [[nodiscard]] QVariantMap receiptHeaderVariant() const;
    // The lines of TILLORA_RECEIPT_HEADER; none leaves the header to the records.
    void setReceiptHeaderLines(QStringList lines);
    // The shop's own payment code (TILLORA_PAYMENT_QR), drawn as the QR a customer pays with;
    // none: the QR tile says the shop has none set up.
    [[nodiscard]] static bool fitsPaymentQr(const QString& text);
    void setPaymentQr(const QString& text);
    [[nodiscard]] QString paymentQrSource() const { return m_paymentQrSource; }

signals:
    void statusChanged();
    void syncButtonTextChanged();
    // F2: the interface moves the typing focus to the barcode field, when it shows one.
    void focusBarcodeFieldRequested();
    void printingReceiptChanged();
    void cashDrawerChanged();
    void receiptHeaderChanged();
    void paymentQrChanged();
    void keyMapChanged();

private:
    void restorePendingSales();
    void onOnline();
    void onOffline();
    // The selling camera pauses behind the lock; a first session fetches a missing catalogue.
    void followSession();
    void printLastReceipt();
    void reprint(const Receipt& receipt);
    // Escape: the dialog on top closes, unless it is completing a sale or must be answered.
    bool closeTopDialog();
    // A counter key on the selling screen; true when its key is taken.
    bool perform(CounterAction action);
    void printReceipt(const Receipt& receipt, Receipt::Copy copy);
    QCoro::Task<> finishPrinting(Receipt receipt, Receipt::Copy copy);
    QCoro::Task<> openCashDrawer();
    QCoro::Task<> openDrawerWithoutSale();
    QCoro::Task<> printReport(ReceiptDocument document);
    // Opens the drawer; on failure the cashier is told. True when it opened and this still exists.
    QCoro::Task<bool> kickDrawer();
    void reportStorageFailure(const QString& what);
    [[nodiscard]] bool keptFromCheckout(bool enter, const QString& text, qint64 timestampMs);

    enum class SyncBadge { Initializing, ReauthRequired, Offline, Syncing, Online };
    [[nodiscard]] SyncBadge syncBadge() const;

    Ports m_ports;
    std::unique_ptr<AuthStore> m_authStore;
    SaleSender m_sender;
    std::unique_ptr<ActivationSteps> m_activationSteps;
    std::unique_ptr<SessionFlow> m_session;
    Notifications* m_notifications = nullptr;
    Catalog* m_catalog = nullptr;
    Baskets* m_baskets = nullptr;
    PendingSales* m_pendingSales = nullptr;
    QueueWorker* m_queueWorker = nullptr;
    ShiftBook* m_shiftBook = nullptr;
    ShiftDesk* m_shiftDesk = nullptr;
    std::unique_ptr<ReceiptNumbers> m_receiptNumbers;
    Checkout* m_checkout = nullptr;
    SalesJournal* m_journal = nullptr;
    Refunds* m_refunds = nullptr;
    CustomerDisplay* m_customerDisplay = nullptr;
    BasketKeeper* m_basketKeeper = nullptr;
    DropConfirmation* m_drops = nullptr;
    CameraScanner* m_scanner = nullptr;
    CodeScanner* m_codes = nullptr;
    SignInForm* m_signIn = nullptr;
    DeviceSessions* m_deviceSessions = nullptr;
    Appearance* m_appearance = nullptr;
    StorageHealth* m_storageHealth = nullptr;
    bool m_keysSubscribed = false;
    ReaderBurst m_readerBurst;
    ReceiptPrinter* m_printer = nullptr;
    CashDrawer* m_drawer = nullptr;
    bool m_printingReceipt = false;
    QStringList m_receiptHeaderLines;
    QString m_paymentQrSource;
    bool m_showKeyMap = false;
    bool m_started = false;     // init has run
    bool m_sessionOpen = false; // a session was open and unlocked at the last session change
    bool m_cameraPausedByLock = false;
    Lifetime m_lifetime; // last: ends first
};

} // namespace tillora
