// The mutation table: small, realistic bugs in the rules where a bug costs money or data. Each is
// an exact text that must occur once in its file. Keep it current when code moves: the runner
// reports a mutant whose text is gone as STALE.
export const mutants = [
  // The queue and its answers
  {
    id: 'conflict-without-flag-is-processed',
    file: 'src/selling/SaleSender.cpp',
    find: 'return flag != body_->end() && flag->is_boolean() && flag->get<bool>();',
    replace: 'return true;',
    why: 'a 409 without "already_processed": true would drop the sale from the queue unsent',
  },
  {
    id: 'conflict-flag-false-is-processed',
    file: 'src/selling/SaleSender.cpp',
    find: 'flag->is_boolean() && flag->get<bool>()',
    replace: 'flag->is_boolean()',
    why: '"already_processed": false taken as processed',
  },
  // Money
  {
    id: 'cash-checked-against-subtotal',
    file: 'src/selling/Totals.cpp',
    find: 'return cashGiven >= shownAmount(total);',
    replace: 'return cashGiven >= shownAmount(subtotal);',
    why: 'cash compared with the subtotal, not the total with discount and tax',
  },
  {
    id: 'cash-boundary-strict',
    file: 'src/selling/Totals.cpp',
    find: 'return cashGiven >= shownAmount(total);',
    replace: 'return cashGiven > shownAmount(total);',
    why: 'the exact amount refused',
  },
  {
    id: 'tax-before-discount',
    file: 'src/selling/Totals.cpp',
    find: 'totals.taxTotal = (totals.subtotal - totals.discountTotal) * taxRate;',
    replace: 'totals.taxTotal = totals.subtotal * taxRate;',
    why: 'tax charged on the undiscounted amount',
  },
  {
    id: 'change-not-to-the-cent',
    file: 'src/selling/Totals.cpp',
    find: 'cents(cashGiven) - cents(total)',
    replace: 'cents(cashGiven - total)',
    why: 'change computed from the unrounded total',
  },
  // Shift totals over several sales
  {
    id: 'revenue-assigned',
    file: 'src/selling/Checkout.cpp',
    find: 'stats.totalRevenue += total;',
    replace: 'stats.totalRevenue = total;',
    why: 'shift revenue keeps only the last sale',
  },
  {
    id: 'card-into-cash',
    file: 'src/selling/Checkout.cpp',
    find: 'stats.cardTotal += total;',
    replace: 'stats.cashTotal += total;',
    why: 'card sales counted as cash in the drawer',
  },
  {
    id: 'items-assigned',
    file: 'src/selling/Checkout.cpp',
    find: 'stats.itemsSold += units;',
    replace: 'stats.itemsSold = units;',
    why: 'items sold keeps only the last sale',
  },
  // Credentials and session
  {
    id: 'seal-falls-back-to-clear',
    file: 'src/platform/ProtectedLocalStore.cpp',
    find: 'const auto sealed = m_vault.protect(value);\n    return sealed && m_inner.write(key, *sealed);',
    replace: 'const auto sealed = m_vault.protect(value);\n    return m_inner.write(key, sealed ? *sealed : value);',
    why: 'a vault that cannot seal stores the secret in clear',
  },
  {
    id: 'sealed-only-accepts-clear',
    file: 'src/platform/ProtectedLocalStore.cpp',
    find: 'if (isSealedOnly(key) && !m_vault.isProtected(stored.value))',
    replace: 'if (false)',
    why: 'a planted clear verifier or lock row is believed',
  },
  {
    id: 'lock-row-not-bound',
    file: 'src/session/AuthStore.cpp',
    find: 'return m_token && m_storage.read("pos_is_locked") == openLockRecord(*m_token);',
    replace: 'return m_token && m_storage.read("pos_is_locked") != std::optional<std::string>("true");',
    why: 'a deleted or copied lock row unlocks the terminal',
  },
  {
    id: 'unreadable-throttle-is-clean',
    file: 'src/session/OfflineSignInThrottle.cpp',
    find: ': FreeAttempts;',
    replace: ': 0;',
    why: 'an unreadable throttle record read as "no failures"',
  },
  {
    id: 'sign-in-twice',
    file: 'src/app/SessionFlow.cpp',
    find: 'QCoro::Task<> SessionFlow::submitLoginTask() {\n    if (m_signInInFlight)\n        co_return;',
    replace: 'QCoro::Task<> SessionFlow::submitLoginTask() {',
    why: 'a second PIN while the first is answered sends a second login',
  },
];
