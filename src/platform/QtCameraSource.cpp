#include "QtCameraSource.h"

#include <QCameraDevice>
#include <QCoroSignal>
#include <QMediaDevices>

namespace tillora {

QtCameraSource::QtCameraSource(QObject* parent)
    : QObject(parent) {
    m_session.setVideoSink(&m_sink);
    connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        m_lastFrame = frame;
        QVideoSink* preview = m_registration ? m_registrationPreview.data() : m_sellingPreview.data();
        if (preview)
            preview->setVideoFrame(frame);
    });
}

std::optional<std::vector<CameraSource::Device>> QtCameraSource::listCameras() {
    std::vector<Device> devices;
    for (const QCameraDevice& device : QMediaDevices::videoInputs())
        devices.push_back({QString::fromUtf8(device.id()), device.description()});
    return devices;
}

bool QtCameraSource::captureSupported() const {
    return !QMediaDevices::videoInputs().isEmpty();
}

QCoro::Task<CameraSource::OpenResult> QtCameraSource::open(QString deviceId, bool registrationPreview) {
    close();
    m_registration = registrationPreview;
    QCameraDevice chosen = QMediaDevices::defaultVideoInput();
    for (const QCameraDevice& device : QMediaDevices::videoInputs()) {
        if (!deviceId.isEmpty() ? device.id() == deviceId.toUtf8()
                                : device.position() == QCameraDevice::BackFace) {
            chosen = device;
            break;
        }
    }
    if (chosen.isNull())
        co_return OpenResult{false, QStringLiteral("No camera was found.")};
    m_camera = std::make_unique<QCamera>(chosen);
    m_session.setCamera(m_camera.get());
    QCamera* camera = m_camera.get();
    m_camera->start();
    if (!camera->isActive() && camera->error() == QCamera::NoError)
        co_await qCoro(camera, &QCamera::activeChanged);
    if (m_camera.get() != camera)
        co_return OpenResult{false, QStringLiteral("The camera was stopped while it was opening.")};
    if (camera->error() != QCamera::NoError || !camera->isActive())
        co_return OpenResult{false, camera->errorString()};
    co_return OpenResult{true, {}};
}

void QtCameraSource::close() {
    if (m_camera)
        m_camera->stop();
    m_session.setCamera(nullptr);
    m_camera.reset();
    m_lastFrame = {};
}

QImage QtCameraSource::currentFrame() const {
    return m_lastFrame.isValid() ? m_lastFrame.toImage() : QImage();
}

void QtCameraSource::setPreviewSink(QVideoSink* sink, bool registrationPreview) {
    (registrationPreview ? m_registrationPreview : m_sellingPreview) = sink;
}

} // namespace tillora
