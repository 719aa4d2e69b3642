import QtQuick

// Accent or success glow: a soft shadow with no offset around the shape it sits behind. The
// software renderer cannot draw it, so there the effects module is not even loaded.
Loader {
    id: glow
    property Item target
    property real radiusOfTarget: 12
    property real glowRadius: 10
    property color color: Theme.accentGlow
    anchors.fill: target
    visible: target && target.visible
    active: GraphicsInfo.api !== GraphicsInfo.Software
    Component.onCompleted: setSource("SoftGlowEffect.qml", { glow: glow })
}
