#pragma once

namespace tillora {

// Money the lane adds up over many sales is held in whole cents, as the cashier reads it on the
// receipts, so that a sum of receipts is exact however many it holds.
using Cents = long long;

} // namespace tillora
