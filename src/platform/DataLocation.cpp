#include "DataLocation.h"

#include <QStandardPaths>

namespace tillora {

std::filesystem::path dataDirectory() {
    const QByteArray overridden = qgetenv("TILLORA_DATA_DIR");
    if (!overridden.isEmpty())
        return std::filesystem::path(overridden.toStdString());
    return std::filesystem::path(
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation).toStdString());
}

} // namespace tillora
