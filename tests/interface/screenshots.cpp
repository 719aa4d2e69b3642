// Renders named states of the interface to PNG files for review:
//   tillora-screenshots <folder>
// Under a display server with OpenGL (for example `xvfb-run -a`) the blur and glow effects are
// drawn too; offscreen with the software renderer they are left out.
#include "InterfaceFixture.h"
#include "scanning/CodeScanner.h"
#include "selling/Catalog.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>

#include <cstdio>
#include <functional>

using tillora::PosApp;
using tillora::testing::InterfaceFixture;

namespace {

InterfaceFixture* current = nullptr;
constexpr const char* CustomerWindow = "qrc:/qt/qml/Tillora/CustomerDisplay.qml";

// One window over the current fixture's terminal.
class Shot {
public:
    explicit Shot(InterfaceFixture& fixture, int width = 1280, int height = 800,
                  const char* window = "qrc:/qt/qml/Tillora/Main.qml") {
        current = &fixture;
        fixture.exposeTo(m_engine);
        m_engine.load(QUrl(QString::fromLatin1(window)));
        m_window = m_engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow*>(m_engine.rootObjects().constFirst());
        if (m_window) {
            m_window->setMinimumSize(QSize(320, 320));
            m_window->resize(width, height);
            m_window->show(); // the customer's window is shown by the shell, not by itself
        }
    }
    bool save(const QDir& folder, const char* name) {
        if (!m_window)
            return false;
        QTest::qWait(400); // pop-ins and slide-ups end
        const bool saved = m_window->grabWindow().save(folder.filePath(QString::fromLatin1(name) + ".png"));
        std::printf("%s %s\n", saved ? "wrote" : "FAILED", name);
        return saved;
    }

    // The shift dialog of this window turned to the count of the drawer.
    void showCount() {
        // The dialog sits in a loader whose item may appear only after some turns of the event
        // loop, hence the wait of up to 5 s. If it never appears, the mode is left alone.
        QObject* loader = m_window ? m_window->findChild<QObject*>(QStringLiteral("shiftDialog")) : nullptr;
        (void)QTest::qWaitFor([&] { return loader && loader->property("item").value<QObject*>(); }, 5000);
        if (QObject* dialog = loader ? loader->property("item").value<QObject*>() : nullptr)
            dialog->setProperty("mode", QStringLiteral("count"));
    }

private:
    QQmlApplicationEngine m_engine;
    QQuickWindow* m_window = nullptr;
};

void fillBasket(PosApp& app) {
    auto& baskets = *app.baskets();
    baskets.addToCart(0); // Orange Juice
    baskets.addToCart(2); // Bottled Water, sold in cartons
    baskets.updateQuantity(1, 12);
    baskets.addToCart(1); // Bread Loaf
    baskets.setLineDiscount(2, QStringLiteral("2.5"));
}

// Keeps the event loop running while it waits, so requests under way can finish; false after 10 s.
bool waitFor(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, 10000);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    qmlRegisterSingletonType<PosApp>("Tillora.App", 1, 0, "PosApp", [](QQmlEngine*, QJSEngine*) -> QObject* {
        QJSEngine::setObjectOwnership(current->app(), QJSEngine::CppOwnership);
        return current->app();
    });
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots"));
    QDir().mkpath(folder.path());
    bool ok = true;

