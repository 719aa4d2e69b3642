import QtQuick

// Looks items up by objectName through children and flickable content.
QtObject {
    function named(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        const kids = item.children || []
        for (let i = 0; i < kids.length; ++i) {
            const found = named(kids[i], name)
            if (found)
                return found
        }
        return null
    }
    function allNamed(item, name, out) {
        out = out || []
        if (!item)
            return out
        if (item.objectName === name)
            out.push(item)
        const kids = item.children || []
        for (let i = 0; i < kids.length; ++i)
            allNamed(kids[i], name, out)
        return out
    }
    function visibleTexts(item, out) {
        out = out || []
        if (!item || !item.visible)
            return out
        if (typeof item.text === "string" && item.text !== "")
            out.push(item.text)
        const kids = item.children || []
        for (let i = 0; i < kids.length; ++i)
            visibleTexts(kids[i], out)
        return out
    }
    // Every text item under `item` whose text is not shown as plain text, by its text.
    function markupTexts(item, out) {
        out = out || []
        if (!item)
            return out
        // A field's placeholder is the style's own item and shows our own words.
        const placeholder = String(item).indexOf("PlaceholderText") >= 0
        if (item.textFormat !== undefined && typeof item.text === "string" && item.textFormat !== Text.PlainText
                && item.objectName !== "syncConfirmText" && !placeholder)
            out.push(item.text)
        const kids = item.children || []
        for (let i = 0; i < kids.length; ++i)
            markupTexts(kids[i], out)
        return out
    }
}
