/*
 * Synthesizes a tone in memory and plays it without waiting for its end. Each call makes its own
 * buffer and sink, which the event loop deletes once playback has ended.
 */
#include "QtTonePlayer.h"

#include "ToneSynthesis.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

namespace tillora {

void QtTonePlayer::play(const QString& kind) {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return;
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    // Samples are not converted, so a device that does not take this format stays silent.
    if (!device.isFormatSupported(format))
        return;
    const std::vector<float> samples = synthesizeTone(kind, format.sampleRate());
    auto* buffer = new QBuffer(this);
    // The buffer copies the bytes, so the sample vector may go when this method returns.
    buffer->setData(reinterpret_cast<const char*>(samples.data()),
                    static_cast<int>(samples.size() * sizeof(float)));
    buffer->open(QIODevice::ReadOnly);
    auto* sink = new QAudioSink(device, format, this);
    connect(sink, &QAudioSink::stateChanged, this, [sink, buffer](QAudio::State state) {
        // Idle means the buffer has run out. Deletion is deferred because this runs inside the
        // sink's own signal.
        if (state == QAudio::IdleState || state == QAudio::StoppedState) {
            sink->stop();
            sink->deleteLater();
            buffer->deleteLater();
        }
    });
    sink->start(buffer);
}

} // namespace tillora
