pragma Singleton
import QtQuick

// Colour tokens and theme-dependent values of both themes; `dark` follows what the page shows.
QtObject {
    property bool dark: true

    readonly property color bg: dark ? "#0f0f1a" : "#f8f9fa"
    readonly property color card: dark ? Qt.rgba(30 / 255, 30 / 255, 50 / 255, 0.65) : Qt.rgba(1, 1, 1, 0.85)
    readonly property color surface: dark ? Qt.rgba(40 / 255, 40 / 255, 70 / 255, 0.5)
                                          : Qt.rgba(243 / 255, 244 / 255, 246 / 255, 0.85)
    // The light theme's accent, status and muted colours are one shade deeper than the web
    // palette's, which left their texts (and white text on their fills) below AA contrast.
    readonly property color accent: dark ? "#00d4ff" : "#0e7490"
    readonly property color accent2: dark ? "#a855f7" : "#9333ea"
    readonly property color success: dark ? "#10b981" : "#047857"
    readonly property color danger: dark ? "#ef4444" : "#b91c1c"
    readonly property color warning: dark ? "#f59e0b" : "#b45309"
    readonly property color text: dark ? "#e2e8f0" : "#1f2937"
    readonly property color muted: dark ? "#94a3b8" : "#4b5563"
    // Text on a full accent or status fill: white is too faint on the dark theme's bright fills.
    readonly property color inkOnAccent: dark ? "#0f0f1a" : "white"
    readonly property color inkOnStatus: dark ? "#0f0f1a" : "white"
    // Text on a tint of its own colour (a chosen tile, a danger box): the plain colour fails there.
    readonly property color accentText: dark ? accent : "#155e75"
    readonly property color successText: dark ? success : "#065f46"
    readonly property color dangerText: dark ? "#fca5a5" : "#7f1d1d"
    // Notifications have no blur under them where shaders are missing; this fill keeps their text
    // readable over anything.
    readonly property color toastFill: dark ? Qt.rgba(30 / 255, 30 / 255, 50 / 255, 0.96) : Qt.rgba(1, 1, 1, 0.97)

    readonly property color glassBorder: dark ? Qt.rgba(1, 1, 1, 0.08) : "#14000000"
    readonly property color glassHoverFill: dark ? "#cc282846" : "#f3f4f6"
    readonly property color glassHoverBorder: dark ? "#4d00d4ff" : "#4d0e7490"
    readonly property color accentGlow: dark ? "#4d00d4ff" : "#4d0e7490"
    readonly property color successGlow: dark ? "#6610b981" : "#66047857"
    readonly property color scrollTrack: dark ? "#4d1e1e32" : "#80f3f4f6"
    readonly property color scrollThumb: dark ? "#4d00d4ff" : "#4d0e7490"
    readonly property color scrollThumbHover: dark ? "#8000d4ff" : "#800e7490"
    // The outline of keys and tiles: on the light theme's pale surfaces it must stand out 3:1.
    readonly property color controlBorder: dark ? white10 : "#6b7280"
    readonly property color white10: Qt.rgba(1, 1, 1, 0.1)
    readonly property color white5: Qt.rgba(1, 1, 1, 0.05)

    readonly property string sansFamily: "Space Grotesk"
    readonly property string monoFamily: "JetBrains Mono"

    // Easing of pop-in and slide-up: cubic Bézier (0.16, 1) (0.3, 1).
    readonly property var popCurve: [0.16, 1, 0.3, 1, 1, 1]
    readonly property var fadeScaleCurve: [0.4, 0, 0.2, 1, 1, 1]
    readonly property var pulseCurve: [0.4, 0, 0.6, 1, 1, 1]
    readonly property var pingCurve: [0, 0, 0.2, 1, 1, 1]

    // The colour at `opacity` (0–1): `pos-accent`/20 is alpha(accent, 0.2).
    function alpha(colour, opacity) {
        return Qt.rgba(colour.r, colour.g, colour.b, colour.a * opacity)
    }

    // Line heights of the text sizes; 9, 10 and 11 keep their surroundings' (16 on 24 here).
    function lineHeight(size) {
        switch (size) {
        case 12: return 16
        case 14: return 20
        case 16: return 24
        case 18: return 28
        case 20: return 28
        case 24: return 32
        case 30: return 36
        default: return size * 1.5
        }
    }

    function token(name) {
        switch (name) {
        case "pos-bg": return bg
        case "pos-card": return card
        case "pos-surface": return surface
        case "pos-accent": return accent
        case "pos-accent2": return accent2
        case "pos-success": return success
        case "pos-danger": return danger
        case "pos-warning": return warning
        case "pos-text": return text
        default: return muted
        }
    }

    // The band colour of a notification kind; transparent for an unknown kind.
    function toastBand(kind) {
        switch (kind) {
        case "success": return success
        case "error": return danger
        case "warning": return warning
        case "info": return accent
        default: return "transparent"
        }
    }
}
