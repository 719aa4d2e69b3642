import QtQuick
import QtQuick.Controls.Basic

// A choice list in the field style; entries are {value, text}.
ComboBox {
    id: combo
    property var entries: []
    property var current
    signal picked(var value)

    model: entries
    textRole: "text"
    valueRole: "value"
    currentIndex: {
        for (let i = 0; i < entries.length; ++i)
            if (entries[i].value === current)
                return i
        return -1
    }
    onActivated: (index) => picked(entries[index].value)
    font.family: Theme.sansFamily
    font.pixelSize: 12
    font.weight: Font.DemiBold
    implicitHeight: 28

    contentItem: Text {
        textFormat: Text.PlainText
        leftPadding: 8; rightPadding: 24
        text: combo.displayText
        font: combo.font
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    indicator: Icon { name: "chevron-down"; size: 12; color: Theme.muted; x: combo.width - width - 8; y: (combo.height - height) / 2 }
    background: Rectangle {
        radius: 7
        color: "transparent"
        Rectangle {
            anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
            height: 2.5
            color: combo.activeFocus ? Theme.accent : "#7f7f7f7f"
            Behavior on color { ColorAnimation { duration: 100 } }
        }
    }
}
