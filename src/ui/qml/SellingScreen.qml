import QtQuick
import QtQuick.Layouts
import Tillora.App

// The one selling screen: header over the catalogue pane and the basket sidebar.
Rectangle {
    id: screen
    property alias barcodeField: scanner.barcodeField
    property QtObject cameraDevice: null
    // Tool labels need room: below this width they would squeeze the search field to its icon.
    readonly property bool wide: width >= 1180
    // What the basket takes at the right edge, its margin included: notifications stay left of it,
    // off the Pay button and the total.
    readonly property real basketSpan: basket.width + 16

    Connections {
        target: PosApp
        function onFocusBarcodeFieldRequested() { scanner.barcodeField.forceActiveFocus() }
    }

    color: Theme.bg
    Behavior on color { ColorAnimation { duration: 200 } }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Header { Layout.fillWidth: true; wide: screen.wide }
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.margins: 16
                spacing: 12
                ScannerPanel { id: scanner; Layout.fillWidth: true; cameraDevice: screen.cameraDevice }
                CategoriesBar { Layout.fillWidth: true; Layout.preferredHeight: 36 }
                ProductGrid {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    // Wide screens show more products, not bigger cards: a column per 160 px past five.
                    columns: screen.width >= 1024 ? Math.max(5, Math.floor(width / 160))
                             : screen.width >= 768 ? 4 : screen.width >= 640 ? 3 : 2
                }
            }
            BasketSidebar {
                id: basket
                objectName: "basketSidebar"
                Layout.preferredWidth: screen.width >= 768 ? 384 : 320
                Layout.fillHeight: true
                Layout.topMargin: 16; Layout.bottomMargin: 16; Layout.rightMargin: 16
            }
        }
    }
}
