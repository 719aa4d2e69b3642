#pragma once

#include <QImage>
#include <QVideoFrame>

#include <variant>

namespace tillora {

// One picture from the camera. The capture's own buffer is kept by reference, so taking a frame
// on the interface thread costs nothing; it is read, where possible without a copy, by the
// decoder on its worker thread. Images stand in for captures in tests and stills.
class CameraFrame {
public:
    CameraFrame() = default;
    CameraFrame(QImage image) // NOLINT(google-explicit-constructor): a still is a frame
        : m_picture(std::move(image)) {}
    explicit CameraFrame(QVideoFrame frame)
        : m_picture(std::move(frame)) {}

    [[nodiscard]] bool isNull() const;
    [[nodiscard]] QSize size() const;
    [[nodiscard]] const QImage* image() const { return std::get_if<QImage>(&m_picture); }
    [[nodiscard]] const QVideoFrame* video() const { return std::get_if<QVideoFrame>(&m_picture); }

private:
    std::variant<std::monostate, QImage, QVideoFrame> m_picture;
};

// How the bytes of one pixel hold its brightness or colour, in memory order.
enum class PixelLayout { Luma, Rgbx, Bgrx, Xrgb, Xbgr };

// A frame's pixels as a decoder reads them: `pixelStride` bytes from one pixel to the next, so a
// packed YUV frame's luma is read in place.
struct PixelView {
    const uchar* data = nullptr;
    int width = 0;
    int height = 0;
    int rowStride = 0;
    int pixelStride = 1;
    PixelLayout layout = PixelLayout::Luma;
};

// The frame mapped for reading for as long as this lives; a format that cannot be read in place
// is converted to grey first.
class MappedFrame {
public:
    explicit MappedFrame(const CameraFrame& frame);
    ~MappedFrame();
    MappedFrame(const MappedFrame&) = delete;
    MappedFrame& operator=(const MappedFrame&) = delete;

    // Nothing when the frame is empty or cannot be read.
    [[nodiscard]] const PixelView* view() const { return m_view.data ? &m_view : nullptr; }

private:
    void viewImage(const QImage& image);
    void viewVideo();

    QVideoFrame m_video;
    QImage m_converted;
    PixelView m_view;
};

} // namespace tillora
