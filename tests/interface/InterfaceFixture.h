#pragma once

#include "app/PosApp.h"
#include "support/FakeCamera.h"
#include "support/FakeCashDrawer.h"
#include "support/FakeReachability.h"
#include "support/RecordingTonePlayer.h"
#include "support/TempDir.h"
#include "support/VirtualClock.h"

#include <QObject>
#include <QStringList>

#include <memory>

class QQmlEngine;

namespace tillora::testing {

// The terminal behind a Qt Quick test: PosApp on a virtual clock, with either a scripted back office
// and a memory store (`Fakes`) or the demo back-office double over HTTPS and a real SQLite file
// (`DemoBackOffice`). QML reaches it as `fixture`; PosApp is served to the Tillora.App import.
class InterfaceFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList tones READ tones)
public:
    enum class Mode { Fakes, DemoBackOffice };
    explicit InterfaceFixture(Mode mode, QObject* parent = nullptr);
    ~InterfaceFixture() override;

    [[nodiscard]] PosApp* app() const { return m_app.get(); }
    [[nodiscard]] QStringList tones() const { return m_tones.played; }

    Q_INVOKABLE void advance(int ms);
    Q_INVOKABLE void setOnline(bool online);
    // The shell's key handling on the test's window.
    Q_INVOKABLE void installKeys(QObject* window);
    // A keyboard-style reader types `code` and Enter into `window`, its keys stamped 2 ms apart.
    // The stamps are the events' own, so a slow build cannot stretch the burst into a person's pace.
    Q_INVOKABLE void readerTypes(QObject* window, const QString& code);
    Q_INVOKABLE void clearTones() { m_tones.played.clear(); }
    Q_INVOKABLE void clearToasts();
    // The camera now sees a QR code holding `text`; nothing for an empty text.
    Q_INVOKABLE void showQrToCamera(const QString& text);
    // Demo back office: every request dropped while unreachable.
    Q_INVOKABLE void setBackOfficeReachable(bool reachable);
    // On fakes: the next request gets no answer until its time limit.
    Q_INVOKABLE void holdNextAnswer();
    Q_INVOKABLE int backOfficeSales() const;
    // Demo back office: the shop forgets every terminal and session; this one must pair again.
    Q_INVOKABLE void forgetTerminals();
    // The receipt printed last, as pdftotext reads it; and pdfinfo's page size line.
    Q_INVOKABLE QString printedText() const;
    Q_INVOKABLE QString printedPageSize() const;

    // On fakes: the next catalogue fetch answers with `productsJson` (a JSON array), and it starts now.
    Q_INVOKABLE void serveCatalogue(const QString& productsJson);
    // On fakes: the catalogue the fixture started with, fetched again.
    Q_INVOKABLE void restoreCatalogue();
    // An http address on 127.0.0.1 that counts the connections made to it, for proving that
    // something is never fetched.
    Q_INVOKABLE QString trapUrl();
    Q_INVOKABLE int trapVisits() const;

    // The back office rejected the session's token: the overlay asks for the PIN under its banner.
    Q_INVOKABLE void rejectSession();
    // A sign-in the back office refused, with its general and PIN messages.
    Q_INVOKABLE void refuseSignIn(const QString& general, const QString& pin);
    // The terminal now has a cash drawer that opens at once; `drawerOpenings` counts its kicks.
    Q_INVOKABLE void attachCashDrawer() { m_app->setCashDrawer(&m_drawer); }
    Q_INVOKABLE int drawerOpenings() const { return m_drawer.openings; }
    // The shop's payment code, as TILLORA_PAYMENT_QR gives it.
    Q_INVOKABLE void setPaymentQr(const QString& text) { m_app->setPaymentQr(text); }

    void exposeTo(QQmlEngine& engine);

private:
    struct Backend;
    VirtualClock m_clock;
    FakeReachability m_reachability;
    RecordingTonePlayer m_tones;
    FakeCameraSource m_camera;
    InlineZXingDecoder m_decoder;
    FakeCashDrawer m_drawer;
    TempDir m_dir;
    std::unique_ptr<Backend> m_backend;
    std::unique_ptr<PosApp> m_app;
    std::unique_ptr<QObject> m_keys;
    quint64 m_readerStamp = quint64{1} << 40;
};

} // namespace tillora::testing
