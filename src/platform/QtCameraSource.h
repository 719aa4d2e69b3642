#pragma once

#include "CameraSource.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QObject>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>

namespace tillora {

// CameraSource over Qt Multimedia. Frames arrive in a sink of our own; the interface's preview
// (a VideoOutput's sink, handed over with setPreviewSink) is fed the same frames. The capture
// session is made at the first open: making it loads the media back end, which start-up does not need.
class QtCameraSource final : public QObject, public CameraSource {
    Q_OBJECT
public:
    explicit QtCameraSource(QObject* parent = nullptr);

    [[nodiscard]] std::optional<std::vector<Device>> listCameras() override;
    [[nodiscard]] bool captureSupported() const override;
    QCoro::Task<OpenResult> open(QString deviceId, bool registrationPreview) override;
    void close() override;
    [[nodiscard]] CameraFrame currentFrame() const override;

    Q_INVOKABLE void setPreviewSink(QVideoSink* sink, bool registrationPreview);

private:
    QMediaCaptureSession& session();

    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QVideoSink> m_sink;
    QVideoFrame m_lastFrame;
    QPointer<QVideoSink> m_sellingPreview;
    QPointer<QVideoSink> m_registrationPreview;
    bool m_registration = false;
};

} // namespace tillora
