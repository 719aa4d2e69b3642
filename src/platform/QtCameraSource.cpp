/*
 * Runs one camera at a time, keeps its latest frame for currentFrame() and passes each frame on to
 * one of two preview sinks. open() closes the previous camera, picks a device, attaches it to the
 * capture session and, if it is not active at once, suspends until its active state changes.
 * close() lets go of the camera but keeps the session and its sink for the next open. Because
 * other calls can run while open() is suspended, it checks afterwards that its camera is still the
 * current one.
 */
#include "QtCameraSource.h"

#include <QCameraDevice>
#include <QCoroSignal>
#include <QMediaDevices>

#include <algorithm>

namespace tillora {

QtCameraSource::QtCameraSource(QObject* parent)
    : QObject(parent) {}

QMediaCaptureSession& QtCameraSource::session() {
    if (m_session)
        return *m_session;
    m_session = std::make_unique<QMediaCaptureSession>();
    m_sink = std::make_unique<QVideoSink>();
    m_session->setVideoSink(m_sink.get());
    // Connected once, when the session is made, so reopening a camera does not add a second
    // handler.
    connect(m_sink.get(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        m_lastFrame = frame;
        // Chosen anew for each frame, so a sink set or replaced while the camera runs takes effect
        // at the next one. The QPointer turns null when its sink is destroyed; the frame is then
        // kept but not shown.
        QVideoSink* preview = m_registration ? m_registrationPreview.data() : m_sellingPreview.data();
        if (preview)
            preview->setVideoFrame(frame);
    });
    return *m_session;
}

std::optional<std::vector<CameraSource::Device>> QtCameraSource::listCameras() {
    std::vector<Device> devices;
    for (const QCameraDevice& device : QMediaDevices::videoInputs())
        devices.push_back({QString::fromUtf8(device.id()), device.description()});
    return devices;
}

// Qt Multimedia is capture: a machine with no camera plugged in is told so when it opens one.
bool QtCameraSource::captureSupported() const {
    return true;
}

QCoro::Task<CameraSource::OpenResult> QtCameraSource::open(QString deviceId, bool registrationPreview) {
    // Done before the device is looked up, so an open that fails still leaves the previous camera
    // stopped.
    close();
    m_registration = registrationPreview;
    const QList<QCameraDevice> inputs = QMediaDevices::videoInputs();
    QCameraDevice chosen;
    if (!deviceId.isEmpty()) {
        // Exactly the chosen camera: another one is never opened in its place.
        const auto found =
            std::find_if(inputs.begin(), inputs.end(), [&deviceId](const QCameraDevice& device) {
                // Undoes the fromUtf8() of listCameras(), so an id from that list matches its
                // device.
                return device.id() == deviceId.toUtf8();
            });
        if (found == inputs.end())
            co_return OpenResult{
                false, QStringLiteral("The chosen camera is no longer connected. Choose another camera.")};
        chosen = *found;
    } else {
        const auto back = std::find_if(inputs.begin(), inputs.end(), [](const QCameraDevice& device) {
            return device.position() == QCameraDevice::BackFace;
        });
        // With no camera chosen, the first back-facing one is preferred, then the system's
        // default, which is null when there is no camera.
        chosen = back != inputs.end() ? *back : QMediaDevices::defaultVideoInput();
    }
    if (chosen.isNull())
        co_return OpenResult{false, QStringLiteral("No camera was found.")};
    m_camera = std::make_unique<QCamera>(chosen);
    session().setCamera(m_camera.get());
    QCamera* camera = m_camera.get();
    m_camera->start();
    // Waits only when start() has neither finished nor failed already; otherwise the signal may
    // have passed before anyone listened.
    if (!camera->isActive() && camera->error() == QCamera::NoError)
        co_await qCoro(camera, &QCamera::activeChanged);
    // A close() or another open() during the wait destroys this camera, so the pointer must be
    // compared before it is used.
    if (m_camera.get() != camera)
        co_return OpenResult{false, QStringLiteral("The camera was stopped while it was opening.")};
    if (camera->error() != QCamera::NoError || !camera->isActive())
        co_return OpenResult{false, camera->errorString()};
    co_return OpenResult{true, {}};
}

void QtCameraSource::close() {
    if (m_camera)
        m_camera->stop();
    // The session holds a plain pointer to the camera, so it is detached before the camera is
    // destroyed.
    if (m_session)
        m_session->setCamera(nullptr);
    m_camera.reset();
    // Without this, currentFrame() would go on returning the closed camera's last picture.
    m_lastFrame = {};
}

// A reference to the capture's buffer: the decoder reads it on its own thread.
CameraFrame QtCameraSource::currentFrame() const {
    return m_lastFrame.isValid() ? CameraFrame(m_lastFrame) : CameraFrame();
}

void QtCameraSource::setPreviewSink(QVideoSink* sink, bool registrationPreview) {
    (registrationPreview ? m_registrationPreview : m_sellingPreview) = sink;
}

} // namespace tillora
