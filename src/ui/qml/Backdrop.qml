import QtQuick
import Qt5Compat.GraphicalEffects

// The shade over the window with the screen behind it blurred; it swallows every click.
Item {
    id: backdrop
    property Item blurSource: null
    property real blurRadius: 12
    property real shade: 0.7

    ShaderEffectSource {
        id: behind
        anchors.fill: parent
        sourceItem: backdrop.blurSource
        live: true
        hideSource: false
        visible: false
    }
    FastBlur {
        anchors.fill: parent
        source: behind
        radius: backdrop.blurRadius * 2
        visible: backdrop.blurSource !== null && backdrop.visible && GraphicsInfo.api !== GraphicsInfo.Software
    }
    Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, backdrop.shade) }
    MouseArea { anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.AllButtons; onWheel: (wheel) => wheel.accepted = true }
}
