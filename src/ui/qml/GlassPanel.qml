import QtQuick

// Glass panel: the card fill over a thin border; with `hoverable`, the glass hover look.
Rectangle {
    property bool hoverable: false
    property bool hovered: false

    radius: 16
    color: hoverable && hovered ? Theme.glassHoverFill : Theme.card
    border.width: 1
    border.color: hoverable && hovered ? Theme.glassHoverBorder : Theme.glassBorder
    Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.InOutQuad } }
    Behavior on border.color { ColorAnimation { duration: 200; easing.type: Easing.InOutQuad } }
}
