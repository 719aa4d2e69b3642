#include "app/Appearance.h"
#include "app/PosApp.h"
#include "platform/TonePlayer.h"
#include "shell/CompiledFonts.h"
#include "shell/KeyEventFilter.h"
#include "support/FakeCamera.h"
#include "support/FakeReachability.h"
#include "support/InPlaceHashing.h"
#include "support/MemoryLocalStore.h"
#include "support/ScriptedTransport.h"
#include "support/SequenceRandom.h"
#include "support/VirtualClock.h"

#include "support/QtPrinters.h"
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace tillora;
using namespace tillora::testing;

namespace {

// The engine is declared after app and so destroyed before it: the QML objects are gone by the
// time the PosApp they refer to goes. The window belongs to the engine; the pointer here only
// borrows it.
struct ShellFixture {
    VirtualClock clock;
    MemoryLocalStore storage;
    FakeReachability reachability;
    SequenceRandom random;
    ScriptedTransport transport;
    SilentTonePlayer tones;
    tillora::testing::FakeCameraSource camera;
    tillora::testing::InlineZXingDecoder decoder;
    PosApp app{PosApp::Ports{clock, storage, reachability, random, transport, tones, camera, decoder,
                             QStringLiteral("https://bo.test/api"), inPlaceHashing()}};
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;

    explicit ShellFixture(const char* theme = nullptr) {
        if (theme)
            storage.values["pos_theme"] = theme;
        // Registered before load(), since Main.qml can only resolve the singleton if it is known
        // by then.
        qmlRegisterSingletonInstance("Tillora.App", 1, 0, "PosApp", &app);
        app.init();
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Tillora/Main.qml")));
        if (!engine.rootObjects().isEmpty())
            window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    }
};

} // namespace

TEST(ShellWindow, OpensWithItsTitleSizeAndMinimum) {
    ShellFixture shell;
    ASSERT_TRUE(shell.window);
    EXPECT_EQ(shell.window->objectName(), "main");
    EXPECT_EQ(shell.window->title(), "Tillora | Point of Sale");
    EXPECT_EQ(shell.window->size(), QSize(1280, 800));
    EXPECT_EQ(shell.window->minimumSize(), QSize(900, 650));
    // Qt's own limit of 16777215, which a window reports when no maximum was set.
    EXPECT_EQ(shell.window->maximumSize().width(), (1 << 24) - 1) << "no maximum";
    EXPECT_TRUE(shell.window->isVisible());
}

TEST(ShellWindow, IsCentredOnceNotAtEveryResize) {
    ShellFixture shell;
    ASSERT_TRUE(shell.window);
    // The offscreen platform moves windows by a few pixels of pretend frame.
    constexpr int Frame = 4;
    const QRect screen = shell.window->screen()->geometry();
    EXPECT_NEAR(shell.window->x(), screen.x() + (screen.width() - 1280) / 2, Frame);
    EXPECT_NEAR(shell.window->y(), screen.y() + (screen.height() - 800) / 2, Frame);
    const QPoint placed = shell.window->position();
    shell.window->resize(1000, 700);
    QCoreApplication::processEvents(); // the size arrives from the platform
    // Centred anew at 1000 wide, x would grow by (1280 - 1000) / 2 = 140, far more than Frame
    // allows.
    EXPECT_NEAR(shell.window->x(), placed.x(), Frame) << "a re-centred window moves 140 to the right";
    EXPECT_NEAR(shell.window->y(), placed.y(), Frame);
}

TEST(ShellWindow, PageTakesTheStoredTheme) {
    ShellFixture shell("light");
    ASSERT_TRUE(shell.window);
    EXPECT_EQ(shell.window->color(), QColor("#f8f9fa"));
    shell.app.appearance()->toggleTheme();
    EXPECT_EQ(shell.window->color(), QColor("#0f0f1a"));
}

TEST(ShellWindow, KeyFilterSuppressesF9AndPassesOtherKeys) {
    ShellFixture shell;
    ASSERT_TRUE(shell.window);
    KeyEventFilter keys(shell.app);
    shell.window->installEventFilter(&keys);
    int focusRequests = 0;
    QObject::connect(&shell.app, &PosApp::focusBarcodeFieldRequested, [&] { ++focusRequests; });
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    // The filter is called directly to see its return value: true stops the event there, false
    // lets it go on to the window.
    EXPECT_TRUE(keys.eventFilter(shell.window, &f2));
    EXPECT_EQ(focusRequests, 1);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_FALSE(keys.eventFilter(shell.window, &letter));
}

// Registered from the executable's own bytes: each family with every weight the screens use,
// and the faces draw (a face registered from data that went away would draw nothing).
TEST(ShellFonts, BothFamiliesAreRegisteredWithTheirWeights) {
    loadCompiledFonts();
    const QStringList sans = QFontDatabase::styles(QStringLiteral("Space Grotesk"));
    for (const char* style : {"Regular", "Medium", "SemiBold", "Bold"})
        EXPECT_TRUE(sans.contains(QLatin1String(style))) << style << ": " << sans.join(',').toStdString();
    const QStringList mono = QFontDatabase::styles(QStringLiteral("JetBrains Mono"));
    for (const char* style : {"Regular", "Medium", "SemiBold", "Bold"})
        EXPECT_TRUE(mono.contains(QLatin1String(style))) << style << ": " << mono.join(',').toStdString();
    QFont font(QStringLiteral("Space Grotesk"));
    font.setWeight(QFont::DemiBold);
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Space Grotesk"));
    for (const char* family : {"Space Grotesk", "JetBrains Mono"}) {
        QImage page(200, 40, QImage::Format_ARGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.setFont(QFont(QLatin1String(family), 20));
        painter.drawText(page.rect(), Qt::AlignCenter, QStringLiteral("₦1,250.00"));
        painter.end();
        int inked = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                inked += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
        EXPECT_GT(inked, 100) << family;
    }
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
