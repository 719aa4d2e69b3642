import QtQuick

// Finds what a cashier could not use or read: controls outside the window, cut off by a parent that
// clips, or lying under another control; and texts too faint against what is drawn behind them.
QtObject {
    // A control is something to click, type into or read.
    function isControl(item) {
        if (item.takesClicks !== undefined && item.hasOwnProperty("tooltip"))
            return true // PushButton
        if (item.cursorPosition !== undefined && item.selectAll !== undefined)
            return true // a text field
        return typeof item.text === "string" && item.text !== "" && item.font !== undefined
            && item.contentWidth !== undefined && item.cursorPosition === undefined
    }

    function shown(item) {
        return item.visible && item.opacity > 0.01 && item.width > 0 && item.height > 0
    }

    function isFlickable(item) {
        return item.contentHeight !== undefined && item.contentItem !== undefined && item.flick !== undefined
    }
    // A colour emoji standing in for a product's picture: drawn in its own colours, not read.
    function isPicture(item) {
        if (typeof item.text !== "string" || item.text === "")
            return false
        for (const ch of item.text)
            if (ch.codePointAt(0) < 0x1F000 && ch.trim() !== "" && ch !== "\uFE0F" && ch !== "\u200D")
                return false
        return true
    }

    // Controls under `item` with the ancestors that cut them off: those that clip, and scroll views.
    function controls(item, clips, out) {
        out = out || []
        clips = clips || []
        if (!item || !shown(item))
            return out
        if (isControl(item))
            out.push({ item: item, clips: clips })
        const inner = item.clip || isFlickable(item) ? clips.concat([item]) : clips
        const kids = item.children || []
        for (let i = 0; i < kids.length; ++i)
            controls(kids[i], inner, out)
        return out
    }

    function rectIn(item, root) {
        const p = item.mapToItem(root, 0, 0)
        return { x: p.x, y: p.y, w: item.width, h: item.height }
    }
    function intersect(a, b) {
        const x = Math.max(a.x, b.x), y = Math.max(a.y, b.y)
        const w = Math.min(a.x + a.w, b.x + b.w) - x, h = Math.min(a.y + a.h, b.y + b.h) - y
        return w > 0 && h > 0 ? { x: x, y: y, w: w, h: h } : null
    }

    function describe(item) {
        let name = item.objectName || ""
        if (typeof item.text === "string" && item.text !== "")
            name += " \"" + item.text.slice(0, 40) + "\""
        let owner = item.parent
        while (owner && !owner.objectName)
            owner = owner.parent
        return (name || String(item).split("(")[0]) + (owner ? " in " + owner.objectName : "")
    }

    function inside(r, outer, slack) {
        return r.x >= outer.x - slack && r.y >= outer.y - slack
            && r.x + r.w <= outer.x + outer.w + slack && r.y + r.h <= outer.y + outer.h + slack
    }

    function isAncestor(a, b) {
        for (let p = b.parent; p; p = p.parent)
            if (p === a)
                return true
        return false
    }

    // Problems as readable lines; none when the layer is usable. A control in a scroll view may be
    // scrolled away, but must lie within what the view can scroll to.
    function layoutProblems(layer, root) {
        const problems = []
        const found = controls(layer)
        const whole = { x: 0, y: 0, w: root.width, h: root.height }
        const seen = [] // the part of each control a cashier sees now
        for (const c of found) {
            const r = rectIn(c.item, root)
            let visible = r
            for (const clip of c.clips) {
                if (isFlickable(clip)) {
                    const content = rectIn(clip.contentItem, root)
                    content.x += clip.originX // a list's header lies before its first row
                    content.y += clip.originY
                    content.w = Math.max(clip.contentWidth, clip.width)
                    content.h = Math.max(clip.contentHeight, clip.height)
                    if (!inside(r, content, 0.5))
                        problems.push(describe(c.item) + " lies beyond what " + describe(clip) + " scrolls to")
                } else if (!isPicture(c.item) && !inside(r, rectIn(clip, root), 0.5)) {
                    problems.push(describe(c.item) + " is cut off by " + describe(clip))
                }
                visible = visible ? intersect(visible, rectIn(clip, root)) : null
            }
            if (visible && !inside(visible, whole, 0.5))
                problems.push(describe(c.item) + " lies outside the window")
            if (c.item.cursorPosition !== undefined && c.item.width < 64)
                problems.push(describe(c.item) + " is too narrow to type into: " + Math.round(c.item.width) + " px")
            seen.push(visible)
        }
        for (let i = 0; i < found.length; ++i) {
            for (let j = i + 1; j < found.length; ++j) {
                const a = found[i].item, b = found[j].item
                if (!seen[i] || !seen[j] || isPicture(a) || isPicture(b) || isAncestor(a, b) || isAncestor(b, a))
                    continue
                const both = intersect(seen[i], seen[j])
                if (both && both.w > 1 && both.h > 1)
                    problems.push(describe(a) + " and " + describe(b) + " overlap by " + Math.round(both.w) + "×" + Math.round(both.h))
            }
        }
        return problems
    }

    function channel(c) {
        return c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4)
    }
    function luminance(r, g, b) {
        return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)
    }
    function ratio(l1, l2) {
        return (Math.max(l1, l2) + 0.05) / (Math.min(l1, l2) + 0.05)
    }
    function effectiveOpacity(item) {
        let o = 1
        for (let p = item; p; p = p.parent)
            o *= p.opacity
        return o
    }

    // The part of a control not cut away by its clipping ancestors, or null.
    function visibleRect(c, root) {
        let visible = rectIn(c.item, root)
        for (const clip of c.clips)
            visible = visible ? intersect(visible, rectIn(clip, root)) : null
        return visible
    }

    // Texts drawn in their own colour (not colour emoji, whose glyphs bring their colours), each with
    // the part of it a cashier sees.
    function texts(layer, root) {
        return controls(layer).filter(c => c.item.textFormat !== undefined && c.item.color !== undefined
                                           && c.item.cursorPosition === undefined && !isPicture(c.item))
                              .map(c => ({ item: c.item, rect: visibleRect(c, root) }))
                              .filter(t => t.rect !== null)
    }

    // Controls whose outline must stand out from what lies around them (keys, tiles, picture
    // panels), by their object names.
    readonly property var outlined: [/^pinKey_/, /^method_/, /^pictureArea$/]
    function outlinedItems(item, out) {
        out = out || []
        if (!item || !shown(item))
            return out
        if (outlined.some(pattern => pattern.test(item.objectName || "")))
            out.push(item)
        const kids = item.children || []
        for (let i = 0; i < kids.length; ++i)
            outlinedItems(kids[i], out)
        return out
    }
    function colourContrast(a, b) {
        return ratio(luminance(a.r, a.g, a.b), luminance(b.r, b.g, b.b))
    }
    // A control's boundary against its surroundings (non-text contrast: 3:1). Along each side, the
    // outline (its edge pixel) or its fill (a few pixels in) against what lies a few pixels
    // outside; the median of the samples, so a neighbour or a corner's rounding cannot decide it.
    function boundaryContrast(item, image, root) {
        const r = rectIn(item, root)
        const samples = []
        const at = (x, y) => image.pixel(Math.max(0, Math.min(root.width - 1, Math.floor(x))),
                                         Math.max(0, Math.min(root.height - 1, Math.floor(y))))
        for (const f of [0.3, 0.5, 0.7]) {
            const sides = [
                { edge: [r.x + f * r.w, r.y + 0.5], fill: [r.x + f * r.w, r.y + 4], out: [r.x + f * r.w, r.y - 3] },
                { edge: [r.x + f * r.w, r.y + r.h - 0.5], fill: [r.x + f * r.w, r.y + r.h - 4], out: [r.x + f * r.w, r.y + r.h + 3] },
                { edge: [r.x + 0.5, r.y + f * r.h], fill: [r.x + 4, r.y + f * r.h], out: [r.x - 3, r.y + f * r.h] },
                { edge: [r.x + r.w - 0.5, r.y + f * r.h], fill: [r.x + r.w - 4, r.y + f * r.h], out: [r.x + r.w + 3, r.y + f * r.h] }
            ]
            for (const side of sides) {
                const outside = at(side.out[0], side.out[1])
                samples.push(Math.max(colourContrast(at(side.edge[0], side.edge[1]), outside),
                                      colourContrast(at(side.fill[0], side.fill[1]), outside)))
            }
        }
        samples.sort((a, b) => a - b)
        return samples[Math.floor(samples.length / 2)]
    }
    function boundaryProblems(layer, image, root) {
        const problems = []
        for (const item of outlinedItems(layer)) {
            const contrast = boundaryContrast(item, image, root)
            if (contrast < 3)
                problems.push(describe(item) + " stands out from its surroundings by only " + contrast.toFixed(2))
        }
        return problems
    }
}
