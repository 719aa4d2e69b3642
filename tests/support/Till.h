/*
 * Builds a PosApp on fakes that sit beside it in one object, so a test can script answers, move
 * time and read back the outcome. The test prepares the fakes first and then calls start(). The
 * accessors dereference app unchecked, so they are valid only after that.
 */
#pragma once

#include "app/PosApp.h"
#include "support/FakeCamera.h"
#include "support/FakeReachability.h"
#include "support/InPlaceHashing.h"
#include "support/RecordingTonePlayer.h"
#include "support/ScriptedTransport.h"
#include "support/SellingDesk.h"
#include "support/SequenceRandom.h"
#include "support/StoredTerminal.h"
#include "support/VirtualClock.h"

#include <memory>

namespace tillora::testing {

// A whole terminal on fakes: scripted back office, virtual clock, memory store, recorded tones.
struct Till : StoredTerminal {
    VirtualClock clock;
    FakeReachability reachability;
    SequenceRandom random;
    ScriptedTransport transport;
    RecordingTonePlayer tones;
    FakeCameraSource camera;
    InlineZXingDecoder decoder;
    // Declared after the fakes, so it is destroyed before them.
    std::unique_ptr<PosApp> app;

    PosApp& start() {
        // On a second call the new app is constructed while the old one still exists; the fakes
        // keep their state across both.
        app = std::make_unique<PosApp>(PosApp::Ports{clock, store(), reachability, random, transport, tones,
                                                     camera, decoder, QStringLiteral("https://bo.test/api"),
                                                     inPlaceHashing()});
        app->init();
        return *app;
    }
    [[nodiscard]] Baskets& baskets() const { return *app->baskets(); }
    [[nodiscard]] Catalog& catalog() const { return *app->catalog(); }
    [[nodiscard]] Checkout& checkout() const { return *app->checkout(); }
    [[nodiscard]] PendingSales& queue() const { return *app->pendingSales(); }
    // The open shift as it stands; a shift with nothing in it when none is open.
    [[nodiscard]] Shift shift() const { return app->shifts()->current().value_or(Shift{}); }
    [[nodiscard]] QStringList toastTitles() const {
        QStringList titles;
        for (const auto& toast : app->notifications()->toasts())
            titles.append(toast.title);
        return titles;
    }
};

} // namespace tillora::testing
