import QtQuick
import QtTest
import Tillora
import Tillora.App
import "../"

Item {
    id: root
    width: 1280
    height: 800

    SellingScreen { id: screen; anchors.fill: parent }
    Layers { id: layers; anchors.fill: parent; screen: screen }
    Finders { id: find }

    TestCase {
        id: tc
        name: "SellingScreen"
        when: windowShown

        function findNamed(item, name) { return find.named(item, name) }
        function allNamed(item, name) { return find.allNamed(item, name) }
        function textsIn(item) { return find.visibleTexts(item) }
        function cardFor(name) {
            for (const card of shownCards())
                if (card.parent.name === name)
                    return card
            return null
        }
        function addProduct(name) {
            const card = cardFor(name)
            verify(card, "a card for " + name)
            mouseClick(card)
        }

        function init() {
            PosApp.catalog.search = ""
            PosApp.catalog.active_category = "All"
            while (PosApp.baskets.cartCount > 1)
                PosApp.baskets.delete_cart(PosApp.baskets.cartCount - 1)
            PosApp.baskets.clearCart()
            fixture.setOnline(true)
            fixture.clearToasts()
            fixture.clearTones()
            fixture.clearTones()
            waitForRendering(screen)
        }

        // Names, categories, labels and messages come from the back office: none may be read as
        // markup (an image tag would be fetched as soon as it is drawn).
        function test_every_text_is_plain() {
            PosApp.baskets.addToCart(0)
            PosApp.baskets.addToCart(2)
            waitForRendering(screen)
            compare(find.markupTexts(root), [])
        }

        function test_stock_badges_data() {
            return [
                { tag: "11 left", product: "Orange Juice", text: "11 left", level: "success" },
                { tag: "10 left", product: "Bread Loaf", text: "10 left", level: "warning" },
                { tag: "1 left", product: "Last Candle", text: "1 left", level: "warning" },
                { tag: "none", product: "Sold Out Soap", text: "Out of stock", level: "danger" }
            ]
        }
        function test_stock_badges(data) {
            const card = cardFor(data.product)
            verify(card)
            const badge = findNamed(card, "stockBadge")
            compare(badge.children[0].text, data.text)
            // The dark theme deepens the red under the badge's white text, for contrast.
            const fill = Theme.dark && data.level === "danger" ? Qt.darker(Theme.danger, 1.2) : Theme.token("pos-" + data.level)
            compare(Qt.colorEqual(badge.color, Theme.alpha(fill, 0.9)), true)
        }

        function test_price_on_card_and_in_basket() {
            compare(findNamed(cardFor("Orange Juice"), "priceText").text, "₦15.00")
            compare(findNamed(cardFor("Bread Loaf"), "priceText").text, "₦12.50")
            addProduct("Orange Juice")
            compare(PosApp.baskets.lineCount, 1)
            const row = findNamed(screen, "basketItems")
            tryVerify(() => textsIn(row).indexOf("₦15.00 each") >= 0)
            compare(fixture.tones[fixture.tones.length - 1], "add")
            const pay = findNamed(screen, "payNow")
            verify(pay.takesClicks)
            compare(pay.opacity, 1)
        }

        function test_picture_that_fails_shows_the_fallback() {
            const card = cardFor("Bread Loaf")
            tryVerify(() => findNamed(card, "imageFallback").visible)
            verify(textsIn(findNamed(card, "imageFallback")).indexOf("Bread Loaf") >= 0)
        }

        function test_an_empty_grid_while_the_catalogue_loads_says_so() {
            fixture.serveCatalogue("[]")
            tryVerify(() => findNamed(screen, "noProducts").visible)
            tryVerify(() => !PosApp.catalog.isLoadingCatalog)
            verify(textsIn(findNamed(screen, "noProducts")).indexOf("No products found") >= 0)
            fixture.holdNextAnswer()
            PosApp.load_stock()
            tryVerify(() => PosApp.catalog.isLoadingCatalog)
            verify(textsIn(findNamed(screen, "noProducts")).indexOf("Loading products…") >= 0)
            verify(textsIn(findNamed(screen, "noProducts")).indexOf("No products found") < 0)
            fixture.advance(60000)
            tryVerify(() => !PosApp.catalog.isLoadingCatalog)
            verify(textsIn(findNamed(screen, "noProducts")).indexOf("No products found") >= 0)
            fixture.restoreCatalogue()
            tryVerify(() => !findNamed(screen, "noProducts").visible)
        }

        // The grid keeps its cards through a filter and gives them other products: what each card
        // shows, its picture included, must be its new product's, and a new choice starts at the top.
        function shownCards() {
            const grid = findNamed(screen, "productGrid")
            const cards = []
            for (let i = 0; i < grid.count; ++i) {
                const delegate = grid.itemAtIndex(i)
                if (delegate)
                    cards.push(findNamed(delegate, "productCard"))
            }
            return cards
        }
        function test_cards_follow_the_filter_data() {
            return [
                { tag: "category", category: "Home", search: "", names: ["Last Candle", "Sold Out Soap"],
                  badges: ["1 left", "Out of stock"], prices: ["₦4.00", "₦3.00"] },
                { tag: "search", category: "All", search: "bottled", names: ["Bottled Water"],
                  badges: ["60 left"], prices: ["₦2.00"] },
                { tag: "category and search", category: "Drinks", search: "juice", names: ["Orange Juice"],
                  badges: ["11 left"], prices: ["₦15.00"] },
                { tag: "back to all", category: "All", search: "",
                  names: ["Orange Juice", "Bread Loaf", "Bottled Water", "Last Candle", "Sold Out Soap"],
                  badges: ["11 left", "10 left", "60 left", "1 left", "Out of stock"],
                  prices: ["₦15.00", "₦12.50", "₦2.00", "₦4.00", "₦3.00"] }
            ]
        }
        function test_cards_follow_the_filter(data) {
            PosApp.catalog.active_category = "Bakery"
            waitForRendering(screen)
            PosApp.catalog.active_category = data.category
            PosApp.catalog.search = data.search
            waitForRendering(screen)
            const cards = shownCards()
            compare(cards.map(card => card.parent.name), data.names)
            compare(cards.map(card => findNamed(card, "stockBadge").children[0].text), data.badges)
            compare(cards.map(card => findNamed(card, "priceText").text), data.prices)
            for (const card of cards)
                verify(textsIn(card).indexOf(card.parent.name) >= 0, "the card names " + card.parent.name)
        }
        function test_a_card_given_another_product_shows_its_picture() {
            fixture.serveCatalogue(JSON.stringify([
                { id: 1, uuid: "#A1", name: "Broken Picture", category: "One", sale_price: 1, available_stock: 5,
                  image: "file:///nonexistent/broken.png" },
                { id: 2, uuid: "#A2", name: "Good Picture", category: "Two", sale_price: 2, available_stock: 5,
                  image: "qrc:/tillora/icons/tillora-64.png" }
            ]))
            tryVerify(() => cardFor("Good Picture") !== null)
            tryVerify(() => findNamed(cardFor("Broken Picture"), "imageFallback").visible)
            PosApp.catalog.active_category = "Two"
            tryVerify(() => shownCards().length === 1)
            const card = shownCards()[0]
            compare(card.parent.name, "Good Picture")
            tryVerify(() => !findNamed(card, "imageFallback").visible, 5000, "the good picture is shown, not the broken one's fallback")
            tryVerify(() => findNamed(card, "cardPicture").status === Image.Ready, 5000, "the good picture is drawn")
            PosApp.catalog.active_category = "All"
            fixture.restoreCatalogue()
            tryVerify(() => cardFor("Orange Juice") !== null)
            // The software renderer keeps the texture it made of the picture with the window, and
            // the test program ends without giving it back: the sanitizers would count it lost.
            screen.Window.window.releaseResources()
            waitForRendering(screen)
        }
        function test_a_new_filter_starts_at_the_top() {
            const products = []
            for (let i = 1; i <= 60; ++i)
                products.push({ id: i, uuid: "#S" + i, name: "Shelf item " + i, category: i % 2 ? "Odd" : "Even",
                                sale_price: i, available_stock: 5 })
            fixture.serveCatalogue(JSON.stringify(products))
            const grid = findNamed(screen, "productGrid")
            tryCompare(grid, "count", 60)
            const toTheEnd = () => {
                grid.contentY = grid.originY + grid.contentHeight - grid.height
                waitForRendering(screen)
                verify(grid.contentY > grid.originY + grid.height, "the grid is scrolled down")
            }
            toTheEnd()
            PosApp.catalog.active_category = "Odd"
            tryCompare(grid, "count", 30)
            tryCompare(grid, "contentY", grid.originY)
            toTheEnd()
            PosApp.catalog.search = "item"
            tryCompare(grid, "contentY", grid.originY)
            compare(grid.count, 30)
            PosApp.catalog.search = ""
            PosApp.catalog.active_category = "All"
            fixture.restoreCatalogue()
            tryVerify(() => cardFor("Orange Juice") !== null)
        }

        function test_search_without_match_shows_no_products() {
            verify(!findNamed(screen, "noProducts").visible)
            PosApp.catalog.search = "zzzz-nothing"
            tryVerify(() => findNamed(screen, "noProducts").visible)
            verify(textsIn(findNamed(screen, "noProducts")).indexOf("No products found") >= 0)
        }

        function test_line_discount_never_makes_a_negative_amount() {
            addProduct("Last Candle")
            compare(PosApp.baskets.lineCount, 1)
            tryVerify(() => findNamed(findNamed(screen, "basketItems"), "lineDiscount") !== null)
            const field = findNamed(findNamed(screen, "basketItems"), "lineDiscount")
            mouseClick(field)
            keyClick(Qt.Key_9)
            keyClick(Qt.Key_9)
            tryCompare(findNamed(findNamed(screen, "basketItems"), "lineAmount"), "text", "₦0.00")
            // What the line shows is what it charges.
            compare(findNamed(findNamed(screen, "subtotalRow"), "value").text, "₦0.00")
        }

        function test_pill_numbers_follow_position() {
            PosApp.baskets.create_cart()
            PosApp.baskets.create_cart()
            compare(PosApp.baskets.cartLabels, ["Basket 1", "Basket 2", "Basket 3"])
            const deletes = allNamed(findNamed(screen, "basketStrip"), "deleteCart")
            mouseClick(deletes[0])
            tryCompare(PosApp.baskets, "cartLabels", ["Basket 1", "Basket 2"])
            const pills = allNamed(findNamed(screen, "basketStrip"), "cartPill")
            compare(pills.length, 2)
            // A basket with lines is asked about first.
            addProduct("Orange Juice")
            mouseClick(allNamed(findNamed(screen, "basketStrip"), "deleteCart")[PosApp.baskets.activeCartIndex])
            tryVerify(() => findNamed(layers, "dropDialog").item !== null)
            compare(PosApp.baskets.cartLabels.length, 2)
            mouseClick(findNamed(findNamed(layers, "dropDialog").item, "dropLines"))
            tryCompare(PosApp.baskets, "cartLabels", ["Basket 1"])
        }

        function test_sync_button_label() {
            const sync = findNamed(screen, "syncButton")
            compare(sync.label, "Synced")
            fixture.setOnline(false)
            compare(sync.label, "Offline")
            compare(sync.tooltip, "Offline - Waiting for connection")
            fixture.setOnline(true)
        }

        function test_breakpoints_data() {
            return [
                { tag: "1280", width: 1280, columns: 5, sidebar: 384, labels: true },
                { tag: "1180", width: 1180, columns: 5, sidebar: 384, labels: true },
                { tag: "900", width: 900, columns: 4, sidebar: 384, labels: false },
                { tag: "800", width: 800, columns: 4, sidebar: 384, labels: false },
                { tag: "700", width: 700, columns: 3, sidebar: 320, labels: false },
                { tag: "600", width: 600, columns: 2, sidebar: 320, labels: false }
            ]
        }
        function test_breakpoints(data) {
            root.width = data.width
            waitForRendering(screen)
            compare(findNamed(screen, "productGrid").parent.columns, data.columns)
            compare(findNamed(screen, "basketSidebar").width, data.sidebar)
            compare(findNamed(screen, "shiftButton").showLabel, data.labels)
            compare(findNamed(screen, "staffName").visible, data.labels)
            if (data.width >= 900) // the window's minimum
                verify(findNamed(screen, "searchField").width >= 160, "room to type a search: " + findNamed(screen, "searchField").width)
            // Offline (and so with sales waiting) is said at every width, the search keeping its room.
            fixture.setOnline(false)
            waitForRendering(screen)
            const sync = findNamed(screen, "syncButton")
            verify(sync.showLabel && sync.label === "Offline", data.tag + ": " + sync.label)
            if (data.width >= 900)
                verify(findNamed(screen, "searchField").width >= 160, "room to type a search offline: " + findNamed(screen, "searchField").width)
            fixture.setOnline(true)
            root.width = 1280
        }

        // A wide screen shows more products, not bigger cards: at 1920×1080 at least four times
        // the cards of 900×650 (the window's minimum), counted from the grid's own geometry.
        function test_the_grid_uses_the_width() {
            const shown = (w, h) => {
                root.width = w
                root.height = h
                waitForRendering(screen)
                const grid = findNamed(screen, "productGrid")
                return grid.parent.columns * grid.height / grid.cellHeight
            }
            const small = shown(900, 650)
            const large = shown(1920, 1080)
            root.width = 1280
            root.height = 800
            verify(large >= 4 * small, "1920×1080 shows " + large.toFixed(1) + " cards, 900×650 " + small.toFixed(1))
        }

        function test_pack_counters_hold_the_single_step_minus() {
            addProduct("Bottled Water")
            const items = findNamed(screen, "basketItems")
            tryVerify(() => findNamed(items, "packStepper") !== null)
            const pack = findNamed(items, "packStepper")
            mouseClick(findNamed(pack, "plus"))
            mouseClick(findNamed(pack, "plus"))
            compare(PosApp.baskets.itemCount, 25)
            const minus = findNamed(findNamed(items, "quantityStepper"), "minus")
            verify(minus.takesClicks)
            mouseClick(minus)
            compare(PosApp.baskets.itemCount, 24)
            verify(!minus.takesClicks)
            mouseClick(minus)
            compare(PosApp.baskets.itemCount, 24)
        }

        function test_a_refused_pack_counts_nothing() {
            addProduct("Bottled Water") // 60 on the shelf, cartons of 12
            const items = findNamed(screen, "basketItems")
            tryVerify(() => findNamed(items, "packStepper") !== null)
            const pack = findNamed(items, "packStepper")
            for (let i = 0; i < 5; ++i)
                mouseClick(findNamed(pack, "plus"))
            compare(PosApp.baskets.itemCount, 49)
            compare(pack.valueText, "4")
            const minus = findNamed(findNamed(items, "quantityStepper"), "minus")
            verify(minus.takesClicks, "the line's own minus still works: 49 units, 48 from cartons")
            mouseClick(minus)
            compare(PosApp.baskets.itemCount, 48)
        }

        function test_tax_row_and_pay_button_when_empty() {
            const tax = findNamed(screen, "taxRow")
            compare(tax.label, "Tax (0%)")
            compare(findNamed(tax, "value").text, "₦0.00")
            verify(!findNamed(screen, "payNow").takesClicks)
            mouseClick(findNamed(screen, "payNow"))
            verify(!PosApp.checkout.showCheckoutModal)
        }

        function test_reader_types_a_code_at_two_ms_a_key() {
            fixture.installKeys(root.Window.window)
            keyClick(Qt.Key_F2)
            verify(screen.barcodeField.activeFocus)
            const code = "5901234123457"
            for (let i = 0; i < code.length; ++i)
                keyClick(code.charCodeAt(i), Qt.NoModifier, 2)
            keyClick(Qt.Key_Return, Qt.NoModifier, 2)
            compare(PosApp.baskets.lineCount, 1)
            compare(PosApp.baskets.cart.data(PosApp.baskets.cart.index(0, 0), 257 + 1), "Orange Juice")
            verify(fixture.tones.indexOf("scan") >= 0)
            compare(screen.barcodeField.text, "")
        }

        function test_ctrl_enter_on_an_empty_code_field_opens_checkout_without_a_scan() {
            fixture.installKeys(root.Window.window)
            addProduct("Orange Juice")
            keyClick(Qt.Key_F2)
            verify(screen.barcodeField.activeFocus)
            fixture.clearTones()
            keyClick(Qt.Key_Return, Qt.ControlModifier)
            tryVerify(() => PosApp.checkout.showCheckoutModal)
            verify(fixture.tones.indexOf("error") < 0, "no error tone")
            verify(find.visibleTexts(find.named(layers, "toastStack")).join("|").indexOf("Not Found") < 0)
            PosApp.checkout.showCheckoutModal = false
        }

        function test_a_scan_after_a_code_not_found_replaces_it() {
            fixture.installKeys(root.Window.window)
            keyClick(Qt.Key_F2)
            for (const code of ["ZZ9", "5901234123457"]) {
                for (let i = 0; i < code.length; ++i)
                    keyClick(code.charCodeAt(i), Qt.NoModifier, 2)
                keyClick(Qt.Key_Return, Qt.NoModifier, 2)
            }
            compare(PosApp.baskets.lineCount, 1, "the second scan was read on its own")
            compare(screen.barcodeField.text, "")
        }

        function test_f9_opens_checkout_only_with_items() {
            fixture.installKeys(root.Window.window)
            keyClick(Qt.Key_F9)
            verify(!PosApp.checkout.showCheckoutModal)
            addProduct("Orange Juice")
            keyClick(Qt.Key_F9)
            tryVerify(() => PosApp.checkout.showCheckoutModal)
            PosApp.checkout.showCheckoutModal = false
        }

        // Each header control and what it opens or raises; every layer is closed again after.
        function test_header_controls_data() {
            return [
                { tag: "theme", control: "themeButton", check: () => !PosApp.appearance.is_dark, undo: () => PosApp.appearance.toggleTheme() },
                { tag: "shift", control: "shiftButton", check: () => PosApp.checkout.showShiftModal, undo: () => PosApp.checkout.showShiftModal = false },
                { tag: "pending", control: "pendingButton", check: () => PosApp.pendingSales.pending_sales_modal, undo: () => PosApp.pendingSales.pending_sales_modal = false },
                { tag: "session", control: "sessionBadge", check: () => PosApp.deviceSessions.showLogoutModal, undo: () => PosApp.deviceSessions.showLogoutModal = false },
                { tag: "verify", control: "verifyButton", check: () => textsIn(findNamed(layers, "toastStack")).indexOf("Verifying Token") >= 0, undo: () => {} },
                { tag: "sync", control: "syncButton", check: () => textsIn(findNamed(layers, "toastStack")).indexOf("Already Synced") >= 0, undo: () => {} }
            ]
        }
        function test_header_controls(data) {
            mouseClick(findNamed(screen, data.control))
            tryVerify(data.check, 1000, data.tag)
            data.undo()
        }

        // Clear asks before it drops a customer's lines: Keep (or Escape) keeps them, Drop drops
        // them, and a line scanned while the question is open is asked about again.
        function test_empty_basket_message_and_clear() {
            verify(findNamed(screen, "emptyCart").visible)
            addProduct("Orange Juice")
            tryVerify(() => !findNamed(screen, "emptyCart").visible)
            compare(findNamed(screen, "itemCount").text, "1")
            mouseClick(findNamed(screen, "clearCart"))
            const dialog = findNamed(layers, "dropDialog")
            tryVerify(() => dialog.item !== null)
            compare(findNamed(dialog.item, "dropQuestion").text, "Clear Basket 1? Its 1 item(s) on 1 line(s) are dropped.")
            keyClick(Qt.Key_Escape)
            tryVerify(() => dialog.item === null)
            compare(PosApp.baskets.lineCount, 1, "Escape keeps the lines")

            mouseClick(findNamed(screen, "clearCart"))
            tryVerify(() => dialog.item !== null)
            PosApp.baskets.updateQuantity(0, 1) // a reader's scan of the same pack
            mouseClick(findNamed(dialog.item, "dropLines"))
            compare(PosApp.baskets.lineCount, 1, "what changed since the question is not dropped unasked")
            compare(findNamed(dialog.item, "dropQuestion").text, "Clear Basket 1? Its 2 item(s) on 1 line(s) are dropped.")
            mouseClick(findNamed(dialog.item, "dropLines"))
            compare(PosApp.baskets.lineCount, 0)
            tryVerify(() => dialog.item === null)
            tryVerify(() => findNamed(screen, "emptyCart").visible)
            mouseClick(findNamed(screen, "clearCart"))
            verify(dialog.item === null, "an empty basket is not asked about")
        }

        function test_camera_block_fades_in_and_out_with_the_camera() {
            const block = findNamed(screen, "cameraBlock")
            verify(!block.item)
            PosApp.scanner.toggleCameraScanner(false)
            for (let i = 0; i < 10 && !PosApp.scanner.cameraScannerEnabled; ++i)
                fixture.advance(100)
            verify(PosApp.scanner.cameraScannerEnabled)
            tryVerify(() => block.item !== null)
            compare(findNamed(block.item, "cameraStatusCard").visible, true)
            PosApp.scanner.toggleCameraScanner(false)
            verify(!PosApp.scanner.cameraScannerEnabled)
            verify(block.item !== null, "still there while it fades out")
            tryVerify(() => block.item === null)
        }

        function test_six_notifications_stack_and_go_after_five_seconds() {
            for (let i = 0; i < 6; ++i)
                PosApp.toasts.showToast(i % 2 ? "success" : "nonsense", "T" + i, "M")
            const stack = findNamed(layers, "toastStack")
            const toasts = allNamed(stack, "toast")
            compare(toasts.length, 6)
            waitForRendering(stack)
            verify(toasts[5].y > toasts[0].y, "the newest at the bottom")
            compare(toasts[1].y - (toasts[0].y + toasts[0].height), 8)
            compare(Qt.colorEqual(findNamed(toasts[1], "band").color, Theme.success), true)
            compare(Qt.colorEqual(findNamed(toasts[0], "band").color, "transparent"), true)
            verify(stack.width <= 384)
            // Never over the Pay button or the total, at any size a shop uses.
            addProduct("Orange Juice")
            const covers = (a, b) => {
                const p = a.mapToItem(root, 0, 0), q = b.mapToItem(root, 0, 0)
                return p.x < q.x + b.width && q.x < p.x + a.width && p.y < q.y + b.height && q.y < p.y + a.height
            }
            for (const size of [[1280, 800], [1920, 1080], [900, 650]]) {
                root.width = size[0]
                root.height = size[1]
                waitForRendering(stack)
                for (const name of ["payNow", "totalText"])
                    verify(!covers(stack, findNamed(screen, name)), size.join("×") + ": the notifications cover " + name)
            }
            root.width = 1280
            root.height = 800
            fixture.advance(4999)
            compare(allNamed(stack, "toast").length, 6)
            fixture.advance(1)
            tryCompare(stack.children, "length", 1)
        }
    }
}
