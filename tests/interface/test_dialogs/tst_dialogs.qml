import QtQuick
import QtTest
import Tillora
import Tillora.App
import "../"

// The checkout, success and receipt dialogs and the session, device, sync and shift dialogs on fakes.
Item {
    id: root
    width: 1280
    height: 800

    SellingScreen { id: screen; anchors.fill: parent }
    Layers { id: layers; anchors.fill: parent; screen: screen }
    Finders { id: find }

    TestCase {
        name: "Dialogs"
        when: windowShown

        function dialog(name) {
            const loader = find.named(layers, name)
            tryVerify(() => loader.item !== null, 2000, name + " shown")
            return loader.item
        }
        function texts(item) { return find.visibleTexts(item).join("|") }
        function typeText(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text.charAt(i))
        }
        function sell(catalogueIndex) {
            PosApp.baskets.addToCart(catalogueIndex)
            PosApp.openCheckout()
            return dialog("checkoutDialog")
        }

        function initTestCase() {
            // Before the first sale of the shift every figure is zero.
            PosApp.checkout.showShiftModal = true
            const shift = dialog("shiftDialog")
            for (const tile of ["tile_revenue", "tile_averageSale"])
                compare(find.named(find.named(shift, tile), "value").text, "₦0.00")
            for (const tile of ["tile_transactions", "tile_itemsSold"])
                compare(find.named(find.named(shift, tile), "value").text, "0")
            compare(find.named(find.named(shift, "cashInDrawer"), "value").text, "₦0.00")
            // Without an ESC/POS printer there is no drawer to open.
            verify(!find.named(shift, "noSale").visible)
            verify(!find.named(shift, "noSaleOpenings").visible)
            mouseClick(find.named(shift, "closeReport"))
            verify(!PosApp.checkout.showShiftModal)
        }

        function init() {
            root.height = 800
            PosApp.checkout.showCheckoutModal = false
            PosApp.checkout.showReceiptModal = false
            PosApp.checkout.showShiftModal = false
            PosApp.baskets.clearCart()
            fixture.clearToasts()
            fixture.clearTones()
        }

        // Short or unreadable cash is said under the field and on the disabled Confirm; Enter in
        // the field confirms once the cash pays.
        function test_cash_field_change_and_a_short_tender() {
            const checkout = sell(1) // Bread Loaf, 12.5
            compare(PosApp.checkout.cashGiven, "13")
            compare(find.named(checkout, "amountDue").text, "₦12.50")
            compare(find.named(checkout, "changeText").text, "₦0.50")
            verify(!find.named(checkout, "cashProblem").visible)
            const cash = find.named(checkout, "cashField")
            const submit = find.named(checkout, "submitSale")
            const cases = [
                { typed: "", problem: "Enter the cash tendered" },
                { typed: "10", problem: "₦2.50 short" },
                { typed: "12.49", problem: "₦0.01 short" },
                { typed: "5000abc", problem: "Not an amount: digits and one decimal point only" },
                { typed: "1e4", problem: "Not an amount: digits and one decimal point only" },
                { typed: "5,000", problem: "Not an amount: digits and one decimal point only" },
                { typed: "2000000000", problem: "Cash given cannot be more than ₦1000000000.00" },
            ]
            for (const c of cases) {
                mouseClick(cash)
                cash.selectAll()
                keyClick(Qt.Key_Backspace)
                typeText(c.typed)
                compare(find.named(checkout, "cashProblem").text, c.problem, c.typed)
                compare(find.named(checkout, "changeText").text, "₦0.00", c.typed)
                verify(!submit.takesClicks, c.typed + ": Confirm is off")
                verify(texts(submit).indexOf("Confirm: " + c.problem) >= 0, c.typed + ": Confirm says why")
                keyClick(Qt.Key_Return)
                mouseClick(find.named(submit, "button"))
                verify(PosApp.checkout.showCheckoutModal, c.typed + ": stays open")
                verify(!PosApp.checkout.isProcessing, c.typed + ": nothing posted")
            }
            mouseClick(cash)
            cash.selectAll()
            keyClick(Qt.Key_Backspace)
            typeText("20")
            verify(!find.named(checkout, "cashProblem").visible)
            compare(find.named(checkout, "changeText").text, "₦7.50")
            verify(submit.takesClicks)
            keyClick(Qt.Key_Return)
            tryVerify(() => PosApp.checkout.showSuccess, 5000)
            compare(PosApp.checkout.lastReceipt.changeText, "₦7.50")
            fixture.advance(1200)
            mouseClick(find.named(dialog("receiptDialog"), "closeReceipt"))
            verify(!PosApp.checkout.showReceiptModal)
        }

        // While the sale is being posted nothing in the dialog changes it: it was frozen at confirm.
        function test_the_dialog_is_frozen_while_its_sale_is_posted() {
            const checkout = sell(1) // Bread Loaf, 12.5
            fixture.holdNextAnswer()
            mouseClick(find.named(find.named(checkout, "submitSale"), "button"))
            verify(PosApp.checkout.isProcessing)
            for (const name of ["method_card", "method_qr", "cashField", "closeButton"])
                verify(!find.named(checkout, name).enabled, name + " disabled")
            mouseClick(find.named(checkout, "method_card"))
            mouseClick(find.named(find.named(checkout, "dialogCard"), "closeButton"))
            compare(PosApp.checkout.selectedPayment, "cash")
            verify(PosApp.checkout.showCheckoutModal, "stays over its sale")
            fixture.advance(5000)
            tryVerify(() => PosApp.checkout.showSuccess, 2000)
            compare(PosApp.checkout.lastReceipt.paymentMethod, "CASH")
            fixture.advance(1200)
            verify(PosApp.checkout.showReceiptModal)
        }

        function test_card_sale_receipt_has_no_tender_rows() {
            const checkout = sell(0) // Orange Juice, 15
            mouseClick(find.named(checkout, "method_card"))
            compare(PosApp.checkout.selectedPayment, "card")
            verify(!find.named(checkout, "cashPanel").visible)
            verify(texts(checkout).indexOf("Tap or insert card on wireless terminal reader") >= 0)
            mouseClick(find.named(find.named(checkout, "submitSale"), "button"))
            tryVerify(() => PosApp.checkout.showSuccess, 5000)
            compare(find.named(dialog("successPopup"), "saleTotal").text, "₦15.00")
            fixture.advance(1200)
            const receipt = dialog("receiptDialog")
            const block = find.named(receipt, "printable-receipt")
            const shown = texts(block)
            verify(shown.indexOf("CARD") >= 0)
            verify(shown.indexOf("Tendered:") < 0)
            verify(shown.indexOf("Change:") < 0)
            verify(shown.indexOf("Tax (0%):") >= 0)
            verify(shown.indexOf("1 x ₦15.00") >= 0)
            mouseClick(find.named(receipt, "printReceipt"))
            compare(fixture.tones[fixture.tones.length - 1], "click")
            mouseClick(find.named(receipt, "closeReceipt"))
            verify(!PosApp.checkout.showReceiptModal)
            PosApp.checkout.selectedPayment = "cash"
        }

        // QR shows the shop's own code with the amount and the sale's reference, or says the shop
        // has none; Card takes an optional approval code that the receipt prints.
        function test_qr_tile_and_card_approval_code() {
            const checkout = sell(0) // Orange Juice, 15
            mouseClick(find.named(checkout, "method_qr"))
            verify(!find.named(checkout, "paymentQr").visible, "no black square")
            verify(texts(checkout).indexOf("This shop has no QR payment set up") >= 0)
            fixture.setPaymentQr("upi://pay?pa=shop@bank&cu=NGN")
            const qr = find.named(checkout, "paymentQr")
            tryVerify(() => qr.visible && qr.status === Image.Ready)
            verify(qr.sourceSize.width >= 100, "a code a phone reads: " + qr.sourceSize.width)
            compare(find.named(checkout, "paymentQrReference").text, "₦15.00  ·  Ref " + PosApp.checkout.saleReference)
            fixture.setPaymentQr("")

            mouseClick(find.named(checkout, "method_card"))
            const approval = find.named(checkout, "approvalCode")
            verify(approval.visible)
            mouseClick(approval)
            typeText("12-3")
            compare(find.named(checkout, "approvalCodeProblem").text, "Approval code: up to 12 letters and digits")
            verify(!find.named(checkout, "submitSale").takesClicks)
            keyClick(Qt.Key_Backspace)
            keyClick(Qt.Key_Backspace)
            typeText("ab")
            verify(!find.named(checkout, "approvalCodeProblem").visible)
            keyClick(Qt.Key_Return)
            tryVerify(() => PosApp.checkout.showSuccess, 5000)
            fixture.advance(1200)
            const receipt = dialog("receiptDialog")
            compare(find.named(receipt, "receiptApproval").value, "12AB")
            mouseClick(find.named(receipt, "closeReceipt"))
            PosApp.checkout.selectedPayment = "cash"
        }

        // Each thing a cashier does ten times a day has a key; F1 lists them, and Escape closes
        // the dialog on top, never one completing a sale.
        function test_counter_keys() {
            fixture.installKeys(root.Window.window)
            const loaderOf = name => find.named(layers, name)
            keyClick(Qt.Key_F1)
            verify(texts(dialog("keyMapDialog")).indexOf("Reprint the last receipt (DUPLICATE)") >= 0)
            keyClick(Qt.Key_Escape)
            tryVerify(() => loaderOf("keyMapDialog").item === null)

            const baskets = PosApp.baskets.cartCount
            keyClick(Qt.Key_F3)
            compare(PosApp.baskets.cartCount, baskets + 1)
            compare(PosApp.baskets.activeCartIndex, baskets)
            keyClick(Qt.Key_F4)
            compare(PosApp.baskets.activeCartIndex, 0, "next after the last is the first")
            PosApp.baskets.addToCart(1)
            keyClick(Qt.Key_Up, Qt.ControlModifier)
            compare(PosApp.baskets.itemCount, 2)
            keyClick(Qt.Key_Down, Qt.ControlModifier)
            compare(PosApp.baskets.itemCount, 1)
            keyClick(Qt.Key_Delete, Qt.ControlModifier)
            compare(PosApp.baskets.lineCount, 0)

            keyClick(Qt.Key_F6)
            dialog("journalDialog")
            keyClick(Qt.Key_Escape)
            tryVerify(() => loaderOf("journalDialog").item === null)

            PosApp.baskets.addToCart(1)
            keyClick(Qt.Key_F9)
            dialog("checkoutDialog")
            keyClick(Qt.Key_Escape)
            verify(!PosApp.checkout.showCheckoutModal, "Escape closes the payment before confirm")
            keyClick(Qt.Key_F9)
            fixture.holdNextAnswer()
            PosApp.checkout.processCheckout()
            verify(PosApp.checkout.isProcessing)
            keyClick(Qt.Key_Escape)
            verify(PosApp.checkout.showCheckoutModal, "a sale being completed keeps its dialog")
            fixture.advance(5000)
            tryVerify(() => PosApp.checkout.showSuccess, 2000)
            fixture.advance(1200)
            dialog("receiptDialog")
            keyClick(Qt.Key_Escape)
            verify(!PosApp.checkout.showReceiptModal)
            PosApp.baskets.delete_cart(PosApp.baskets.cartCount - 1)
        }

        function test_a_receipt_taller_than_the_window_scrolls_and_keeps_its_buttons() {
            PosApp.baskets.addToCart(0)
            PosApp.baskets.addToCart(1)
            PosApp.baskets.addToCart(2)
            PosApp.openCheckout()
            const checkout = dialog("checkoutDialog")
            mouseClick(find.named(checkout, "method_card"))
            mouseClick(find.named(find.named(checkout, "submitSale"), "button"))
            tryVerify(() => PosApp.checkout.showSuccess, 5000)
            root.height = 420 // three lines no longer fit
            fixture.advance(1200)
            const receipt = dialog("receiptDialog")
            const scroll = find.named(receipt, "receiptScroll")
            verify(scroll.contentHeight > scroll.height, "the receipt scrolls")
            for (const name of ["printReceipt", "closeReceipt"]) {
                const button = find.named(receipt, name)
                const at = button.mapToItem(root, 0, 0)
                verify(at.y >= 16 && at.y + button.height <= root.height - 16, name + " is inside the window")
            }
            mouseClick(find.named(receipt, "closeReceipt"))
            verify(!PosApp.checkout.showReceiptModal)
            PosApp.checkout.selectedPayment = "cash"
            root.height = 800
        }

        function test_keys_typed_in_a_dialog_never_reach_the_code_field() {
            fixture.installKeys(root.Window.window)
            screen.barcodeField.forceActiveFocus()
            const checkout = sell(0) // Orange Juice, 15
            const cash = find.named(checkout, "cashField")
            verify(cash.activeFocus, "the cash field takes the keyboard")
            compare(cash.selectedText, "15", "the offered amount is typed over")
            // A person types fifty: keys a tenth of a second apart.
            for (const key of [Qt.Key_5, Qt.Key_0, Qt.Key_F2, Qt.Key_F9])
                keyClick(key, Qt.NoModifier, 100)
            compare(PosApp.checkout.cashGiven, "50")
            compare(screen.barcodeField.text, "")
            verify(texts(find.named(layers, "toastStack")).indexOf("Not Found") < 0)
            verify(PosApp.checkout.showCheckoutModal)

            // A reader scans a product while the payment is open: the code is neither cash nor a sale.
            fixture.readerTypes(root.Window.window, "5012345678900")
            compare(PosApp.checkout.cashGiven, "50")
            compare(cash.text, "50")
            verify(PosApp.checkout.showCheckoutModal)
            compare(PosApp.baskets.lineCount, 1)
            verify(texts(find.named(layers, "toastStack")).indexOf("Scan Ignored") >= 0)
            compare(screen.barcodeField.text, "")

            mouseClick(find.named(find.named(checkout, "dialogCard"), "closeButton"))
            tryVerify(() => screen.barcodeField.activeFocus, 1000, "the code field has the keyboard again")
        }

        function test_session_dialog_and_device_fallback() {
            mouseClick(find.named(screen, "sessionBadge"))
            const session = dialog("sessionDialog")
            const shown = texts(session)
            verify(shown.indexOf("Ada") >= 0)
            compare(find.named(find.named(session, "syncState"), "value").text, PosApp.sync_statusText)
            mouseClick(find.named(session, "openDevices"))
            verify(!PosApp.deviceSessions.showLogoutModal)
            const devices = dialog("devicesDialog")
            tryVerify(() => !PosApp.deviceSessions.isFetchingDevices, 5000)
            tryVerify(() => texts(devices).indexOf("THIS TERMINAL") >= 0)
            verify(texts(devices).indexOf("127.0.0.1") >= 0)
            mouseClick(find.named(devices, "devicesDone"))
            verify(!PosApp.deviceSessions.showDevicesModal)
        }

        function test_sync_confirmation_follows_the_connection() {
            PosApp.pendingSales.showSyncConfirmationModal = true
            const sync = dialog("syncDialog")
            compare(find.named(find.named(sync, "connection"), "value").text, "🟢 Connected")
            verify(find.named(find.named(sync, "syncNow"), "button").takesClicks)
            fixture.setOnline(false)
            compare(find.named(find.named(sync, "connection"), "value").text, "🔴 Offline")
            verify(!find.named(find.named(sync, "syncNow"), "button").takesClicks)
            fixture.setOnline(true)
            mouseClick(find.named(sync, "cancelSync"))
            verify(!PosApp.pendingSales.showSyncConfirmationModal)
        }

        function test_pending_sales_dialog_when_empty() {
            mouseClick(find.named(screen, "pendingButton"))
            const pending = dialog("pendingDialog")
            compare(PosApp.pendingSales.count, 0)
            verify(find.named(pending, "noPendingSales").visible)
            mouseClick(find.named(pending, "closePending"))
            verify(!PosApp.pendingSales.pending_sales_modal)
        }

        function test_backdrop_swallows_clicks() {
            PosApp.checkout.showShiftModal = true
            dialog("shiftDialog")
            mouseClick(root, 5, 5)
            verify(PosApp.checkout.showShiftModal, "a backdrop click closes nothing")
            keyClick(Qt.Key_Escape)
            verify(PosApp.checkout.showShiftModal, "no key closes a dialog")
            PosApp.checkout.showShiftModal = false
        }

        function test_no_sale_opens_the_drawer_and_the_report_counts_it() {
            fixture.attachCashDrawer()
            PosApp.checkout.showShiftModal = true
            const shift = dialog("shiftDialog")
            tryVerify(() => find.named(shift, "noSale").visible)
            const before = fixture.drawerOpenings()
            mouseClick(find.named(shift, "noSale"))
            tryVerify(() => fixture.drawerOpenings() === before + 1)
            tryCompare(find.named(find.named(shift, "noSaleOpenings"), "value"), "text", String(before + 1))
            verify(texts(find.named(layers, "toastStack")).indexOf("No Sale") >= 0)
            mouseClick(find.named(shift, "closeReport"))
        }
    }
}
