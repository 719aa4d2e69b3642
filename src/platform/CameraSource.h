#pragma once

#include "CameraFrame.h"

#include <QString>

#include <QCoroTask>

#include <optional>
#include <vector>

namespace tillora {

// The camera: listing, opening one for video, and the picture it currently shows.
class CameraSource {
public:
    struct Device {
        QString id;
        QString label; // empty when the platform gives none
    };
    struct OpenResult {
        bool ok = false;
        QString error; // the platform's message when not ok (may be empty)
    };

    virtual ~CameraSource() = default;
    // Nothing when the platform cannot list devices.
    [[nodiscard]] virtual std::optional<std::vector<Device>> listCameras() = 0;
    // False when the platform offers no camera capture at all.
    [[nodiscard]] virtual bool captureSupported() const = 0;
    // `deviceId` empty: the camera facing away from the user.
    virtual QCoro::Task<OpenResult> open(QString deviceId, bool registrationPreview) = 0;
    virtual void close() = 0;
    // The picture the preview shows now; a null frame before the first one.
    [[nodiscard]] virtual CameraFrame currentFrame() const = 0;
};

} // namespace tillora
