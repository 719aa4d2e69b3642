import QtQuick
import Qt5Compat.GraphicalEffects

// The glow itself, loaded by SoftGlow where shaders draw it.
RectangularGlow {
    required property Item glow
    glowRadius: glow.glowRadius
    spread: 0.1
    cornerRadius: glow.radiusOfTarget + glow.glowRadius
    color: glow.color
}
