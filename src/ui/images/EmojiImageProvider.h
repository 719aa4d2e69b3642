#pragma once

#include <QQuickImageProvider>

namespace tillora {

// An emoji drawn once into a picture, for QML as "image://emoji/<percent-encoded emoji>". A
// product card shows its category's emoji; as text, a colour emoji font's glyph is decoded from
// its PNG each time a card is made, which cost a fifth of a page of cards. The picture is made
// once for each emoji and size and kept by the engine's picture cache.
class EmojiImageProvider : public QQuickImageProvider {
public:
    static constexpr const char* Name = "emoji";
    EmojiImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace tillora
