#include "ApiResult.h"

#include "JsonVariant.h"

#include <cstdint>

namespace tillora {
namespace {
// Static because member returns a reference, which must outlive the call.
const Json& nullJson() {
    static const Json value = nullptr;
    return value;
}
} // namespace

bool ApiResult::success() const {
    const Json& value = member("success");
    // A body's `success` replaces ours as received; only a real true counts.
    return value.is_boolean() && value.get<bool>();
}

const Json& ApiResult::status() const {
    return member("status");
}

bool ApiResult::statusIs(int code) const {
    const Json& value = status();
    // Compared as a double, so 200 and 200.0 both match 200; the text "200" does not.
    return value.is_number() && value.get<double>() == code;
}

bool ApiResult::refusesTheCaller() const {
    const Json& value = status();
    if (!value.is_number_integer())
        return false;
    const auto code = value.get<std::int64_t>();
    if (code < 400 || code >= 500 || code == 401 || code == 429)
        return false;
    const auto errors = fieldErrors();
    return !errors || errors->isEmpty();
}

bool ApiResult::statusIs(const char* text) const {
    const Json& value = status();
    return value.is_string() && value.get<std::string>() == text;
}

std::string ApiResult::message() const {
    const Json& value = member("message");
    return value.is_string() ? value.get<std::string>() : std::string{};
}

const Json& ApiResult::member(const char* key) const {
    const auto it = record.find(key);
    return it == record.end() ? nullJson() : *it;
}

ApiResult ApiResult::failure(int status, std::string message) {
    return ApiResult{Json{{"success", false}, {"status", status}, {"message", std::move(message)}}};
}

std::optional<QVariantMap> ApiResult::fieldErrors() const {
    const Json& errors = member("errors");
    if (errors.is_null())
        return std::nullopt;
    return toVariant(errors).toMap();
}

// No status is set, so neither statusIs overload matches an offline sign-in.
ApiResult ApiResult::offlineSignIn(const Verbatim& user) {
    return ApiResult{Json{{"success", true}, {"offline", true}, {"data", Json{{"user", valueOf(user)}}}}};
}

} // namespace tillora
