import QtQuick
import QtMultimedia
import Tillora.App

// The live camera: preview with its overlay layers, a status card and a status line.
Column {
    id: block
    property bool registration: false
    property QtObject cameraDevice: null
    readonly property var scanner: PosApp.scanner
    spacing: 12

    Item {
        id: previewBox
        width: Math.min(384, block.width)
        height: 288
        anchors.horizontalCenter: parent.horizontalCenter

        Rectangle {
            anchors.fill: parent
            anchors.margins: -20
            radius: 36
            color: "transparent"
            border.width: 20
            border.color: Qt.rgba(34 / 255, 211 / 255, 238 / 255, 0.08)
        }
        Rectangle {
            id: frame
            anchors.fill: parent
            radius: 16
            clip: true
            border.width: 1
            border.color: Qt.rgba(34 / 255, 211 / 255, 238 / 255, 0.3)
            gradient: Gradient {
                GradientStop { position: 0; color: "#020617" }
                GradientStop { position: 0.5; color: "#000000" }
                GradientStop { position: 1; color: "#0f172a" }
            }

            VideoOutput {
                id: video
                objectName: block.registration ? "device-register-preview" : "pos-camera-preview"
                anchors.fill: parent
                fillMode: VideoOutput.PreserveAspectCrop
                Component.onCompleted: if (block.cameraDevice) block.cameraDevice.setPreviewSink(video.videoSink, block.registration)
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(8 / 255, 51 / 255, 68 / 255, 0.1) }
                    GradientStop { position: 0.5; color: "transparent" }
                    GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.7) }
                }
            }
            Item {
                anchors.fill: parent
                opacity: 0.2
                Repeater {
                    model: Math.max(0, Math.ceil(frame.width / 24))
                    Rectangle { x: index * 24; width: 1; height: frame.height; color: Qt.rgba(34 / 255, 211 / 255, 238 / 255, 0.15) }
                }
                Repeater {
                    model: Math.max(0, Math.ceil(frame.height / 24))
                    Rectangle { y: index * 24; height: 1; width: frame.width; color: Qt.rgba(34 / 255, 211 / 255, 238 / 255, 0.15) }
                }
            }
            Rectangle {
                id: scanLine
                x: 16; width: parent.width - 32; height: 4; radius: 2
                y: 12
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 0.5; color: "#67e8f9" }
                    GradientStop { position: 1; color: "transparent" }
                }
                ParallelAnimation {
                    running: block.visible
                    loops: Animation.Infinite
                    NumberAnimation { target: scanLine; property: "y"; from: 12; to: 250; duration: 2800 }
                    SequentialAnimation {
                        NumberAnimation { target: scanLine; property: "opacity"; from: 0.9; to: 1; duration: 1400 }
                        NumberAnimation { target: scanLine; property: "opacity"; from: 1; to: 0.9; duration: 1400 }
                    }
                }
            }
            Item {
                width: 176; height: 176
                anchors.centerIn: parent
                Rectangle {
                    anchors.fill: parent; radius: 12; color: "transparent"
                    border.width: 1; border.color: Qt.rgba(34 / 255, 211 / 255, 238 / 255, 0.2)
                }
                Repeater {
                    model: 4
                    Item {
                        width: 32; height: 32
                        x: index % 2 === 0 ? 0 : 176 - 32
                        y: index < 2 ? 0 : 176 - 32
                        Rectangle { width: 32; height: 4; color: "#67e8f9"; y: index < 2 ? 0 : 28 }
                        Rectangle { width: 4; height: 32; color: "#67e8f9"; x: index % 2 === 0 ? 0 : 28 }
                    }
                }
                Rectangle {
                    anchors.centerIn: parent
                    width: 16; height: 16; radius: 8
                    color: Qt.rgba(103 / 255, 232 / 255, 249 / 255, 0.2)
                    border.width: 1; border.color: "#67e8f9"
                }
            }
            Rectangle {
                anchors.top: parent.top; anchors.left: parent.left; anchors.right: parent.right
                height: 32
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.7) }
                    GradientStop { position: 1; color: "transparent" }
                }
                Row {
                    x: 12; anchors.verticalCenter: parent.verticalCenter; spacing: 6
                    Rectangle { id: liveDot; width: 8; height: 8; radius: 4; color: "#34d399"; anchors.verticalCenter: parent.verticalCenter
                        Pulsing { target: liveDot } }
                    Text { textFormat: Text.PlainText; text: "LEDGERLINE V1.0.2"; color: "#67e8f9"; font.family: Theme.monoFamily; font.pixelSize: 10 }
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter
                    text: "QR • LIVE"; color: "#67e8f9"; font.family: Theme.monoFamily; font.pixelSize: 10
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom; anchors.left: parent.left; anchors.right: parent.right
                height: bottomStrip.implicitHeight + 24
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.8) }
                }
                Column {
                    id: bottomStrip
                    anchors.fill: parent; anchors.margins: 12
                    spacing: 6
                    Item {
                        width: parent.width; height: 16
                        Text { textFormat: Text.PlainText; text: block.scanner.cameraStatus !== "" ? block.scanner.cameraStatus : "READY"; color: "#67e8f9"; font.family: Theme.monoFamily; font.pixelSize: 11 }
                        Text { textFormat: Text.PlainText; anchors.right: parent.right; text: "..."; color: "#67e8f9"; font.family: Theme.monoFamily; font.pixelSize: 11 }
                    }
                    Rectangle {
                        width: parent.width; height: 4; radius: 2; color: Qt.rgba(1, 1, 1, 0.1)
                        Rectangle {
                            id: levelBar
                            width: parent.width * 2 / 3; height: 4; radius: 2
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: "#22d3ee" }
                                GradientStop { position: 0.5; color: "#7dd3fc" }
                                GradientStop { position: 1; color: "#e879f9" }
                            }
                            Pulsing { target: levelBar }
                        }
                    }
                    Item {
                        width: parent.width; height: 14
                        Text { textFormat: Text.PlainText; text: block.registration ? "MODE: CODE" : "MODE: LABEL"; color: Qt.rgba(165 / 255, 243 / 255, 252 / 255, 0.8); font.pixelSize: 10; font.family: Theme.sansFamily }
                        Text { textFormat: Text.PlainText; anchors.right: parent.right; text: "•••"; color: Qt.rgba(165 / 255, 243 / 255, 252 / 255, 0.8); font.pixelSize: 10 }
                    }
                }
            }
        }
    }

    Rectangle {
        width: parent.width
        height: 36
        radius: 12
        color: Qt.rgba(2 / 255, 6 / 255, 23 / 255, 0.8)
        border.width: 1; border.color: Qt.rgba(34 / 255, 211 / 255, 238 / 255, 0.2)
        Row {
            x: 12; anchors.verticalCenter: parent.verticalCenter; spacing: 8
            Rectangle { id: cardDot; width: 8; height: 8; radius: 4; color: "#22d3ee"; anchors.verticalCenter: parent.verticalCenter
                Pulsing { target: cardDot } }
            Text {
                textFormat: Text.PlainText
                objectName: "cameraStatusCard"
                text: block.scanner.cameraStatus !== "" ? block.scanner.cameraStatus
                                                         : (block.registration ? "Scanning for QR Code..." : "Scanning for QR labels...")
                color: "#67e8f9"; font.family: Theme.monoFamily; font.pixelSize: 12; font.letterSpacing: 1.5
            }
        }
    }

    Item {
        width: parent.width
        height: statusLines.implicitHeight
        Column {
            id: statusLines
            Text { textFormat: Text.PlainText; visible: block.scanner.cameraStatus !== ""; text: "✓ " + block.scanner.cameraStatus; color: Theme.success; font.pixelSize: 10; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
            Text { textFormat: Text.PlainText; visible: block.scanner.cameraError !== ""; text: "✕ " + block.scanner.cameraError; color: Theme.danger; font.pixelSize: 10; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
            Text { textFormat: Text.PlainText; visible: block.scanner.cameraStatus === "" && block.scanner.cameraError === ""; text: "Point camera at code..."; color: Theme.muted; font.pixelSize: 10; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
        }
        Text {
            textFormat: Text.PlainText
            id: liveText
            anchors.right: parent.right
            text: "🔴 Live"; color: Theme.accent; font.pixelSize: 10; font.weight: Font.DemiBold; font.family: Theme.sansFamily
            Pulsing { target: liveText }
        }
    }
}
