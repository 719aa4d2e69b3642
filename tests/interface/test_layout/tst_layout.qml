import QtQuick
import QtTest
import Tillora
import Tillora.App
import "../"

// Every screen and dialog, in the states that make it tallest, at the window sizes shops use and in
// both themes: each control inside the window, not cut off, not under another, and each text readable.
Item {
    id: root
    width: 1280
    height: 800

    Binding { target: Theme; property: "dark"; value: PosApp.appearance.pageDark }
    Rectangle { anchors.fill: parent; color: Theme.bg }
    SellingScreen { id: screen; anchors.fill: parent; enabled: !PosApp.showAuthOverlay }
    Layers { id: layers; anchors.fill: parent; screen: screen }
    Finders { id: find }
    LayoutProbe { id: probe }

    TestCase {
        name: "Layout"
        when: windowShown

        readonly property var sizes: [[1280, 800], [1920, 1080], [900, 650]]

        function dialog(name) {
            const loader = find.named(layers, name)
            tryVerify(() => loader.item !== null, 2000, name + " shown")
            wait(350) // pop-ins end
            return loader.item
        }
        function fillBasket() {
            PosApp.baskets.clearCart()
            PosApp.baskets.addToCart(0)
            PosApp.baskets.addToCart(2) // sold in cartons: pack lines
            PosApp.baskets.updateQuantity(1, 12)
            PosApp.baskets.addToCart(1)
            PosApp.baskets.setLineDiscount(2, "2.5")
        }
        function sellManyLines() {
            PosApp.baskets.clearCart()
            for (let i = 0; i < 8; ++i)
                PosApp.baskets.addToCart(i)
            PosApp.checkout.selectedPayment = "cash"
            PosApp.openCheckout()
            PosApp.checkout.cashGiven = "10000"
            PosApp.checkout.processCheckout()
            tryVerify(() => PosApp.checkout.showSuccess, 5000)
            fixture.advance(1200)
            fixture.clearToasts() // notifications lie over every dialog by design
        }

        // State name, how to enter it, the layer a cashier then works in, and how to leave it.
        function sellingStates() {
            return [
                { name: "selling", enter: fillBasket, layer: () => screen, leave: () => {} },
                { name: "six notifications", enter: () => {
                        for (let i = 0; i < 6; ++i)
                            PosApp.toasts.showToast(["success", "error", "warning", "info", "success", "info"][i],
                                                    "Notification " + (i + 1), "Six raised within one second stack at the bottom right.")
                        wait(350)
                    }, layer: () => find.named(layers, "toastStack"), leave: () => fixture.clearToasts() },
                { name: "checkout", enter: () => { fillBasket(); PosApp.openCheckout() },
                  layer: () => dialog("checkoutDialog"), leave: () => { PosApp.checkout.showCheckoutModal = false } },
                { name: "long receipt", enter: sellManyLines,
                  layer: () => dialog("receiptDialog"), leave: () => { PosApp.checkout.showReceiptModal = false; fixture.clearToasts() } },
                { name: "shift report", enter: () => { PosApp.checkout.showShiftModal = true },
                  layer: () => dialog("shiftDialog"), leave: () => { PosApp.checkout.showShiftModal = false } },
                { name: "session dialog", enter: () => { PosApp.deviceSessions.showLogoutModal = true },
                  layer: () => dialog("sessionDialog"), leave: () => { PosApp.deviceSessions.showLogoutModal = false } },
                { name: "pending sales", enter: () => { PosApp.pendingSales.pending_sales_modal = true },
                  layer: () => dialog("pendingDialog"), leave: () => { PosApp.pendingSales.pending_sales_modal = false } }
            ]
        }
        function lockedStates() {
            return [
                { name: "pin pad", enter: () => {}, layer: () => find.named(layers, "authOverlay"), leave: () => {} },
                { name: "pin pad after a refusal under the banner", enter: () => {
                        fixture.rejectSession()
                        fixture.refuseSignIn("These credentials do not match our records.", "The PIN is incorrect.")
                    }, layer: () => find.named(layers, "authOverlay"), leave: () => {} },
                { name: "staff list of a change of cashier", enter: () => PosApp.session.switchCashier(),
                  layer: () => find.named(layers, "authOverlay"), leave: () => PosApp.session.keepCashier() }
            ]
        }

        function contrastProblems(layer) {
            const problems = []
            const image = grabImage(root)
            for (const shownText of probe.texts(layer, root)) {
                const text = shownText.item
                const r = shownText.rect
                // What is drawn behind the text is the colour most of its box shows, leaving out the
                // glyphs' own pixels (on a gradient they can outnumber any one shade behind them).
                const counts = {}
                let best = null, bestCount = 0
                // About 100 samples a text: reading a pixel from QML is slow.
                const stepX = Math.max(2, r.w / 14), stepY = Math.max(2, r.h / 7)
                for (let y = Math.max(0, Math.floor(r.y)); y < Math.min(root.height, r.y + r.h); y += stepY) {
                    for (let x = Math.max(0, Math.floor(r.x)); x < Math.min(root.width, r.x + r.w); x += stepX) {
                        const c = image.pixel(x, y)
                        if (Math.abs(c.r - text.color.r) + Math.abs(c.g - text.color.g) + Math.abs(c.b - text.color.b) < 0.1)
                            continue
                        const key = Math.round(c.r * 32) + "," + Math.round(c.g * 32) + "," + Math.round(c.b * 32)
                        counts[key] = (counts[key] || 0) + 1
                        if (counts[key] > bestCount) { bestCount = counts[key]; best = c }
                    }
                }
                if (!best)
                    continue
                const a = text.color.a * probe.effectiveOpacity(text)
                const ink = [text.color.r * a + best.r * (1 - a), text.color.g * a + best.g * (1 - a), text.color.b * a + best.b * (1 - a)]
                const contrast = probe.ratio(probe.luminance(ink[0], ink[1], ink[2]), probe.luminance(best.r, best.g, best.b))
                const large = text.font.pixelSize >= 24 || (text.font.pixelSize >= 18.66 && text.font.weight >= Font.DemiBold)
                if (contrast < (large ? 3 : 4.5))
                    problems.push(probe.describe(text) + " has contrast " + contrast.toFixed(2) + " on " + best)
            }
            return problems
        }

        function check(states, themes) {
            const problems = []
            for (const size of sizes) {
                root.width = size[0]
                root.height = size[1]
                for (const dark of themes) {
                    if (PosApp.appearance.pageDark !== dark) {
                        PosApp.appearance.toggleTheme()
                        wait(300) // colours fade over 200 ms
                    }
                    for (const state of states) {
                        state.enter()
                        wait(350) // slide-ups and pop-ins end; grabbing the picture renders it
                        const layer = state.layer()
                        const where = size[0] + "×" + size[1] + " " + (dark ? "dark" : "light") + ", " + state.name + ": "
                        for (const p of probe.layoutProblems(layer, root).concat(contrastProblems(layer)))
                            problems.push(where + p)
                        // On the light theme's pale surfaces a faint outline vanishes: keys, payment
                        // tiles and picture panels must stand out 3:1.
                        if (!dark)
                            for (const p of probe.boundaryProblems(layer, grabImage(root), root))
                                problems.push(where + p)
                        state.leave()
                    }
                }
            }
            root.width = 1280
            root.height = 800
            return problems
        }

        function test_1_selling_and_dialogs() {
            const problems = check(sellingStates(), [true, false])
            for (const p of problems)
                console.warn(p)
            verify(problems.length === 0, problems.length + " problems")
        }

        // The customer's screen in each of its phases, at each size and in both themes.
        function test_1b_customer_display() {
            const customer = Qt.createComponent("qrc:/qt/qml/Tillora/CustomerScreen.qml").createObject(root, { z: 100 })
            verify(customer)
            customer.anchors.fill = root
            const phases = [
                { name: "a basket being paid", enter: () => {
                        PosApp.baskets.clearCart()
                        for (let i = 0; i < 8; ++i)
                            PosApp.baskets.addToCart(i % 4)
                        PosApp.baskets.addToCart(2)
                        PosApp.baskets.updateQuantity(PosApp.baskets.lineCount - 1, 12)
                        PosApp.checkout.selectedPayment = "cash"
                        PosApp.openCheckout()
                        PosApp.checkout.cashGiven = "10000"
                        compare(PosApp.customerDisplay.phase, "basket")
                    }, leave: () => { PosApp.checkout.showCheckoutModal = false } },
                { name: "thanks", enter: () => {
                        PosApp.openCheckout()
                        PosApp.checkout.cashGiven = "10000"
                        PosApp.checkout.processCheckout()
                        tryVerify(() => PosApp.checkout.showSuccess, 5000)
                        fixture.advance(1200)
                        compare(PosApp.customerDisplay.phase, "thanks")
                    }, leave: () => { PosApp.checkout.showReceiptModal = false; fixture.clearToasts() } },
                { name: "welcome", enter: () => compare(PosApp.customerDisplay.phase, "idle"), leave: () => {} }
            ]
            const problems = []
            for (const phase of phases) {
                phase.enter()
                for (const size of sizes) {
                    root.width = size[0]
                    root.height = size[1]
                    for (const dark of [true, false]) {
                        if (PosApp.appearance.pageDark !== dark) {
                            PosApp.appearance.toggleTheme()
                            wait(300)
                        }
                        wait(50)
                        const where = size[0] + "×" + size[1] + " " + (dark ? "dark" : "light") + ", customer display, " + phase.name + ": "
                        for (const p of probe.layoutProblems(customer, root).concat(contrastProblems(customer)))
                            problems.push(where + p)
                    }
                }
                phase.leave()
            }
            root.width = 1280
            root.height = 800
            customer.destroy()
            for (const p of problems)
                console.warn(p)
            verify(problems.length === 0, problems.length + " problems")
        }

        function test_2_sign_in_overlay() {
            PosApp.session.lockTerminal()
            tryVerify(() => find.named(layers, "authOverlay").visible)
            // A wrong PIN leaves every key where the cashier's next tap lands.
            root.height = 1080
            wait(350)
            const key = find.named(layers, "pinKey_5")
            const before = key.mapToItem(root, 0, 0)
            fixture.refuseSignIn("These credentials do not match our records.", "The PIN is incorrect.")
            wait(50)
            compare(key.mapToItem(root, 0, 0).y, before.y, "the keypad stays put")
            fixture.refuseSignIn("", "")
            // At the minimum window the whole pad is on screen without scrolling.
            root.width = 900
            root.height = 650
            wait(350)
            for (const name of ["pinKey_C", "pinKey_0", "pinKey_✓", "switchCashier"]) {
                const item = find.named(layers, name)
                const at = item.mapToItem(root, 0, 0)
                verify(at.y >= 0 && at.y + item.height <= root.height - 16, name + " is on screen at 900×650")
            }
            const problems = check(lockedStates(), [true, false])
            for (const p of problems)
                console.warn(p)
            verify(problems.length === 0, problems.length + " problems")
        }

        // The terminal's own window starts behind the sign-in overlay: the overlay is there at once,
        // the selling screen under its shade follows, and every layer is told of it.
        function test_3_main_window_makes_the_screen_behind_the_overlay_after_it() {
            PosApp.session.lockTerminal()
            tryVerify(() => PosApp.showAuthOverlay)
            const window = Qt.createComponent("qrc:/qt/qml/Tillora/Main.qml").createObject(null)
            verify(window)
            const screenLoader = find.named(window.contentItem, "sellingScreenLoader")
            verify(find.named(window.contentItem, "authOverlay").visible)
            compare(screenLoader.item, null, "not made before the first frame")
            tryVerify(() => screenLoader.item !== null, 5000, "the selling screen follows")
            verify(find.named(screenLoader.item, "productGrid"))
            const windowLayers = find.named(window.contentItem, "layers")
            compare(windowLayers.screen, screenLoader.item)
            compare(find.named(windowLayers, "authOverlay").blurSource, screenLoader.item)
            compare(window.barcodeField, screenLoader.item.barcodeField)
            window.destroy()
        }
    }
}
