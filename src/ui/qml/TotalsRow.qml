import QtQuick
import QtQuick.Layouts

// A label at left and a money text in mono at right.
RowLayout {
    property string label
    property string value
    property color tone: Theme.muted
    property int textSize: 12
    Layout.fillWidth: true
    Text { textFormat: Text.PlainText; text: parent.label; color: parent.tone; font.pixelSize: parent.textSize; font.family: Theme.sansFamily }
    Item { Layout.fillWidth: true }
    Text { textFormat: Text.PlainText; objectName: "value"; text: parent.value; color: parent.tone; font.pixelSize: parent.textSize; font.family: Theme.monoFamily }
}
