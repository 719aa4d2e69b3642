#pragma once

namespace tillora {

// Session tokens, the credential key and a PIN being typed live in this process's memory: a crash
// must not write them into a core file, and another process of the same user must not read them
// by attaching. False when the system refused.
[[nodiscard]] bool keepMemoryPrivate();

// Every file this process creates (the store and its -wal and -shm, key files, markers, printed
// receipts) is its user's alone from the moment it exists: a mode tightened after creation would
// leave a moment in which another user could open it and keep reading.
void keepNewFilesPrivate();

} // namespace tillora
