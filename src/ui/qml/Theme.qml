pragma Singleton
import QtQuick

// Colour tokens of both themes; `dark` follows what the page shows.
QtObject {
    property bool dark: true

    readonly property color bg: dark ? "#0f0f1a" : "#f8f9fa"
    readonly property color card: dark ? Qt.rgba(30 / 255, 30 / 255, 50 / 255, 0.65) : Qt.rgba(1, 1, 1, 0.85)
    readonly property color surface: dark ? Qt.rgba(40 / 255, 40 / 255, 70 / 255, 0.5)
                                          : Qt.rgba(243 / 255, 244 / 255, 246 / 255, 0.85)
    readonly property color accent: dark ? "#00d4ff" : "#0891b2"
    readonly property color accent2: dark ? "#a855f7" : "#9333ea"
    readonly property color success: dark ? "#10b981" : "#059669"
    readonly property color danger: dark ? "#ef4444" : "#dc2626"
    readonly property color warning: dark ? "#f59e0b" : "#d97706"
    readonly property color text: dark ? "#e2e8f0" : "#1f2937"
    readonly property color muted: dark ? "#94a3b8" : "#6b7280"

    readonly property string sansFamily: "Space Grotesk"
    readonly property string monoFamily: "JetBrains Mono"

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
}
