import QtQuick
import QtTest
import Tillora
import Tillora.App
import ".."

// A whole day at the counter against the demo back office: pair, activate, choose, PIN, sell five
// ways (a card, a typed code, a pack's barcode, a scale's label, a labelled unit), a second basket, cash with change and a printed receipt, a sale while offline that syncs
// on return, the shift report, a lock lifted by the PIN, and a terminal the shop forgot paired again
// with its waiting sale kept.
Item {
    id: root
    width: 1280
    height: 800

    SellingScreen { id: screen; anchors.fill: parent; enabled: !PosApp.showAuthOverlay }
    Layers { id: layers; anchors.fill: parent; screen: screen }
    Finders { id: find }

    TestCase {
        name: "WholeDay"
        when: windowShown

        function click(name, scope) {
            const item = find.named(scope || root, name)
            verify(item, name)
            verify(item.visible, name + " shown")
            // A row or column places an item that just appeared at its next polish: clicked
            // before it, every button of the row still stands at the row's origin.
            if (item.parent)
                waitForItemPolished(item.parent)
            mouseClick(item)
        }
        function clickButton(name, scope) {
            click("button", find.named(scope || root, name))
        }
        function typeText(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text.charAt(i))
        }
        function firstDelegateOf(name) {
            const view = find.named(root, name)
            tryVerify(() => view.contentItem.children.length > 0)
            return view.contentItem.children[0]
        }
        function enterPin(digits) {
            const pad = find.named(layers, "keypad")
            tryVerify(() => pad && pad.visible)
            for (const digit of digits)
                click("pinKey_" + digit, pad)
        }
        function cardNamed(name) {
            for (const card of find.allNamed(find.named(screen, "productGrid"), "productCard"))
                if (card.parent.name === name)
                    return card
            return null
        }

        function test_a_whole_day() {
            fixture.installKeys(root.Window.window)
            const overlay = find.named(layers, "authOverlay")
            verify(overlay.visible)
            verify(find.named(overlay, "pairingForm").visible)

            // A wrong code typed, then the big button: it sends the typed code and says why it failed.
            const pairingCode = find.named(overlay, "pairingCode")
            mouseClick(pairingCode)
            typeText("PAIR-WRONG")
            clickButton("registerButton", overlay)
            tryCompare(PosApp.signIn, "loginGeneralError", "This pairing code is not valid.", 10000)
            verify(find.visibleTexts(overlay).indexOf("This pairing code is not valid.") >= 0)
            verify(!PosApp.scanner.cameraScannerEnabled, "a typed code starts no camera")
            compare(pairingCode.text, "PAIR-WRONG")

            // Then the right one from a keyboard-style reader, which replaces it.
            mouseClick(pairingCode)
            pairingCode.selectAll()
            typeText("PAIR-DEMO")
            keyClick(Qt.Key_Return)
            tryCompare(PosApp.authStore, "isPaired", true, 10000)
            compare(pairingCode.text, "")
            tryVerify(() => find.named(overlay, "activateButton").visible)

            // Activate (Enter does what the button does), then branch, shop and staff member.
            keyClick(Qt.Key_Return)
            tryVerify(() => find.named(overlay, "branchList").visible && find.named(overlay, "branchList").count === 2, 10000)
            verify(!find.named(overlay, "activateButton").visible)
            mouseClick(firstDelegateOf("branchList"))
            tryVerify(() => find.named(overlay, "storeList").visible)
            mouseClick(firstDelegateOf("storeList"))
            tryVerify(() => find.named(overlay, "staffPanel").visible)
            const staffEntries = find.named(overlay, "staffPanel").children[0].children
            const ada = staffEntries[1] // after the panel's header
            compare(ada.title, "Ada Okafor")
            // Clicked only once the column has placed it below the header: before that every
            // entry sits at the top and the click lands on whichever is drawn last.
            tryVerify(() => ada.y > 0)
            mouseClick(ada)
            tryVerify(() => find.named(overlay, "pinPadLoader").active)
            // The PIN pad loads asynchronously; its name line can follow a frame later.
            tryVerify(() => find.visibleTexts(overlay).join("|").indexOf("Ada Okafor") >= 0, 5000)

            // The PIN opens the session.
            enterPin("1234")
            tryCompare(PosApp, "showAuthOverlay", false, 15000)
            tryVerify(() => !overlay.visible)
            tryVerify(() => PosApp.catalog.filteredProducts.rowCount() > 0, 10000)

            // Sell by clicking, by typed code and by a labelled unit's address.
            tryVerify(() => cardNamed("Apple Juice 1L") !== null)
            mouseClick(cardNamed("Apple Juice 1L"))
            compare(PosApp.baskets.lineCount, 1)
            keyClick(Qt.Key_F2)
            typeText("P1001")
            keyClick(Qt.Key_Return)
            compare(PosApp.baskets.lineCount, 2)
            // A pack by the barcode printed on it, and apples by the scale's weight label.
            keyClick(Qt.Key_F2)
            typeText("6150000010043")
            keyClick(Qt.Key_Return)
            compare(PosApp.baskets.lineCount, 3)
            keyClick(Qt.Key_F2)
            typeText("2401032012500")
            keyClick(Qt.Key_Return)
            compare(PosApp.baskets.lineCount, 4)
            tryVerify(() => find.visibleTexts(screen).join("|").indexOf("1.250 kg at ") >= 0, 3000, "the weight on the line")
            fixture.showQrToCamera("https://ledgerline.example/p#P1049/L1049-1")
            click("cameraToggle", screen)
            for (let waited = 0; waited < 2000 && PosApp.baskets.lineCount < 5; waited += 100) {
                fixture.advance(100)
                wait(1)
            }
            compare(PosApp.baskets.lineCount, 5)
            fixture.showQrToCamera("")
            fixture.advance(3000)
            if (PosApp.scanner.cameraScannerEnabled)
                click("cameraToggle", screen)
            verify(fixture.tones.indexOf("scan") >= 0)

            // A second basket, then back to the first.
            click("newCart", screen)
            compare(PosApp.baskets.cartCount, 2)
            compare(PosApp.baskets.lineCount, 0)
            mouseClick(cardNamed("Cola 50cl"))
            compare(PosApp.baskets.lineCount, 1)
            mouseClick(find.allNamed(screen, "cartPill")[0])
            compare(PosApp.baskets.lineCount, 5)

            // Cash with change; the receipt printed into a PDF and read back.
            const total = PosApp.baskets.totalText
            keyClick(Qt.Key_F9)
            tryVerify(() => find.named(layers, "checkoutDialog").item !== null)
            const checkout = find.named(layers, "checkoutDialog").item
            const cash = find.named(checkout, "cashField")
            mouseClick(cash)
            cash.selectAll()
            typeText("99999")
            compare(PosApp.checkout.changeText !== "₦0.00", true)
            const change = PosApp.checkout.changeText
            clickButton("submitSale", checkout)
            tryVerify(() => PosApp.checkout.showSuccess, 10000)
            compare(find.named(find.named(layers, "successPopup").item, "saleTotal").text, total)
            fixture.advance(1200)
            tryVerify(() => find.named(layers, "receiptDialog").item !== null)
            compare(PosApp.baskets.lineCount, 0)
            click("printReceipt", find.named(layers, "receiptDialog").item)
            tryVerify(() => !PosApp.printingReceipt)
            verify(find.visibleTexts(find.named(layers, "toastStack")).indexOf("Receipt Printed") >= 0)
            const pageWidth = Number(fixture.printedPageSize().split(" ")[2])
            verify(Math.abs(pageWidth - 226.77) < 1, "80 mm wide: " + pageWidth + " pt")
            const printed = fixture.printedText()
            for (const expected of ["TILLORA DEMO STORES", "Main Floor", "Lekki, ground floor", "Tel: +234 1 555 0100",
                                    "Apple Juice 1L", "Orange Juice 1L", "Lemon Soda 50cl", "Red Apples (kg)", "1.250 kg x",
                                    "Hand Wash 500ml", "TOTAL:", total, "CASH", change, "keep receipt for returns"])
                verify(printed.indexOf(expected) >= 0, expected + " on the printed receipt")
            for (const madeUp of ["Commercial Plaza", "(555) 019"])
                verify(printed.indexOf(madeUp) < 0, madeUp + " is not the shop's")
            verify(printed.indexOf("Thermal Receipt Preview") < 0, "only the receipt block is printed")
            compare(fixture.tones[fixture.tones.length - 1], "click")
            const firstReceipt = PosApp.checkout.lastReceipt.id
            verify(/^[0-9A-F]{8}-000001$/.test(firstReceipt), "the lane's first receipt: " + firstReceipt)
            verify(printed.indexOf(firstReceipt) >= 0, "the receipt number on the paper")
            verify(printed.indexOf(PosApp.checkout.lastReceipt.transactionId) >= 0, "the transaction id on the paper")
            click("closeReceipt", find.named(layers, "receiptDialog").item)
            tryVerify(() => fixture.backOfficeSales() === 1, 10000)

            // Offline: the sale waits in the queue, and goes when the connection is back.
            fixture.setBackOfficeReachable(false)
            fixture.setOnline(false)
            compare(find.named(screen, "syncButton").label, "Offline")
            mouseClick(cardNamed("Apple Juice 1L"))
            keyClick(Qt.Key_F9)
            PosApp.checkout.selectedPayment = "card"
            clickButton("submitSale", find.named(layers, "checkoutDialog").item)
            tryVerify(() => PosApp.checkout.showSuccess, 10000)
            fixture.advance(1200)
            click("closeReceipt", find.named(layers, "receiptDialog").item)
            compare(PosApp.pendingSales.count, 1)
            click("pendingButton", screen)
            tryVerify(() => find.named(layers, "pendingDialog").item !== null)
            const pendingDialog = find.named(layers, "pendingDialog").item
            compare(find.named(pendingDialog, "pendingList").count, 1)
            fixture.setBackOfficeReachable(true)
            fixture.setOnline(true)
            tryCompare(find.named(screen, "syncButton"), "label", "1 pending")
            PosApp.pendingSales.confirmAutoSync()
            tryCompare(PosApp.pendingSales, "count", 0, 15000)
            tryVerify(() => find.named(pendingDialog, "noPendingSales").visible, 5000)
            click("closePending", pendingDialog)
            compare(fixture.backOfficeSales(), 2)

            // The journal: both sales, newest first and accepted; the first found by its number,
            // opened as printed and printed again as a marked copy.
            click("journalButton", screen)
            tryVerify(() => find.named(layers, "journalDialog").item !== null)
            const journal = find.named(layers, "journalDialog").item
            const journalList = find.named(journal, "journalList")
            tryCompare(journalList, "count", 2)
            compare(find.allNamed(journalList, "journalState").map(state => state.text), ["Accepted", "Accepted"])
            verify(find.named(journal, "journalSearch").activeFocus, "the search takes the keyboard")
            typeText("1")
            tryCompare(journalList, "count", 1)
            mouseClick(firstDelegateOf("journalList"))
            tryVerify(() => find.named(journal, "journalReceipt").visible)
            verify(find.visibleTexts(find.named(journal, "journalReceipt")).indexOf(firstReceipt) >= 0)
            click("journalReprint", journal)
            tryVerify(() => !PosApp.printingReceipt)
            const copy = fixture.printedText()
            verify(copy.indexOf("DUPLICATE") >= 0, "the copy is marked")
            verify(copy.indexOf(firstReceipt) >= 0, "the copy is of the first sale")
            verify(copy.indexOf(total) >= 0, "with its total")
            compare(PosApp.shift.summary.reprintsText, "1")

            // Ada, a supervisor, refunds one unit of the first line by cash: posted as a refund,
            // printed as one naming the original, out of the drawer's expected cash.
            const expectedBefore = PosApp.shift.summary.expectedCashText
            click("journalRefund", journal)
            tryVerify(() => find.named(journal, "refundPanel").visible)
            click("plus", find.allNamed(journal, "refundUnits")[0])
            mouseClick(find.named(journal, "refundReason"))
            typeText("damaged")
            const refunded = PosApp.refunds.totalText
            verify(refunded !== "₦0.00", "a unit's share of the total: " + refunded)
            click("refundConfirm", journal)
            tryVerify(() => fixture.backOfficeSales() === 3, 10000)
            tryVerify(() => !PosApp.printingReceipt && fixture.printedText().indexOf("REFUND") >= 0, 10000)
            const refundSlip = fixture.printedText()
            for (const expected of ["Refund of:", firstReceipt, "damaged", "REFUNDED:", refunded])
                verify(refundSlip.indexOf(expected) >= 0, expected + " on the refund receipt")
            compare(PosApp.shift.summary.refundCountText, "1")
            verify(PosApp.shift.summary.expectedCashText !== expectedBefore, "the drawer expects less cash")
            verify(find.named(journal, "journalReceipt").visible, "the refund's receipt is on screen")
            click("journalBack", journal)
            tryVerify(() => !PosApp.journal.hasSelection && find.named(journal, "journalBack").x === 0)

            // A juice brought back without its receipt: picked from the catalogue, refunded by
            // cash, and the slip says there was no receipt.
            click("journalRefundWithoutReceipt", journal)
            tryVerify(() => find.named(journal, "refundProductSearch").visible)
            mouseClick(find.named(journal, "refundProductSearch"))
            typeText("Apple Juice")
            tryVerify(() => find.allNamed(journal, "refundProductMatch").length > 0)
            click("refundProductMatch", journal)
            compare(find.allNamed(journal, "refundLine").length, 1)
            mouseClick(find.named(journal, "refundReason"))
            typeText("no receipt")
            click("refundConfirm", journal)
            tryVerify(() => fixture.backOfficeSales() === 4, 10000)
            tryVerify(() => !PosApp.printingReceipt && fixture.printedText().indexOf("NO RECEIPT") >= 0, 10000)
            compare(PosApp.shift.summary.refundCountText, "2")
            click("journalBack", journal)
            tryVerify(() => !PosApp.journal.hasSelection && find.named(journal, "journalBack").x === 0)
            click("journalBack", journal)
            tryVerify(() => find.named(layers, "journalDialog").item === null)

            // The shift report counts both sales.
            click("shiftButton", screen)
            tryVerify(() => find.named(layers, "shiftDialog").item !== null)
            const shift = find.named(layers, "shiftDialog").item
            compare(find.named(find.named(shift, "tile_transactions"), "value").text, "2")
            click("closeReport", shift)

            // Lock from the session dialog; the PIN lifts it.
            click("sessionBadge", screen)
            tryVerify(() => find.named(layers, "sessionDialog").item !== null)
            click("lockTerminal", find.named(layers, "sessionDialog").item)
            tryVerify(() => overlay.visible)
            // From the keyboard this time, with a slip mended by Backspace.
            tryVerify(() => find.named(layers, "keypad") && find.named(layers, "keypad").visible)
            typeText("19")
            keyClick(Qt.Key_Backspace)
            typeText("234")
            tryCompare(PosApp, "showAuthOverlay", false, 15000)

            // A change of cashier at the lock: Chioma signs in with her PIN; the shift goes on.
            click("sessionBadge", screen)
            tryVerify(() => find.named(layers, "sessionDialog").item !== null)
            click("lockTerminal", find.named(layers, "sessionDialog").item)
            tryVerify(() => overlay.visible)
            tryVerify(() => find.named(overlay, "switchCashier").visible)
            mouseClick(find.named(overlay, "switchCashier"))
            tryVerify(() => find.named(overlay, "staffPanel").visible)
            verify(!find.named(overlay, "pinPadLoader").active)
            const chioma = find.named(overlay, "staffPanel").children[0].children[3]
            compare(chioma.title, "Chioma Eze")
            tryVerify(() => chioma.y > 0)
            mouseClick(chioma)
            tryVerify(() => find.visibleTexts(overlay).join("|").indexOf("Chioma Eze") >= 0, 5000)
            // Pressed only once the column has placed the PIN pad: until then the buttons below
            // it still stand where the staff list ended.
            const loader = find.named(overlay, "pinPadLoader")
            tryVerify(() => find.named(overlay, "switchCashier").y >= loader.y + loader.height)
            enterPin("1357")
            tryCompare(PosApp, "showAuthOverlay", false, 15000)
            compare(PosApp.authStore.user.email, "chioma@tillora.test")
            click("shiftButton", screen)
            tryVerify(() => find.named(layers, "shiftDialog").item !== null)
            compare(find.named(find.named(find.named(layers, "shiftDialog").item, "tile_transactions"), "value").text, "2")
            click("closeReport", find.named(layers, "shiftDialog").item)

            // Chioma closes the shift: the drawer counted, the difference shown, the Z report
            // printed, and the lane locked for the next shift.
            click("shiftButton", screen)
            tryVerify(() => find.named(layers, "shiftDialog").item !== null)
            const closing = find.named(layers, "shiftDialog").item
            const revenue = PosApp.shift.summary.totalRevenueText
            const expectedCash = PosApp.shift.summary.expectedCashText
            click("closeShift", closing)
            const counted = find.named(closing, "countedCash")
            tryVerify(() => counted.visible && counted.activeFocus)
            verify(!find.named(closing, "closeShiftConfirm").enabled, "nothing counted yet")
            typeText("10")
            compare(find.named(find.named(closing, "countDifference"), "value").text.indexOf("Short "), 0)
            click("closeShiftConfirm", closing)
            tryVerify(() => overlay.visible)
            tryVerify(() => fixture.printedText().indexOf("Z REPORT - SHIFT CLOSED") >= 0, 10000)
            const z = fixture.printedText()
            for (const expected of ["TOTAL SALES:", revenue, "Expected cash:", expectedCash, "Counted cash:", "₦10.00",
                                    "Difference:", "Short", "Closed by:", "Chioma Eze", "Ada"])
                verify(z.indexOf(expected) >= 0, expected + " on the Z report")

            // The next sign-in counts in the next shift's float.
            tryVerify(() => find.named(layers, "keypad") && find.named(layers, "keypad").visible)
            enterPin("1357")
            tryCompare(PosApp, "showAuthOverlay", false, 15000)
            tryVerify(() => find.named(layers, "floatDialog").item !== null)
            const opening = find.named(layers, "floatDialog").item
            tryVerify(() => find.named(opening, "openingFloat").activeFocus)
            typeText("25")
            keyClick(Qt.Key_Return)
            tryCompare(PosApp.shift, "isOpen", true)
            compare(PosApp.shift.summary.openingFloatText, "₦25.00")
            compare(PosApp.shift.summary.salesCountText, "0")
            tryVerify(() => find.named(layers, "floatDialog").item === null)

            // The shop forgets this terminal while a sale waits offline: the PIN is refused for the
            // terminal, the way out pairs it again, and the waiting sale is kept and then sent.
            fixture.setBackOfficeReachable(false)
            fixture.setOnline(false)
            mouseClick(cardNamed("Apple Juice 1L"))
            keyClick(Qt.Key_F9)
            clickButton("submitSale", find.named(layers, "checkoutDialog").item)
            tryVerify(() => PosApp.checkout.showSuccess, 10000)
            fixture.advance(1200)
            click("closeReceipt", find.named(layers, "receiptDialog").item)
            compare(PosApp.pendingSales.count, 1)
            const heldBefore = fixture.backOfficeSales()
            fixture.forgetTerminals()
            click("sessionBadge", screen)
            tryVerify(() => find.named(layers, "sessionDialog").item !== null)
            click("lockTerminal", find.named(layers, "sessionDialog").item)
            tryVerify(() => overlay.visible)
            fixture.setBackOfficeReachable(true)
            fixture.setOnline(true)
            verify(!find.named(overlay, "pairAgain").visible, "not offered before a refusal")
            enterPin("1357")
            tryCompare(PosApp.signIn, "loginGeneralError", "This terminal is not paired.", 15000)
            tryVerify(() => find.named(overlay, "pairAgain").visible)
            compare(PosApp.pendingSales.count, 1)
            const pairAgain = find.named(overlay, "pairAgain")
            const pairAgainAt = pairAgain.mapToItem(root, 0, 0)
            verify(pairAgainAt.y >= 0 && pairAgainAt.y + pairAgain.height <= root.height, "the way out is on screen")
            click("pairAgain", overlay)
            tryVerify(() => find.named(overlay, "pairingForm").visible, 15000)
            compare(find.named(overlay, "keptSales").text,
                    "1 sale waiting to sync is kept on this terminal and sent once it is paired and signed in again.")
            compare(PosApp.pendingSales.count, 1)
            mouseClick(find.named(overlay, "pairingCode"))
            typeText("PAIR-DEMO")
            keyClick(Qt.Key_Return)
            tryCompare(PosApp.authStore, "isPaired", true, 10000)
            // The shop, branch and cashier chosen before are still chosen: the PIN is next.
            tryVerify(() => find.named(overlay, "pinPadLoader").active, 10000)
            enterPin("1357")
            tryCompare(PosApp, "showAuthOverlay", false, 15000)
            // The session that opens sends it at once, not after the backoff its refused post set.
            tryCompare(PosApp.pendingSales, "count", 0, 5000)
            compare(fixture.backOfficeSales(), heldBefore + 1)
        }
    }
}
