import QtQuick
import QtQuick.Layouts

// A muted label at left and a value at right.
RowLayout {
    property string label
    property string value
    property color valueColor: Theme.text
    property bool strong: false
    property bool mono: false
    property int textSize: 12
    width: parent ? parent.width : 0
    Text { textFormat: Text.PlainText; text: parent.label; color: Theme.muted; font.pixelSize: parent.textSize; font.family: Theme.sansFamily }
    Item { Layout.fillWidth: true }
    Text { textFormat: Text.PlainText; objectName: "value"; text: parent.value; color: parent.valueColor; font.pixelSize: parent.textSize; font.bold: parent.strong; font.family: parent.mono ? Theme.monoFamily : Theme.sansFamily }
}
