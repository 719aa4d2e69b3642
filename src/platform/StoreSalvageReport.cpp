/*
 * Words the warning about a damaged store that was set aside, with queueReport choosing the
 * sentence on queued sales from exact counts first, then from flags.
 */
#include "StoreSalvageReport.h"

namespace tillora {
namespace {

std::string queueReport(const SqliteLocalStore::Salvage& salvage) {
    if (salvage.queuedFound > 0) {
        // The subtraction is unsigned, so queuedRecovered must not exceed queuedFound. With 5
        // found and 3 recovered, lost is 2.
        const std::size_t lost = salvage.queuedFound - salvage.queuedRecovered;
        std::string text = " " + std::to_string(salvage.queuedRecovered) + " of " +
                           std::to_string(salvage.queuedFound) + " queued sales recovered";
        if (lost == 0)
            return text + ".";
        return text + "; " + std::to_string(lost) +
               " could not be read: report this to the back office with the damaged file.";
    }
    // Reached with no sales counted; recovery is tested first because hadPendingSales on its own
    // is reported as a loss.
    if (salvage.pendingSalesRecovered)
        return " The queued sales were recovered.";
    if (salvage.hadPendingSales)
        return " The queued sales could NOT be recovered: report this to the back office.";
    return {};
}

} // namespace

std::string salvageReport(const SqliteLocalStore::OpenResult& opened) {
    return "This terminal's storage was damaged. " + std::to_string(opened.salvage.recovered) +
           " stored value(s) were recovered." + queueReport(opened.salvage) +
           " The damaged file was kept as " + opened.setAside.filename().string() + ".";
}

} // namespace tillora
