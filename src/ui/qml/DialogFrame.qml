import QtQuick

// A dialog layer: blurred backdrop, a centred glass card that pops in. Only its buttons close it.
// It takes the keyboard while it is open, so that nothing typed reaches the fields under it.
FocusScope {
    id: frame
    property Item blurSource: null
    property real shade: 0.7
    property real blurRadius: 12
    property real maxWidth: 384
    property real gap: 16
    property real padding: 24
    // The field that takes the keyboard when the dialog opens, its text selected to be typed over.
    property Item initialFocus: null
    default property alias content: column.data

    function takeKeyboard() {
        if (initialFocus && initialFocus.visible) {
            initialFocus.forceActiveFocus()
            if (initialFocus.selectAll)
                initialFocus.selectAll()
        } else {
            frame.forceActiveFocus()
        }
    }

    anchors.fill: parent
    onVisibleChanged: if (visible) { pop.restart(); takeKeyboard() }
    Component.onCompleted: { pop.restart(); takeKeyboard() }
    PopIn { id: pop; target: frame }

    Backdrop { anchors.fill: parent; blurSource: frame.blurSource; shade: frame.shade; blurRadius: frame.blurRadius }

    GlassPanel {
        id: card
        objectName: "dialogCard"
        // The large soft shadow, where shaders are available.
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: layer.enabled ? Qt.createComponent("CardShadow.qml") : null
        width: Math.min(frame.maxWidth, frame.width - 32)
        height: Math.min(column.implicitHeight + 2 * frame.padding, frame.height - 32)
        anchors.centerIn: parent
        clip: true
        Column {
            id: column
            x: frame.padding; y: frame.padding
            width: parent.width - 2 * frame.padding
            spacing: frame.gap
        }
    }
}
