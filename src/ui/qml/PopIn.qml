import QtQuick

// Pop-in: from 85 % size and transparent to full size and opaque over 250 ms when shown.
ParallelAnimation {
    property Item target
    NumberAnimation { target: target; property: "scale"; from: 0.85; to: 1; duration: 250; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.popCurve }
    NumberAnimation { target: target; property: "opacity"; from: 0; to: 1; duration: 250; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.popCurve }
}
