// A bare Qt Quick window (one Text, in a QGuiApplication as the terminal's is): the time from
// its start to its first frame and its resident memory then, for comparing the terminal's start
// with what Qt itself costs on the same machine in the same run. Given a QML file, that file's
// window instead (controls_window.qml: what Qt Quick Controls alone add).
//   bare_first_frame [QML_FILE]
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>

#include <cstdio>

namespace {

long residentKb() {
    long resident = 0;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmRSS: %ld kB", &resident) == 1)
                break;
        std::fclose(status);
    }
    return resident;
}

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    QGuiApplication application(argc, argv);
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 800);
    QByteArray qml = "import QtQuick\nRectangle { color: \"#0f172a\"; Text { anchors.centerIn: parent; "
                     "text: \"Tillora\"; color: \"white\"; font.pixelSize: 24 } }";
    if (argc > 1) {
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 2;
        }
        qml = file.readAll();
    }
    QQmlComponent component(view.engine());
    component.setData(qml, QUrl());
    view.setContent(QUrl(), &component, component.create());
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [&sinceStart] {
            std::printf("first frame after %lld ms, resident %ld kB\n",
                        static_cast<long long>(sinceStart.elapsed()), residentKb());
            std::fflush(stdout);
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        },
        Qt::SingleShotConnection);
    view.show();
    return QGuiApplication::exec();
}
