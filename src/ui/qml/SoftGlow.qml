import QtQuick
import Qt5Compat.GraphicalEffects

// Accent or success glow: a soft shadow with no offset around the shape it sits behind.
RectangularGlow {
    property Item target
    property real radiusOfTarget: 12
    anchors.fill: target
    glowRadius: 10
    spread: 0.1
    cornerRadius: radiusOfTarget + glowRadius
    color: Theme.accentGlow
    visible: target && target.visible
}
