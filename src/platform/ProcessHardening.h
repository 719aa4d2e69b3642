#pragma once

namespace tillora {

// Session tokens, the credential key and a PIN being typed live in this process's memory: a crash
// must not write them into a core file, and another process of the same user must not read them
// by attaching. False when the system refused.
[[nodiscard]] bool keepMemoryPrivate();

} // namespace tillora
