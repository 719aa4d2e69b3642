import QtQuick
import Qt5Compat.GraphicalEffects

// Fills a text's letters with the accent gradient (a layer effect made on demand).
LinearGradient {
    start: Qt.point(0, 0)
    end: Qt.point(width, 0)
    gradient: Gradient {
        GradientStop { position: 0; color: Theme.accent }
        GradientStop { position: 1; color: Theme.accent2 }
    }
}
