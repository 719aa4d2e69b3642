#include "CompiledFonts.h"

#include <QByteArray>
#include <QDir>
#include <QFontDatabase>
#include <QResource>

namespace tillora {

// The fonts are read where they lie in the executable; read as files, each would be copied onto
// the heap and kept there for the whole run.
void loadCompiledFonts() {
    const QDir fonts(QStringLiteral(":/tillora/fonts"));
    for (const QString& file : fonts.entryList({QStringLiteral("*.ttf")})) {
        const QResource font(fonts.filePath(file));
        if (font.compressionAlgorithm() == QResource::NoCompression)
            QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                reinterpret_cast<const char*>(font.data()), static_cast<qsizetype>(font.size())));
        else
            QFontDatabase::addApplicationFont(fonts.filePath(file));
    }
}

} // namespace tillora
