// Any typed or scanned text parses into a code, or into nothing, without crashing.
#include "backoffice/SessionRecordCodec.h"
#include "scanning/ScanCode.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto code = tillora::extractCodeFromUrl(text))
        (void)tillora::dumpJson(tillora::scanCodeToJson(*code));
    (void)tillora::decodeUriComponent(text);
    return 0;
}
