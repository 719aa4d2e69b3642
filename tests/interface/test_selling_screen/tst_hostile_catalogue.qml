import QtQuick
import QtTest
import Tillora
import Tillora.App
import "../"

// A catalogue as a compromised or careless back office might send it, drawn by the real screen.
Item {
    id: root
    width: 1280
    height: 800

    SellingScreen { id: screen; anchors.fill: parent }
    Layers { id: layers; anchors.fill: parent; screen: screen }
    Finders { id: find }

    property string trap: ""
    property var hostile: []
    readonly property string longName: "Long " + "x".repeat(100000)
    readonly property string controlName: "Ctl\u0000\u0007\u001b[31mred\r\nnext\u202Eevil\t"

    TestCase {
        id: tc
        name: "HostileCatalogue"
        when: windowShown

        function cardFor(name) {
            for (const card of find.allNamed(find.named(screen, "productGrid"), "productCard"))
                if (card.parent.name === name)
                    return card
            return null
        }
        function showAll() {
            PosApp.catalog.search = ""
            PosApp.catalog.active_category = "All"
        }
        function noBrokenNumbers() {
            const broken = find.visibleTexts(root).filter(t => /NaN|Infinity|\binf\b/.test(t))
            compare(broken, [])
        }

        function initTestCase() {
            trap = fixture.trapUrl()
            hostile = [
                { id: 101, uuid: "#H1", name: "<img src='" + trap + "/name.png'>Tea<b>!</b>",
                  category: "<img src='" + trap + "/category.png'>Cat", sub_title: "<a href='" + trap + "/a'>link</a>",
                  sale_price: 5, available_stock: 20 },
                { id: 102, uuid: "#H2", name: "<img src='file:///etc/hostname'>File", sale_price: 3, available_stock: 5 },
                { id: 103, uuid: "#H3", name: root.controlName, sale_price: 2, available_stock: 5 },
                { id: 104, uuid: "#H4", name: root.longName, sale_price: 1, available_stock: 3 },
                { id: 105, uuid: "#H5", name: "Negative", sale_price: -100, available_stock: 5 },
                { id: 106, uuid: "#H6", name: "Huge", sale_price: 1e308, available_stock: 5 },
                { id: 107, uuid: "#H7", name: "Huge Too", sale_price: 1e308, available_stock: 5 },
                { id: 108, uuid: "#H8", name: "Endless Stock", sale_price: 1, available_stock: 1e300 },
                { id: 109, uuid: "#H9", name: "Dearest", sale_price: 999999999, available_stock: 1000 }
            ]
            PosApp.baskets.clearCart()
            fixture.serveCatalogue(JSON.stringify(hostile))
            tryVerify(() => cardFor("Negative") !== null, 5000, "the hostile catalogue is shown")
        }

        function cleanupTestCase() {
            PosApp.checkout.showCheckoutModal = false
            PosApp.baskets.clearCart()
            fixture.restoreCatalogue()
            showAll()
            tryVerify(() => cardFor("Orange Juice") !== null, 5000, "the usual catalogue is back")
            fixture.clearToasts()
        }

        function init() {
            showAll()
            PosApp.baskets.clearCart()
            waitForRendering(screen)
        }

        // The trap must see a fetch when a text does read markup, or its silence below proves nothing.
        function test_the_trap_sees_a_styled_text_fetch() {
            const before = fixture.trapVisits()
            const styled = Qt.createQmlObject("import QtQuick; Text { textFormat: Text.StyledText }", root)
            styled.text = "<img src='" + trap + "/control.png'>"
            tryVerify(() => fixture.trapVisits() > before, 5000)
            styled.destroy()
        }

        function test_names_are_shown_as_written_and_fetch_nothing() {
            const before = fixture.trapVisits()
            PosApp.baskets.addToCart(0)
            PosApp.baskets.addToCart(2)
            PosApp.baskets.addToCart(3)
            waitForRendering(root)
            wait(300)
            compare(find.markupTexts(root), [])
            compare(fixture.trapVisits(), before, "nothing named in the catalogue was fetched")
            const tea = cardFor(hostile[0].name)
            verify(tea)
            verify(find.visibleTexts(tea).indexOf(hostile[0].name) >= 0, "the name reads as it was sent")
            verify(find.visibleTexts(find.named(screen, "basketItems")).indexOf(hostile[0].name) >= 0)
        }

        function test_a_long_or_strange_name_keeps_its_card_in_shape() {
            const usual = cardFor("Dearest")
            for (const name of [root.longName, root.controlName]) {
                const card = cardFor(name)
                verify(card, "a card for " + name.slice(0, 12))
                compare(card.width, usual.width)
                compare(card.height, usual.height)
            }
        }

        function test_unsellable_products_are_never_sold_data() {
            return [ { tag: "negative", name: "Negative" }, { tag: "huge", name: "Huge" },
                     { tag: "endless stock", name: "Endless Stock" } ]
        }
        function test_unsellable_products_are_never_sold(data) {
            const card = cardFor(data.name)
            verify(card)
            verify(find.named(card, "unsellableReason").visible, "the card says why")
            mouseClick(card)
            compare(PosApp.baskets.lineCount, 0)
        }

        function test_totals_are_always_numbers() {
            for (const name of ["Huge", "Huge Too", "Negative", "Dearest", "Dearest", "Endless Stock", "Dearest"]) {
                const card = cardFor(name)
                verify(card, name)
                mouseClick(card)
            }
            compare(PosApp.baskets.lineCount, 1)
            tryCompare(find.named(find.named(screen, "subtotalRow"), "value"), "text", "₦2999999997.00")
            noBrokenNumbers()
            PosApp.checkout.openCheckout()
            tryVerify(() => PosApp.checkout.showCheckoutModal)
            waitForRendering(root)
            noBrokenNumbers()
            PosApp.checkout.cashGiven = "1e308"
            waitForRendering(root)
            noBrokenNumbers()
            PosApp.checkout.showCheckoutModal = false
        }
    }
}
