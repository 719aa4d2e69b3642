// The least a sign-in card of Qt Quick Controls needs: a field and a button in a column layout.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

Rectangle {
    color: "#0f172a"
    ColumnLayout {
        anchors.centerIn: parent
        TextField { placeholderText: "PIN" }
        Button { text: "Sign in" }
    }
}
