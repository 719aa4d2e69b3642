import QtQuick
import Tillora.App

// PIN entry: four boxes that never show digits and the keypad. Its texts take the theme's colours:
// white digits were unreadable on the light theme's card.
Rectangle {
    id: pad
    readonly property var staff: PosApp.authStore.staff
    readonly property int entered: PosApp.signIn.pinEntry.length
    // In a short window the pad tightens so that its last row stays on screen.
    property bool compact: false
    readonly property int margin: compact ? 12 : 24
    width: Math.min(448, parent.width)
    anchors.horizontalCenter: parent.horizontalCenter
    radius: 16
    color: "transparent"
    border.width: 1
    border.color: Theme.white10
    implicitHeight: content.implicitHeight + 2 * margin

    // The keyboard works the pad too: digits, Backspace, Enter, and Escape to clear.
    focus: true
    Component.onCompleted: pad.forceActiveFocus()
    onVisibleChanged: if (visible) pad.forceActiveFocus()
    Keys.onPressed: (event) => {
        if (event.text.length === 1 && event.text >= "0" && event.text <= "9")
            PosApp.session.pin_input(event.text)
        else if (event.key === Qt.Key_Backspace)
            PosApp.session.pin_input("\u232B")
        else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
            PosApp.session.pin_input("\u2713")
        else if (event.key === Qt.Key_Escape)
            PosApp.session.pin_input("C")
        else
            return
        event.accepted = true
    }

    Column {
        id: content
        x: pad.margin; y: pad.margin; width: parent.width - 2 * pad.margin
        spacing: 0
        Text {
            textFormat: Text.PlainText
            width: parent.width; horizontalAlignment: Text.AlignHCenter
            text: "Verify your PIN"
            color: Theme.text; font.pixelSize: 20; font.weight: Font.DemiBold; font.letterSpacing: 1.5; font.family: Theme.sansFamily
        }
        // The staff member's name comes from the back office: shown as it is, never as markup.
        Text {
            textFormat: Text.PlainText
            objectName: "pinStaffName"
            width: parent.width; horizontalAlignment: Text.AlignHCenter; elide: Text.ElideRight
            visible: text !== ""
            text: pad.staff && pad.staff.name ? pad.staff.name : ""
            color: Theme.success; font.pixelSize: 20; font.weight: Font.DemiBold; font.letterSpacing: 1.5; font.family: Theme.sansFamily
        }
        Item { width: 1; height: 4 }
        Text {
            textFormat: Text.PlainText
            width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap
            text: "Please enter your current 4-digit PIN to proceed."
            color: Theme.muted; font.pixelSize: 14; font.family: Theme.sansFamily
        }
        Item { width: 1; height: pad.compact ? 10 : 24 }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            Repeater {
                model: 4
                Rectangle {
                    id: pinBox
                    readonly property bool filled: pad.entered > index
                    objectName: "pinBox"
                    width: pad.compact ? 44 : 56; height: width; radius: 12
                    color: filled ? Theme.accent : Theme.surface
                    border.width: 1
                    border.color: filled ? "transparent" : Theme.white10
                    scale: filled ? 1.05 : 1
                    Behavior on color { ColorAnimation { duration: 200 } }
                    Behavior on scale { NumberAnimation { duration: 200 } }
                    SoftGlow { target: pinBox; visible: pinBox.filled; glowRadius: 7.5; color: Theme.alpha(Theme.accent, 0.5); z: -1 }
                    Rectangle {
                        id: ping
                        visible: parent.filled
                        anchors.centerIn: parent
                        width: 8; height: 8; radius: 4
                        color: Qt.rgba(1, 1, 1, 0.25)
                        SequentialAnimation on scale {
                            running: ping.visible; loops: Animation.Infinite
                            NumberAnimation { from: 1; to: 2; duration: 750; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.pingCurve }
                            PauseAnimation { duration: 250 }
                        }
                        SequentialAnimation on opacity {
                            running: ping.visible; loops: Animation.Infinite
                            NumberAnimation { from: 1; to: 0; duration: 750; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.pingCurve }
                            PauseAnimation { duration: 250 }
                        }
                    }
                    Text { textFormat: Text.PlainText; visible: parent.filled; anchors.centerIn: parent; text: "•"; color: Theme.inkOnAccent; font.bold: true; font.pixelSize: 24 }
                }
            }
        }
        Item { width: 1; height: pad.compact ? 10 : 24 }
        Grid {
            objectName: "keypad"
            visible: !PosApp.signIn.isLoggingIn && !!pad.staff
            columns: 3
            spacing: pad.compact ? 8 : 12
            width: parent.width
            Repeater {
                model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "C", "0", "✓"]
                PushButton {
                    id: key
                    required property string modelData
                    objectName: "pinKey_" + modelData
                    width: (content.width - 2 * parent.spacing) / 3
                    height: pad.compact ? 42 : 52
                    radius: 12
                    scale: pressed ? 0.95 : 1
                    Behavior on scale { NumberAnimation { duration: 150 } }
                    color: modelData === "✓" ? Theme.alpha(Theme.success, hovered ? 0.5 : 0.3)
                         : modelData === "C" ? Theme.alpha(Theme.danger, hovered ? 0.4 : 0.2)
                         : Theme.alpha(Theme.text, hovered ? 0.1 : 0.05)
                    // The dark theme's tinted keys stand out by their fill; the light theme's need an outline.
                    border.width: Theme.dark ? 0 : 1
                    border.color: modelData === "✓" ? Theme.success : modelData === "C" ? Theme.danger : Theme.controlBorder
                    onClicked: PosApp.session.pin_input(modelData)
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: key.modelData
                        color: key.modelData === "✓" ? (Theme.dark ? "#6ee7b7" : Theme.text)
                             : key.modelData === "C" ? (Theme.dark ? "#fca5a5" : Theme.text) : Theme.text
                        font.pixelSize: 20; font.weight: Font.DemiBold; font.family: Theme.sansFamily
                    }
                }
            }
        }
    }
}
