import QtQuick
import Tillora.App

// Everything drawn over the selling screen, lowest first: the overlay, the dialogs, the notifications.
// A dialog's file is read when it first opens, not at start-up.
Item {
    id: layers
    property Item screen: null
    property QtObject cameraDevice: null
    // When the last dialog (or the sign-in overlay) closes, the keyboard goes back to the code field for the next scan.
    readonly property bool anyDialog: sessionDialog.active || devicesDialog.active || checkoutDialog.active
        || successPopup.active || receiptDialog.active || syncDialog.active || pendingDialog.active || shiftDialog.active
        || floatDialog.active || journalDialog.active || dropDialog.active || keyMapDialog.active
    readonly property bool anyLayer: anyDialog || PosApp.showAuthOverlay
    onAnyLayerChanged: giveKeyboardToCodeField()
    // A selling screen made after the last layer closed gets the keyboard too.
    onScreenChanged: giveKeyboardToCodeField()
    function giveKeyboardToCodeField() {
        if (!anyLayer && layers.screen && layers.screen.barcodeField)
            layers.screen.barcodeField.forceActiveFocus()
    }

    AuthOverlay { objectName: "authOverlay"; anchors.fill: parent; visible: PosApp.showAuthOverlay; blurSource: layers.screen; cameraDevice: layers.cameraDevice }

    Loader { id: sessionDialog; objectName: "sessionDialog"; anchors.fill: parent; active: PosApp.deviceSessions.showLogoutModal; Component.onCompleted: setSource("SessionDialog.qml", { blurSource: Qt.binding(() => layers.screen) }) }
    Loader { id: devicesDialog; objectName: "devicesDialog"; anchors.fill: parent; active: PosApp.deviceSessions.showDevicesModal; Component.onCompleted: setSource("DevicesDialog.qml", { blurSource: Qt.binding(() => layers.screen) }) }
    Loader { id: checkoutDialog; objectName: "checkoutDialog"; anchors.fill: parent; active: PosApp.checkout.showCheckoutModal; Component.onCompleted: setSource("CheckoutDialog.qml", { blurSource: Qt.binding(() => layers.screen) }) }
    Loader { id: successPopup; objectName: "successPopup"; anchors.fill: parent; active: PosApp.checkout.showSuccess; Component.onCompleted: setSource("SuccessPopup.qml", { blurSource: Qt.binding(() => layers.screen) }) }
    Loader { id: receiptDialog; objectName: "receiptDialog"; anchors.fill: parent; active: PosApp.checkout.showReceiptModal; Component.onCompleted: setSource("ReceiptDialog.qml", { blurSource: Qt.binding(() => layers.screen) }) }
    Loader { id: syncDialog; objectName: "syncDialog"; anchors.fill: parent; active: PosApp.pendingSales.showSyncConfirmationModal; Component.onCompleted: setSource("SyncConfirmDialog.qml", { blurSource: Qt.binding(() => layers.screen) }) }
    Loader { id: pendingDialog; objectName: "pendingDialog"; anchors.fill: parent; active: PosApp.pendingSales.pending_sales_modal; Component.onCompleted: setSource("PendingSalesDialog.qml", { blurSource: Qt.binding(() => layers.screen) }) }
    Loader { id: floatDialog; objectName: "floatDialog"; anchors.fill: parent; active: PosApp.shift.awaitingFloat && !PosApp.showAuthOverlay; Component.onCompleted: setSource("OpeningFloatDialog.qml", { blurSource: Qt.binding(() => layers.screen) }) }
    Loader { id: journalDialog; objectName: "journalDialog"; anchors.fill: parent; active: PosApp.journal.showJournal; Component.onCompleted: setSource("JournalDialog.qml", { blurSource: Qt.binding(() => layers.screen) }) }
    Loader { id: dropDialog; objectName: "dropDialog"; anchors.fill: parent; active: PosApp.drops.question !== ""; Component.onCompleted: setSource("DropConfirmDialog.qml", { blurSource: Qt.binding(() => layers.screen) }) }
    Loader { id: keyMapDialog; objectName: "keyMapDialog"; anchors.fill: parent; active: PosApp.showKeyMap; Component.onCompleted: setSource("KeyMapDialog.qml", { blurSource: Qt.binding(() => layers.screen) }) }
    Loader { id: shiftDialog; objectName: "shiftDialog"; anchors.fill: parent; active: PosApp.checkout.showShiftModal; Component.onCompleted: setSource("ShiftReportDialog.qml", { blurSource: Qt.binding(() => layers.screen) }) }

    StorageBanner {
        objectName: "storageBanner"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top; anchors.topMargin: 16
    }

    ToastStack {
        objectName: "toastStack"
        // Beside the basket while it shows; at the right edge over the sign-in card's shade.
        readonly property real basketSpan: !PosApp.showAuthOverlay && layers.screen && layers.screen.basketSpan !== undefined
            ? layers.screen.basketSpan : 0
        width: Math.max(200, Math.min(384, parent.width - 32 - basketSpan))
        anchors.right: parent.right; anchors.bottom: parent.bottom
        anchors.rightMargin: 16 + basketSpan; anchors.bottomMargin: 16
    }
}
