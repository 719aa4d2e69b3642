#include "EmojiImageProvider.h"

#include <QFont>
#include <QPainter>
#include <QUrl>

namespace tillora {
namespace {

constexpr int DefaultSide = 40;
// The glyph's size within its square, as a 30-pixel emoji sits in a 40-pixel cell.
constexpr double GlyphShare = 0.75;

} // namespace

EmojiImageProvider::EmojiImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage EmojiImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    const int side = requestedSize.isValid() && !requestedSize.isEmpty()
                         ? std::min(requestedSize.width(), requestedSize.height())
                         : DefaultSide;
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    const QString emoji = QUrl::fromPercentEncoding(id.toUtf8());
    if (!emoji.isEmpty()) {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QFont font;
        font.setPixelSize(std::max(1, static_cast<int>(side * GlyphShare)));
        painter.setFont(font);
        painter.drawText(picture.rect(), Qt::AlignCenter | Qt::TextSingleLine, emoji);
    }
    if (size != nullptr)
        *size = picture.size();
    return picture;
}

} // namespace tillora