    {
        InterfaceFixture demo(InterfaceFixture::Mode::DemoBackOffice);
        PosApp& app = *demo.app();
        Shot shot(demo);
        ok &= shot.save(folder, "01-first-start");
        app.session()->submitPairingCode(QStringLiteral("PAIR-DEMO"));
        ok &= waitFor([&] { return app.authStore()->isPaired(); });
        ok &= shot.save(folder, "02-paired-activate");
        app.session()->activate_and_load_data();
        ok &= waitFor([&] { return !app.activationSteps()->showActivationButton(); });
        ok &= shot.save(folder, "03-choose-branch");
        app.session()->set_device_branche(0);
        app.session()->set_device_store(0);
        ok &= shot.save(folder, "04-choose-staff");
        app.session()->set_device_user(0);
        app.session()->pin_input(QStringLiteral("1"));
        app.session()->pin_input(QStringLiteral("2"));
        ok &= shot.save(folder, "05-pin-entry");
        app.appearance()->toggleTheme();
        ok &= shot.save(folder, "06-pin-entry-light");
        app.appearance()->toggleTheme();
        // The demo shop's pack by its printed barcode and apples by a scale's weight label.
        app.session()->pin_input(QStringLiteral("3"));
        app.session()->pin_input(QStringLiteral("4"));
        ok &= waitFor([&] { return app.catalog()->products().size() > 0 && !app.showAuthOverlay(); });
        app.codes()->scanQR(QStringLiteral("6150000010043"), false);
        app.codes()->scanQR(QStringLiteral("2401032012500"), false);
        ok &= shot.save(folder, "07-pack-barcode-and-scale-label");
    }

