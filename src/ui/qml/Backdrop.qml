import QtQuick

// The shade over the window with the screen behind it blurred; it swallows every click.
Item {
    id: backdrop
    property Item blurSource: null
    property real blurRadius: 12
    property real shade: 0.7

    Loader {
        anchors.fill: parent
        active: backdrop.blurSource !== null && backdrop.visible && GraphicsInfo.api !== GraphicsInfo.Software
        Component.onCompleted: setSource("BackdropBlur.qml", { blurSource: Qt.binding(() => backdrop.blurSource), blurRadius: Qt.binding(() => backdrop.blurRadius) })
    }
    Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, backdrop.shade) }
    MouseArea { anchors.fill: parent; hoverEnabled: true; acceptedButtons: Qt.AllButtons; onWheel: (wheel) => wheel.accepted = true }
}
