/*
 * Runs the Qt Quick tests over one terminal, built once the application exists and in the mode the
 * build defines. State left by one test file is still there for the next.
 */
#include "InterfaceFixture.h"

#include <QQmlEngine>
#include <QtQuickTest>

#include <memory>

// One terminal per test program, served to every QML file's engine.
class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable() {
        m_fixture = std::make_unique<tillora::testing::InterfaceFixture>(TILLORA_FIXTURE_MODE);
        auto* fixture = m_fixture.get();
        qmlRegisterSingletonType<tillora::PosApp>(
            "Tillora.App", 1, 0, "PosApp", [fixture](QQmlEngine* engine, QJSEngine*) -> QObject* {
                // Without this the engine would own the object and delete an app that belongs to
                // the fixture.
                QJSEngine::setObjectOwnership(fixture->app(), QJSEngine::CppOwnership);
                (void)engine;
                return fixture->app();
            });
    }
    void qmlEngineAvailable(QQmlEngine* engine) { m_fixture->exposeTo(*engine); }
    void cleanupTestCase() { m_fixture.reset(); }

private:
    std::unique_ptr<tillora::testing::InterfaceFixture> m_fixture;
};

QUICK_TEST_MAIN_WITH_SETUP(tillora_interface, Setup)

#include "main.moc"
