import QtQuick
import QtQuick.Controls.Basic
import Tillora.App

// One row of category buttons, scrolling sideways.
ListView {
    id: bar
    orientation: ListView.Horizontal
    spacing: 8
    implicitHeight: 44
    clip: true
    model: PosApp.catalog.categories
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.horizontal: ThinScrollBar {}

    delegate: PushButton {
        id: button
        required property string modelData
        readonly property bool active: modelData === PosApp.catalog.active_category
        objectName: "category_" + modelData
        height: 36
        implicitWidth: label.implicitWidth + 32
        width: implicitWidth
        radius: 12
        color: hovered ? Theme.glassHoverFill : Theme.card
        border.width: active ? 0 : 1
        border.color: Theme.glassBorder
        SoftGlow { target: button; visible: button.active }
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            visible: button.active
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Theme.accent }
                GradientStop { position: 1; color: Theme.accent2 }
            }
        }
        onClicked: PosApp.catalog.active_category = modelData
        Text {
            textFormat: Text.PlainText
            id: label
            anchors.centerIn: parent
            text: button.modelData
            color: button.active ? Theme.inkOnAccent : (button.hovered ? Theme.text : Theme.muted)
            font.pixelSize: 12; font.weight: Font.DemiBold; font.family: Theme.sansFamily
        }
    }
}
