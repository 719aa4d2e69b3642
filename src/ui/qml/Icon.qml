import QtQuick
import QtQuick.Shapes

// Our outline icon set: 24-unit paths drawn with 2-unit round strokes, scaled to `size`.
Item {
    id: root
    property string name
    property color color: Theme.text
    property real size: 16
    property real strokeWidth: 2

    implicitWidth: size
    implicitHeight: size
    // Drawn once into a multisampled layer at its shown size, so strokes stay smooth.
    layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
    layer.samples: 4

    Shape {
        width: 24
        height: 24
        scale: root.size / 24
        transformOrigin: Item.TopLeft

        ShapePath {
            strokeColor: root.color
            strokeWidth: root.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: IconPaths.paths[root.name] || "" }
        }
    }
}
