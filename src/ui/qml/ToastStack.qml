import QtQuick
import Tillora.App

// Notifications at the bottom right, oldest at the top; each goes when its model row goes.
Column {
    id: stack
    spacing: 8
    width: Math.min(384, parent ? parent.width - 32 : 384)

    Repeater {
        objectName: "toastRepeater"
        model: PosApp.toasts
        delegate: GlassPanel {
            id: toast
            required property var type
            required property string title
            required property string message
            objectName: "toast"
            color: Theme.toastFill
            width: stack.width
            radius: 12
            implicitHeight: texts.implicitHeight + 28
            Component.onCompleted: pop.start()
            layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
            layer.effect: layer.enabled ? Qt.createComponent("ToastShadow.qml") : null
            PopIn { id: pop; target: toast }
            Rectangle {
                objectName: "band"
                width: 4; height: parent.height - 2; y: 1; x: 1
                radius: 2
                color: Theme.toastBand(toast.type)
            }
            Column {
                id: texts
                x: 14; y: 14; width: parent.width - 28
                spacing: 2
                Text { textFormat: Text.PlainText; width: parent.width; wrapMode: Text.Wrap; text: toast.title; color: Theme.text; font.pixelSize: 12; font.bold: true; font.family: Theme.sansFamily }
                Text { textFormat: Text.PlainText; width: parent.width; wrapMode: Text.Wrap; text: toast.message; color: Theme.muted; font.pixelSize: 11; font.family: Theme.sansFamily }
            }
        }
    }
}
