#pragma once

#include "app/PosApp.h"
#include "support/FakeCamera.h"
#include "support/FakeReachability.h"
#include "support/MemoryLocalStore.h"
#include "support/RecordingTonePlayer.h"
#include "support/ScriptedTransport.h"
#include "support/SellingDesk.h"
#include "support/SequenceRandom.h"
#include "support/VirtualClock.h"

#include <memory>

namespace tillora::testing {

// A whole terminal on fakes: scripted back office, virtual clock, memory store, recorded tones.
struct Till {
    VirtualClock clock;
    MemoryLocalStore storage;
    FakeReachability reachability;
    SequenceRandom random;
    ScriptedTransport transport;
    RecordingTonePlayer tones;
    FakeCameraSource camera;
    InlineZXingDecoder decoder;
    std::unique_ptr<PosApp> app;
    // The store the terminal sees, when it is not `storage` itself (a failing or real one).
    LocalStore* port = nullptr;

    PosApp& start() {
        app = std::make_unique<PosApp>(PosApp::Ports{clock, port ? *port : storage, reachability, random,
                                                     transport, tones, camera, decoder,
                                                     QStringLiteral("https://bo.test/api")});
        app->init();
        return *app;
    }
    void signIn() {
        storage.values["pos_auth_token"] = "tok";
        storage.values["pos_is_locked"] = "false\ntok"; // the open lock of this session
        storage.values["pos_auth_user"] = R"({"email":"ada@shop.test"})";
        storage.values["staff"] = R"({"id":4,"name":"Ada","email":"ada@shop.test","client_id":9})";
    }
    // A stored catalogue of products {id, uuid "#P<id>", name, price, stock}.
    void stock(const char* productsJson) { storage.values["products"] = productsJson; }

    [[nodiscard]] Baskets& baskets() const { return *app->baskets(); }
    [[nodiscard]] Catalog& catalog() const { return *app->catalog(); }
    [[nodiscard]] Checkout& checkout() const { return *app->checkout(); }
    [[nodiscard]] PendingSales& queue() const { return *app->pendingSales(); }
    [[nodiscard]] double stockOf(double id) const {
        const auto index = catalog().findById(id);
        return index ? catalog().products()[*index].availableStock : -1;
    }
    [[nodiscard]] QStringList toastTitles() const {
        QStringList titles;
        for (const auto& toast : app->notifications()->toasts())
            titles.append(toast.title);
        return titles;
    }
    // The catalogue as stored, whatever its shape inside the store.
    [[nodiscard]] Json storedProducts() {
        return StoredCatalogue(storage).readJson().value_or(Json(nullptr));
    }
    [[nodiscard]] Json storedQueue() { return queuedSales(storage); }
};

} // namespace tillora::testing
