import QtQuick
import Qt5Compat.GraphicalEffects

// The screen behind a backdrop, blurred; loaded only where shaders draw it.
Item {
    required property Item blurSource
    required property real blurRadius

    ShaderEffectSource {
        id: behind
        anchors.fill: parent
        sourceItem: parent.blurSource
        live: true
        hideSource: false
        visible: false
    }
    FastBlur {
        anchors.fill: parent
        source: behind
        radius: parent.blurRadius * 2
    }
}
