/*
 * Keeps a list of distinct warning texts behind the banner and signals when it changes, including
 * a warning raised by its own store probe.
 */
#include "StorageHealth.h"

#include "platform/LocalStore.h"

namespace tillora {

void StorageHealth::addWarning(const QString& text) {
    if (m_warnings.contains(text))
        return;
    m_warnings.append(text);
    emit bannerChanged();
}

bool StorageHealth::checkWritable(LocalStore& storage) {
    static const std::string probe = "store_write_check";
    // The removal is tried only after a successful write, and its failure fails the check too.
    if (storage.write(probe, "1") && storage.remove(probe))
        return true;
    addWarning(QStringLiteral("This terminal cannot save anything: its storage is full, read-only or "
                              "locked. Sales are still sent to the back office, but a sale that cannot "
                              "be sent cannot be kept. Free the storage and restart."));
    return false;
}

void StorageHealth::dismiss() {
    if (m_warnings.isEmpty())
        return;
    // Once cleared, the same text can be added and shown again.
    m_warnings.clear();
    emit bannerChanged();
}

} // namespace tillora
