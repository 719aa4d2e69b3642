#pragma once

#include <QString>

namespace tillora {

// Who may use the terminal now. Held as an enum; the words are only for what is shown or stored.
enum class SessionState { LoggedOut, Authenticated, Locked, ReauthRequired };

// Whether the back office has confirmed the session lately.
enum class SyncState { Synced, Offline, Syncing, ReauthRequired };

[[nodiscard]] inline QString statusText(SessionState state) {
    switch (state) {
    case SessionState::Authenticated:
        return QStringLiteral("authenticated");
    case SessionState::Locked:
        return QStringLiteral("locked");
    case SessionState::ReauthRequired:
        return QStringLiteral("reauth_required");
    case SessionState::LoggedOut:
        break;
    }
    return QStringLiteral("logged_out");
}

[[nodiscard]] inline QString statusText(SyncState state) {
    switch (state) {
    case SyncState::Synced:
        return QStringLiteral("synced");
    case SyncState::Offline:
        return QStringLiteral("offline");
    case SyncState::Syncing:
        return QStringLiteral("syncing");
    case SyncState::ReauthRequired:
        break;
    }
    return QStringLiteral("reauth_required");
}

} // namespace tillora
