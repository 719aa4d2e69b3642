import QtQuick

// Pulsing: opacity down to 50 % and back over 2 s, for as long as the target is shown.
SequentialAnimation {
    property Item target
    running: target && target.visible
    loops: Animation.Infinite
    alwaysRunToEnd: false
    NumberAnimation { target: target; property: "opacity"; to: 0.5; duration: 1000; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.pulseCurve }
    NumberAnimation { target: target; property: "opacity"; to: 1; duration: 1000; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.pulseCurve }
    onRunningChanged: if (!running && target) target.opacity = 1
}
