import QtQuick

// Full-width accent gradient button with the busy state (spinner and another text).
Item {
    id: root
    property string text
    property string busyText: "Authenticating..."
    property bool busy: false
    property bool takesClicks: !busy
    property real dimmed: 0.5
    property color from: Theme.accent
    property color to: Theme.accent2
    property color glow: Theme.accentGlow
    property color ink: Theme.inkOnAccent
    property int textSize: 12
    signal clicked()

    implicitHeight: 44
    SoftGlow { target: button; radiusOfTarget: 12; color: root.glow; visible: root.takesClicks }
    PushButton {
        id: button
        objectName: "button"
        anchors.fill: parent
        radius: 12
        takesClicks: root.takesClicks
        opacity: root.takesClicks ? 1 : root.dimmed
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: root.from }
                GradientStop { position: 1; color: root.to }
            }
        }
        onClicked: root.clicked()
        Row {
            anchors.centerIn: parent; spacing: 8
            Spinner { visible: root.busy; size: 16; color: root.ink; anchors.verticalCenter: parent.verticalCenter }
            Text { textFormat: Text.PlainText; text: root.busy ? root.busyText : root.text; color: root.ink; font.pixelSize: root.textSize; font.bold: true; font.family: Theme.sansFamily; anchors.verticalCenter: parent.verticalCenter }
        }
    }
}
