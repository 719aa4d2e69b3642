// Whatever the local store holds, start-up must restore what it can and never crash.
#include "app/PosApp.h"

#include "platform/TonePlayer.h"
#include "session/VerifierHashing.h"
#include "support/FakeCamera.h"
#include "support/FakeReachability.h"
#include "support/MemoryLocalStore.h"
#include "support/ScriptedTransport.h"
#include "support/SequenceRandom.h"
#include "support/VirtualClock.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The first byte picks the key and the rest becomes its value: a first byte of 13 gives 13 % 10 =
// 3, so the remaining bytes are stored under "store".
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const keys[] = {"products",        "staffs",        "staff",
                                       "store",           "branche",       "pending_sales",
                                       "pos_shift_stats", "pos_auth_user", "pos_auth_abilities",
                                       "pos_theme"};
    // The ports are declared before the app that is handed them, so they are destroyed after it.
    tillora::testing::VirtualClock clock;
    tillora::testing::MemoryLocalStore storage;
    tillora::testing::FakeReachability reachability;
    tillora::testing::SequenceRandom random;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Empty input has no first byte to read, so it falls back to the first key.
    const std::size_t key = size ? data[0] % std::size(keys) : 0;
    // substr(1) throws on an empty string, so empty input is stored as it is.
    storage.values[keys[key]] = text.empty() ? text : text.substr(1);
    tillora::testing::ScriptedTransport transport;
    tillora::SilentTonePlayer tones;
    tillora::testing::FakeCameraSource camera;
    tillora::testing::InlineZXingDecoder decoder;
    tillora::InPlaceVerifierHashing hashing;
    tillora::PosApp app({clock, storage, reachability, random, transport, tones, camera, decoder,
                         QStringLiteral("https://bo.test/api"), hashing});
    app.init();
    return 0;
}
