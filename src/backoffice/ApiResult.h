#pragma once

#include "Json.h"

#include <QVariantMap>

#include <optional>

#include <string>

namespace tillora {

// The record every back-office call yields: `success`, `status`, `message`, `errors` for 422, and
// the members of a successful answer laid over them. `status` may be a text (a successful
// answer's own `status` member).
struct ApiResult {
    Json record = Json::object();

    [[nodiscard]] bool success() const;
    [[nodiscard]] const Json& status() const;
    [[nodiscard]] bool statusIs(int code) const;
    [[nodiscard]] bool statusIs(const char* text) const;
    // A refusal from the back office that names no field: not the password but the one asking,
    // such as a terminal it no longer knows. An expired session (401) and a throttle (429) are not.
    [[nodiscard]] bool refusesTheCaller() const;
    [[nodiscard]] std::string message() const;
    [[nodiscard]] const Json& member(const char* key) const;
    // A 422's field errors as the sign-in form shows them; nothing when the answer has none.
    [[nodiscard]] std::optional<QVariantMap> fieldErrors() const;
    // A sign-in made on this terminal without the back office, for `user`.
    [[nodiscard]] static ApiResult offlineSignIn(const Verbatim& user);

    [[nodiscard]] static ApiResult failure(int status, std::string message);
};

} // namespace tillora
