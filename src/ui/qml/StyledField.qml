import QtQuick
import QtQuick.Controls.Basic

// The common field style: no fill, a bottom rule that turns accent on focus, an optional ring.
TextField {
    id: field
    property bool focusRing: false
    property int textSize: 12
    property bool mono: false

    font.family: mono ? Theme.monoFamily : Theme.sansFamily
    font.pixelSize: textSize
    color: Theme.text
    placeholderTextColor: Theme.muted
    selectByMouse: true
    topPadding: 3; bottomPadding: 3; rightPadding: 5; leftPadding: 8
    implicitHeight: Math.max(28, Theme.lineHeight(textSize) + 12)

    background: Rectangle {
        radius: 7
        color: "transparent"
        border.width: field.focusRing && field.activeFocus ? 1 : 0
        border.color: Theme.accent
        Rectangle {
            anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
            anchors.leftMargin: parent.radius / 2; anchors.rightMargin: parent.radius / 2
            height: 2.5
            color: field.activeFocus ? Theme.accent : "#7f7f7f7f"
            Behavior on color { ColorAnimation { duration: 100 } }
        }
    }
}
