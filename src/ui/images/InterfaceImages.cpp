#include "InterfaceImages.h"

#include "EmojiImageProvider.h"

#include <QQmlEngine>

namespace tillora {

void addInterfaceImages(QQmlEngine& engine) {
    if (engine.imageProvider(QLatin1String(EmojiImageProvider::Name)) == nullptr)
        engine.addImageProvider(QLatin1String(EmojiImageProvider::Name), new EmojiImageProvider);
}

} // namespace tillora
