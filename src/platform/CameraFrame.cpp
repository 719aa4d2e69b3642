/*
 * Gives decoders one way to read the pixels of a still image or a camera capture. MappedFrame
 * picks a path by pixel format: known layouts are described where they lie in memory, and others
 * are converted to 8-bit grey first. Either way the result is a PixelView, whose data pointer
 * stays null when nothing could be read.
 */
#include "CameraFrame.h"

#include <QtEndian>

namespace tillora {

bool CameraFrame::isNull() const {
    if (const QImage* still = image())
        return still->isNull() || still->width() <= 0 || still->height() <= 0;
    if (const QVideoFrame* capture = video())
        return !capture->isValid() || capture->width() <= 0 || capture->height() <= 0;
    return true;
}

// An empty frame gives a default QSize, which is -1 by -1 and not 0 by 0.
QSize CameraFrame::size() const {
    if (const QImage* still = image())
        return still->size();
    if (const QVideoFrame* capture = video())
        return capture->size();
    return {};
}

MappedFrame::MappedFrame(const CameraFrame& frame) {
    // Leaves the view's data null, so view() returns nothing.
    if (frame.isNull())
        return;
    if (const QImage* still = frame.image()) {
        // An image read in place is not copied, so the CameraFrame must outlive this object.
        viewImage(*still);
        return;
    }
    // Holding a copy of the frame handle keeps the capture's buffer alive while it is mapped.
    m_video = *frame.video();
    viewVideo();
}

MappedFrame::~MappedFrame() {
    // Only frames read in place are still mapped here; images and converted captures are not.
    if (m_video.isMapped())
        m_video.unmap();
}

void MappedFrame::viewImage(const QImage& image) {
    // A 32-bit QImage pixel is a native-endian 0xAARRGGBB word.
    constexpr bool little = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    PixelLayout layout = PixelLayout::Luma;
    const QImage* source = &image;
    switch (image.format()) {
    case QImage::Format_Grayscale8:
        break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        // On a little-endian machine the word 0xAARRGGBB lies in memory as blue, green, red,
        // alpha.
        layout = little ? PixelLayout::Bgrx : PixelLayout::Xrgb;
        break;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        // These formats are defined by byte order, so endianness plays no part.
        layout = PixelLayout::Rgbx;
        break;
    default:
        // Kept in a member because the view points into its pixels.
        m_converted = image.convertToFormat(QImage::Format_Grayscale8);
        source = &m_converted;
        break;
    }
    // Rows may be padded, so step by bytesPerLine: a grey row of 5 pixels takes 8 bytes in a
    // QImage.
    m_view = {source->constBits(),
              source->width(),
              source->height(),
              static_cast<int>(source->bytesPerLine()),
              layout == PixelLayout::Luma ? 1 : 4,
              layout};
}

void MappedFrame::viewVideo() {
    using F = QVideoFrameFormat;
    const F::PixelFormat format = m_video.pixelFormat();
    const auto inPlace = [this](int plane, int offset, int pixelStride, PixelLayout layout) {
        // A failed mapping leaves the view empty, and there is no second attempt by conversion.
        if (!m_video.map(QVideoFrame::ReadOnly))
            return;
        m_view = {m_video.bits(plane) + offset, m_video.width(), m_video.height(),
                  m_video.bytesPerLine(plane),  pixelStride,     layout};
    };
    switch (format) {
    // Planar and semi-planar YUV: the first plane is the picture's brightness.
    case F::Format_NV12:
    case F::Format_NV21:
    case F::Format_YUV420P:
    case F::Format_YUV422P:
    case F::Format_YV12:
    case F::Format_IMC1:
    case F::Format_IMC2:
    case F::Format_IMC3:
    case F::Format_IMC4:
    case F::Format_Y8:
        return inPlace(0, 0, 1, PixelLayout::Luma);
    // Packed YUV 4:2:2: every other byte is brightness.
    case F::Format_YUYV:
        return inPlace(0, 0, 2, PixelLayout::Luma);
    case F::Format_UYVY:
        // Chroma comes first in each pair, hence the offset of 1; YUYV starts with brightness.
        return inPlace(0, 1, 2, PixelLayout::Luma);
    case F::Format_ARGB8888:
    case F::Format_ARGB8888_Premultiplied:
    case F::Format_XRGB8888:
        return inPlace(0, 0, 4, PixelLayout::Xrgb);
    case F::Format_BGRA8888:
    case F::Format_BGRA8888_Premultiplied:
    case F::Format_BGRX8888:
        return inPlace(0, 0, 4, PixelLayout::Bgrx);
    case F::Format_ABGR8888:
    case F::Format_XBGR8888:
        return inPlace(0, 0, 4, PixelLayout::Xbgr);
    case F::Format_RGBA8888:
    case F::Format_RGBX8888:
        return inPlace(0, 0, 4, PixelLayout::Rgbx);
    default:
        // Deeper or compressed formats: Qt's own conversion, still off the interface thread.
        m_converted = m_video.toImage().convertToFormat(QImage::Format_Grayscale8);
        // A failed conversion also leaves the view empty.
        if (!m_converted.isNull())
            m_view = {m_converted.constBits(),
                      m_converted.width(),
                      m_converted.height(),
                      static_cast<int>(m_converted.bytesPerLine()),
                      1,
                      PixelLayout::Luma};
        return;
    }
}

} // namespace tillora
