// Whatever bytes the store gives back as the catalogue's image, reading them gives a table every
// read of which stays inside its buffers, or nothing; never a crash.
#include "backoffice/ProductCodec.h"
#include "selling/CatalogIndex.h"
#include "selling/ProductTable.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto table =
        tillora::ProductTable::fromImage(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!table)
        return 0;
    for (std::size_t i = 0; i < table->size(); ++i)
        (void)tillora::dumpJson(tillora::productToJson((*table)[i]));
    tillora::CatalogIndex index;
    index.rebuild(*table);
    (void)index.findByLabel(*table, "#L1");
    return 0;
}
