import QtQuick
import QtQuick.Controls.Basic
import Tillora.App

// The filtered catalogue as a grid of recycled cards; the empty message when nothing matches.
Item {
    id: root
    property int columns: 5

    GridView {
        id: grid
        objectName: "productGrid"
        anchors.fill: parent
        clip: true
        model: PosApp.catalog.filteredProducts
        cellWidth: Math.floor(width / root.columns)
        cellHeight: cellWidth * 9 / 16 + 12 + 200
        reuseItems: true
        cacheBuffer: cellHeight * 2
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ThinScrollBar {}
        delegate: ProductCard { width: grid.cellWidth; height: grid.cellHeight }
        // The cards stay and take the new products, so a new choice starts at the top by itself.
        Connections {
            target: PosApp.catalog
            function onActiveCategoryChanged() { grid.positionViewAtBeginning() }
            function onSearchChanged() { grid.positionViewAtBeginning() }
        }
    }

    Column {
        objectName: "noProducts"
        // Nothing to show yet while the catalogue is on its way is not a search that found nothing.
        readonly property bool loading: PosApp.catalog.isLoadingCatalog && PosApp.catalog.search === ""
        visible: grid.count === 0
        anchors.horizontalCenter: parent.horizontalCenter
        y: 0
        height: 256
        topPadding: 80
        spacing: 8
        Icon { anchors.horizontalCenter: parent.horizontalCenter; name: "search"; size: 48; color: Theme.alpha(Theme.muted, 0.4) }
        Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: parent.loading ? "Loading products…" : "No products found"; color: Theme.muted; font.pixelSize: 14; font.weight: Font.DemiBold; font.family: Theme.sansFamily }
        Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: parent.loading ? "The catalogue is on its way from the back office." : "Try adjusting your category filter or search query."; color: Theme.muted; font.pixelSize: 12; font.family: Theme.sansFamily }
    }
}
