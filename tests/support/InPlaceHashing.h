#pragma once

#include "session/VerifierHashing.h"

namespace tillora::testing {

// Offline verifiers hashed where they are asked for: a sign-in in a test ends before its call
// returns.
inline VerifierHashing& inPlaceHashing() {
    static InPlaceVerifierHashing hashing;
    return hashing;
}

} // namespace tillora::testing
