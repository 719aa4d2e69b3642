#include "DataLocation.h"

#include <QStandardPaths>

#include <stdexcept>

namespace tillora {

std::filesystem::path dataDirectory() {
    const QByteArray overridden = qgetenv("TILLORA_DATA_DIR");
    if (!overridden.isEmpty()) {
        std::filesystem::path chosen(overridden.toStdString());
        // A relative folder would be wherever the terminal happened to be started from.
        if (!chosen.is_absolute())
            throw std::invalid_argument("the setting TILLORA_DATA_DIR must be an absolute path, not " +
                                        chosen.string());
        return chosen;
    }
    return std::filesystem::path(
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation).toStdString());
}

} // namespace tillora
