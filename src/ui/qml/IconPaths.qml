pragma Singleton
import QtQuick

// The outline icons' paths by name, kept once for every icon on screen.
QtObject {
    readonly property var paths: ({
        "calculator": "M6 2h12a2 2 0 0 1 2 2v16a2 2 0 0 1 -2 2H6a2 2 0 0 1 -2 -2V4a2 2 0 0 1 2 -2z M8 6h8v4H8z M8 14h.01 M12 14h.01 M16 14h.01 M8 18h.01 M12 18h.01 M16 18h.01",
        "search": "M4 11a7 7 0 1 0 14 0a7 7 0 1 0 -14 0 M21 21l-4.35 -4.35",
        "shield-check": "M12 2l8 3v6c0 5 -3.5 9 -8 11c-4.5 -2 -8 -6 -8 -11V5z M9 12l2 2l4 -4",
        "moon": "M21 12.8A9 9 0 1 1 11.2 3a7 7 0 0 0 9.8 9.8z",
        "sun": "M8 12a4 4 0 1 0 8 0a4 4 0 1 0 -8 0 M12 2v2 M12 20v2 M4.9 4.9l1.4 1.4 M17.7 17.7l1.4 1.4 M2 12h2 M20 12h2 M6.3 17.7l-1.4 1.4 M19.1 4.9l-1.4 1.4",
        "refresh": "M3 12a9 9 0 0 1 15 -6.7L21 8 M21 3v5h-5 M21 12a9 9 0 0 1 -15 6.7L3 16 M8 16H3v5",
        "clock": "M3 12a9 9 0 1 0 18 0a9 9 0 1 0 -18 0 M12 7v5l3 3",
        "bar-chart": "M3 3v18h18 M8 17v-5 M13 17V8 M18 17v-8",
        "chevron-down": "M6 9l6 6l6 -6",
        "cart": "M2 3h3l2.7 12.4a2 2 0 0 0 2 1.6h8.6a2 2 0 0 0 2 -1.6L22 7H6 M8 21a1 1 0 1 0 2 0a1 1 0 1 0 -2 0 M17 21a1 1 0 1 0 2 0a1 1 0 1 0 -2 0",
        "trash": "M3 6h18 M8 6V4a2 2 0 0 1 2 -2h4a2 2 0 0 1 2 2v2 M19 6l-1 14a2 2 0 0 1 -2 2H8a2 2 0 0 1 -2 -2L5 6 M10 11v6 M14 11v6",
        "plus": "M12 5v14 M5 12h14",
        "minus": "M5 12h14",
        "x": "M18 6L6 18 M6 6l12 12",
        "bag": "M6 2L3 6v14a2 2 0 0 0 2 2h14a2 2 0 0 0 2 -2V6l-3 -4z M3 6h18 M16 10a4 4 0 0 1 -8 0",
        "wallet": "M20 7V5a2 2 0 0 0 -2 -2H5a2 2 0 0 0 0 4h15a1 1 0 0 1 1 1v4h-3a2 2 0 0 0 0 4h3v3a1 1 0 0 1 -1 1H5a2 2 0 0 1 -2 -2V5",
        "card": "M4 5h16a2 2 0 0 1 2 2v10a2 2 0 0 1 -2 2H4a2 2 0 0 1 -2 -2V7a2 2 0 0 1 2 -2z M2 10h20",
        "qr": "M3 3h7v7H3z M14 3h7v7h-7z M3 14h7v7H3z M14 14h3v3h-3z M20 14v.01 M14 20h.01 M17 20h4v-3",
        "check": "M20 6L9 17l-5 -5",
        "lock": "M5 11h14a2 2 0 0 1 2 2v7a2 2 0 0 1 -2 2H5a2 2 0 0 1 -2 -2v-7a2 2 0 0 1 2 -2z M7 11V7a5 5 0 0 1 10 0v4",
        "alert": "M10.3 3.9L1.8 18a2 2 0 0 0 1.7 3h17a2 2 0 0 0 1.7 -3L13.7 3.9a2 2 0 0 0 -3.4 0z M12 9v4 M12 17h.01",
        "user-circle": "M2 12a10 10 0 1 0 20 0a10 10 0 1 0 -20 0 M9 10a3 3 0 1 0 6 0a3 3 0 1 0 -6 0 M7 19a6 6 0 0 1 10 0",
        "monitor": "M4 3h16a2 2 0 0 1 2 2v10a2 2 0 0 1 -2 2H4a2 2 0 0 1 -2 -2V5a2 2 0 0 1 2 -2z M8 21h8 M12 17v4",
        "logout": "M9 21H5a2 2 0 0 1 -2 -2V5a2 2 0 0 1 2 -2h4 M16 17l5 -5l-5 -5 M21 12H9"
    })
}
