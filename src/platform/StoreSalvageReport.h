#pragma once

#include "SqliteLocalStore.h"

#include <string>

namespace tillora {

// The start-up warning after a damaged store was set aside: how many values and queued sales came
// over, how many queued sales did not, and where the damaged file is kept.
[[nodiscard]] std::string salvageReport(const SqliteLocalStore::OpenResult& opened);

} // namespace tillora