    InterfaceFixture till(InterfaceFixture::Mode::Fakes);
    PosApp& app = *till.app();
    fillBasket(app);
    {
        Shot shot(till);
        ok &= shot.save(folder, "10-selling-dark");
        app.appearance()->toggleTheme();
        ok &= shot.save(folder, "11-selling-light");
        app.appearance()->toggleTheme();
    }
    {
        Shot narrow(till, 900, 700);
        ok &= narrow.save(folder, "12-selling-900-wide");
    }
    {
        // The storage banner at the minimum window size, with two warnings.
        Shot minimum(till, 900, 650);
        app.storageHealth()->addWarning(QStringLiteral(
            "This terminal cannot save anything: its storage is full, read-only or locked. Sales are still "
            "sent to the back office, but a sale that cannot be sent cannot be kept. Free the storage and "
            "restart."));
        app.storageHealth()->addWarning(QStringLiteral(
            "This terminal's storage was damaged. 212 stored value(s) were recovered. The queued sales were "
            "recovered. The damaged file was kept as tillora.sqlite3.corrupt-20261215-120000."));
        QTest::qWait(50);
        ok &= minimum.save(folder, "12b-storage-banner-900x650");
        app.storageHealth()->dismiss();
    }
    {
        Shot shot(till);
        app.scanner()->toggleCameraScanner(false);
        QTest::qWait(100);
        ok &= shot.save(folder, "13-camera-open");
        app.scanner()->toggleCameraScanner(false);
        for (int i = 0; i < 6; ++i) {
            static const char* kinds[] = {"success", "error", "warning", "info", "success", "info"};
            app.notifications()->showToast(
                QString::fromLatin1(kinds[i]), QStringLiteral("Notification %1").arg(i + 1),
                QStringLiteral("Six raised within one second stack at the bottom right."));
        }
        ok &= shot.save(folder, "14-six-notifications");
        till.clearToasts();
        app.openCheckout();
        ok &= shot.save(folder, "20-checkout-cash");
        app.checkout()->setSelectedPayment(QStringLiteral("card"));
        ok &= shot.save(folder, "21-checkout-card");
        {
            // The customer's screen while the cashier takes the cash, at a pole display's size.
            app.checkout()->setSelectedPayment(QStringLiteral("cash"));
            app.checkout()->setCashGiven(QStringLiteral("60"));
            Shot customer(till, 1024, 600, CustomerWindow);
            ok &= customer.save(folder, "40-customer-display-paying");
            app.appearance()->toggleTheme();
            ok &= customer.save(folder, "41-customer-display-paying-light");
            app.appearance()->toggleTheme();
            app.checkout()->setSelectedPayment(QStringLiteral("card"));
        }
        // The light theme's payment tiles and their outlines, at the usual and the widest window.
        app.appearance()->toggleTheme();
        ok &= shot.save(folder, "21b-checkout-card-light");
        {
            Shot wide(till, 1920, 1080);
            ok &= wide.save(folder, "21c-checkout-card-1920x1080-light");
        }
        app.appearance()->toggleTheme();
        app.checkout()->setSelectedPayment(QStringLiteral("cash"));
        app.checkout()->processCheckout();
        waitFor([&] { return app.checkout()->showSuccess(); });
        ok &= shot.save(folder, "22-success");
        till.advance(1200);
        ok &= shot.save(folder, "23-receipt");
        {
            Shot customer(till, 1024, 600, CustomerWindow);
            ok &= customer.save(folder, "42-customer-display-thanks");
        }
        app.checkout()->setShowReceiptModal(false);
        till.clearToasts();
        {
            Shot customer(till, 1920, 1080, CustomerWindow);
            ok &= customer.save(folder, "43-customer-display-welcome-1920x1080");
        }
        app.shiftDesk()->moveCash(true, QStringLiteral("50"), QStringLiteral("change from the bank"));
        app.shiftDesk()->moveCash(false, QStringLiteral("12.50"), QStringLiteral("window cleaner"));
        till.clearToasts();
        app.checkout()->setShowShiftModal(true);
        ok &= shot.save(folder, "24-shift-report");
        // The close: the drawer counted against the expected cash, in both themes.
        app.shiftDesk()->setCountedText(QStringLiteral("85"));
        shot.showCount();
        ok &= shot.save(folder, "24b-close-shift-dark");
        app.appearance()->toggleTheme();
        ok &= shot.save(folder, "24c-close-shift-light");
        app.appearance()->toggleTheme();
        {
            Shot minimum(till, 900, 650);
            minimum.showCount();
            ok &= minimum.save(folder, "24d-close-shift-900x650-dark");
            app.appearance()->toggleTheme();
            ok &= minimum.save(folder, "24e-close-shift-900x650-light");
            app.appearance()->toggleTheme();
        }
        app.shiftDesk()->setCountedText({});
        app.checkout()->setShowShiftModal(false);
        app.deviceSessions()->setShowLogoutModal(true);
        ok &= shot.save(folder, "25-session-dialog");
        app.deviceSessions()->setShowLogoutModal(false);
        app.session()->openDevicesModal();
        waitFor([&] { return !app.deviceSessions()->isFetchingDevices(); });
        ok &= shot.save(folder, "26-devices-dialog");
        app.deviceSessions()->setShowDevicesModal(false);
        till.clearToasts();
        app.pendingSales()->setModalOpen(true);
        ok &= shot.save(folder, "27-pending-sales");
        app.pendingSales()->setModalOpen(false);
        app.pendingSales()->setShowSyncConfirmationModal(true);
        ok &= shot.save(folder, "28-sync-confirmation");
        app.pendingSales()->setShowSyncConfirmationModal(false);
        app.session()->lockTerminal();
        till.clearToasts();
        ok &= shot.save(folder, "29-locked-pin");
        app.session()->switchCashier();
        QTest::qWait(50);
        ok &= shot.save(folder, "30-switch-cashier");
        app.session()->keepCashier();
        // A sign-in the back office refused for the terminal: the way out beside the refusal.
        app.signIn()->setErrors({}, QStringLiteral("This terminal is not paired."), true);
        ok &= shot.save(folder, "32-pair-again");
        app.appearance()->toggleTheme();
        ok &= shot.save(folder, "32b-pair-again-light");
        app.appearance()->toggleTheme();
        {
            Shot minimum(till, 900, 650);
            ok &= minimum.save(folder, "32c-pair-again-900x650");
        }
        app.signIn()->setErrors({}, {});
    }
    {
        // The smallest window in the light theme, where the layout is tightest.
        Shot minimum(till, 900, 650);
        app.appearance()->toggleTheme();
        QTest::qWait(50);
        ok &= minimum.save(folder, "31-locked-pin-900x650-light");
        app.appearance()->toggleTheme();
    }
    return ok ? 0 : 1;
}
