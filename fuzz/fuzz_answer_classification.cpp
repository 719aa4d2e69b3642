// Any status and any body must classify into one record without throwing.
#include "backoffice/ApiClient.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const int status = 100 + (data[0] | (data[1] << 8)) % 500;
    const QByteArray body(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));
    const tillora::ApiResult result = tillora::ApiClient::classify(status, body);
    (void)result.success();
    (void)result.message();
    (void)tillora::dumpJson(result.record);
    return 0;
}
