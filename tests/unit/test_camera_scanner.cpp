#include "platform/QtCameraSource.h"
#include "platform/ZXingDecoding.h"
#include "scanning/CodeScanner.h"
#include "scanning/ScaleLabels.h"
#include "support/QtPrinters.h"
#include "support/SymbolFrames.h"
#include "support/Till.h"

#include <QGuiApplication>
#include <QMediaDevices>
#include <gtest/gtest.h>

using namespace tillora;
using namespace tillora::testing;
using ZXing::BarcodeFormat;

// Draws one symbol per format and expects both the format name and the text back. The decoder
// reports formats by lower-case names such as ean_13, and the other camera tests rely on the same
// frames being readable.
TEST(SymbolDecoding, EveryFormatIsFoundInACameraFrame) {
    struct Case {
        BarcodeFormat format;
        const char* text;
        int width;
        int height;
        const char* name;
        const char* read; // what the symbol reads as
    };
    // For the four retail formats the text to draw leaves out the check digit and the text read
    // includes it. For 615000000100 the digits weighted 1, 3, 1, 3 and so on add up to 6+3+5+3 =
    // 17, so the check digit is 3 and the symbol reads 6150000001003. The other three formats read
    // back exactly as written.
    const Case cases[] = {
        {BarcodeFormat::QRCode, "https://shop.test/u#P2/L1", 240, 240, "qr_code",
         "https://shop.test/u#P2/L1"},
        {BarcodeFormat::Code128, "P1001", 360, 120, "code_128", "P1001"},
        {BarcodeFormat::Code39, "P1002", 400, 120, "code_39", "P1002"},
        {BarcodeFormat::EAN13, "615000000100", 360, 140, "ean_13", "6150000001003"},
        {BarcodeFormat::EAN8, "6150001", 280, 120, "ean_8", "61500013"},
        {BarcodeFormat::UPCA, "03600029145", 360, 140, "upc_a", "036000291452"},
        {BarcodeFormat::UPCE, "0123456", 280, 120, "upc_e", "01234565"},
    };
    for (const Case& c : cases) {
        const QImage frame = symbolFrame(c.format, c.text, c.width, c.height);
        const auto hit = detectBarcode(frame);
        // ASSERT rather than EXPECT, because the next two lines dereference the hit. A format that
        // is not found ends the test here with its name.
        ASSERT_TRUE(hit) << c.name;
        EXPECT_EQ(hit->format, c.name);
        EXPECT_EQ(hit->text, c.read) << c.name;
    }
    // The same Code 128 symbol was found by detectBarcode above, so an empty result here comes
    // from the decoder's restriction to QR and not from an unreadable picture.
    EXPECT_FALSE(decodeQrCode(symbolFrame(BarcodeFormat::Code128, "P1001", 360, 120)))
        << "the QR decoder reads QR only";
    EXPECT_EQ(decodeQrCode(symbolFrame(BarcodeFormat::QRCode, "P7", 200, 200)), QStringLiteral("P7"));
    // A white frame with no symbol must give no hit. The loop tests below use the same kind of
    // frame as a picture that arrives but holds nothing to sell.
    QImage blank(1280, 720, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_FALSE(detectBarcode(blank));
}

TEST(SymbolDecoding, TheWorkerThreadDecoderGivesTheSameAnswers) {
    ZXingBarcodeDecoder decoder;
    // detect and decodeQr are awaited, so waitFor runs an event loop until the answer is back.
    // That needs the application object created in main.
    const auto hit = QCoro::waitFor(decoder.detect(symbolFrame(BarcodeFormat::Code128, "P1001", 360, 120)));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->text, "P1001");
    EXPECT_EQ(QCoro::waitFor(decoder.decodeQr(symbolFrame(BarcodeFormat::QRCode, "P7", 200, 200))),
              QStringLiteral("P7"));
}

namespace {

// The uuids carry a leading # that the scanned text P1001 lacks, so a sale from that text shows
// that the lookup bridges the difference. Label #L1 belongs to the Lamp and not to the Soap, which
// the test of a QR code naming both depends on.
constexpr const char* Shelf = R"([
  {"id":1,"uuid":"#P1001","name":"Soap","sale_price":2,"available_stock":9},
  {"id":2,"uuid":"#P2","name":"Lamp","sale_price":9,"available_stock":9,"labels":[{"id":21,"uuid":"#L1","status":"ok"}]}
])";

// A till ready to sell from the camera. The products are stored before start(), so the application
// finds them when it comes up and a scan can be matched at once.
struct CameraCounter : Till {
    CameraCounter() {
        signIn();
        stock(Shelf);
        start();
    }
    // Dereferences app without a check; the constructor has already called start() by the time a
    // test can get here.
    CameraScanner& scanner() { return *app->scanner(); }
};

} // namespace

// A hit from the detector sells, closes the camera and opens it again 1000 ms later. The frame is
// put in place before the toggle because the first pass runs inside that call: the line is already
// in the basket when it returns.
TEST(CameraLoop, DetectorHitSellsStopsAndRestartsASecondLater) {
    CameraCounter c;
    c.camera.frame = symbolFrame(BarcodeFormat::Code128, "P1001", 360, 120);
    c.scanner().toggleCameraScanner(false);
    EXPECT_EQ(c.camera.openedDevice, "") << "no camera chosen: the one facing away";
    ASSERT_EQ(c.baskets().lines().size(), 1u);
    EXPECT_EQ(c.scanner().cameraStatus(), "Camera scanner stopped.");
    EXPECT_FALSE(c.scanner().isCameraScanning());
    EXPECT_EQ(c.tones.played, (QStringList{"add", "scan", "success"}));

    // The symbol is still in the frame when the camera reopens, so the same product is read a
    // second time and its quantity goes from 1 to 2.
    c.clock.advance(1000);
    EXPECT_EQ(c.camera.opens, 2) << "restarted in selling mode";
    EXPECT_EQ(c.baskets().lines()[0].quantity, 2) << "a code left in front of the camera sells again";
}

// A pack's EAN-13 and a scale's weight label, as the camera sees them, go the way typed codes go.
TEST(CameraLoop, APacksBarcodeAndAScaleLabelSell) {
    Till c;
    c.signIn();
    c.stock(R"([
      {"id":5,"uuid":"#P5","name":"Tea","barcode":"6150000001003","sale_price":3,"available_stock":9},
      {"id":6,"uuid":"#P6","name":"Apples","barcode":"1032","sale_price":4,"available_stock":20}
    ])");
    c.start();
    // The layout splits 2401032012500 into prefix 24, item 01032, weight 01250 with three
    // decimals, and the check digit 0. Item 01032 finds the product whose barcode is 1032, and
    // 01250 becomes 1.25 kg, which at 4 per kg comes to 5. The layout has to be set before the
    // label is scanned.
    c.app->codes()->setScaleLayouts(parseScaleLabels("24-25:item5:weight5:3").layouts);
    c.camera.frame = symbolFrame(BarcodeFormat::EAN13, "615000000100", 360, 140);
    c.app->scanner()->toggleCameraScanner(false);
    // The first hit has stopped the camera, so the picture can be swapped before the restart. With
    // the old frame left in place the restart would read the Tea again instead of the label.
    c.camera.frame = symbolFrame(BarcodeFormat::EAN13, "240103201250", 360, 140);
    c.clock.advance(1000); // the camera is back, reading the label
    ASSERT_EQ(c.baskets().lines().size(), 2u);
    EXPECT_EQ(c.baskets().lines()[0].product.name, "Tea");
    EXPECT_EQ(c.baskets().lines()[1].product.name, "Apples");
    ASSERT_TRUE(c.baskets().lines()[1].scale);
    EXPECT_EQ(c.baskets().lines()[1].scale->weightKg, 1.25);
    EXPECT_DOUBLE_EQ(lineAmount(c.baskets().lines()[1]), 5);
}

// In QR mode the detector is not consulted at all, which the zero detections show. Unlike a
// detector hit, a QR hit leaves the camera open.
TEST(CameraLoop, QrHitKeepsTheCameraOpenAndLabelsWin) {
    CameraCounter c;
    c.scanner().setScannerMode(QStringLiteral("qrcode"));
    c.camera.frame = symbolFrame(BarcodeFormat::Code128, "P1001", 360, 120);
    c.scanner().startCameraScan(false);
    EXPECT_EQ(c.scanner().cameraStatus(), "Scanning for QR codes...");
    c.clock.advance(900);
    EXPECT_TRUE(c.baskets().lines().empty()) << "QR mode ignores a barcode";
    EXPECT_EQ(c.decoder.detections, 0);

    // The code names two things: P1001 is the Soap, while label L1 sits on the Lamp. The Lamp is
    // sold, so the label decides when the two disagree.
    c.camera.frame = symbolFrame(BarcodeFormat::QRCode, "https://shop.test/u#P1001/L1", 240, 240);
    c.clock.advance(300);
    ASSERT_EQ(c.baskets().lines().size(), 1u);
    EXPECT_EQ(c.baskets().lines()[0].product.name, "Lamp");
    EXPECT_TRUE(c.scanner().isCameraScanning()) << "the camera stays open after a QR hit";
    EXPECT_EQ(c.scanner().cameraStatus(), "\u2713 QR Code: https://shop.test/u#P1001/L1");
}

// Stopping and starting again must not leave two loops stepping side by side. Counting the
// detector's calls is how the test tells one chain from two.
TEST(CameraLoop, WaitsForAFirstFrameAndRunsOneChainOnly) {
    CameraCounter c;
    // A null image stands for a camera that is open but has delivered no picture yet. Over 4 × 250
    // = 1000 ms the loop keeps waiting and hands nothing to the decoder.
    c.camera.frame = QImage();
    c.scanner().startCameraScan(false);
    c.clock.advance(250 * 4);
    EXPECT_EQ(c.decoder.detections, 0);
    c.scanner().stopCameraScan(false);
    c.scanner().startCameraScan(false);
    QImage blank(1280, 720, QImage::Format_RGB32);
    blank.fill(Qt::white);
    c.camera.frame = blank;
    c.clock.advance(300);
    EXPECT_LE(c.decoder.detections, 2) << "the stopped chain ended; one chain steps";
    EXPECT_EQ(c.decoder.qrDecodes, 0) << "the detector's pass already looked for QR";
    const int before = c.decoder.detections;
    c.clock.advance(3000);
    // Ten detections in 3000 ms is one pass every 300 ms. A second chain left over from before the
    // stop would double that to twenty.
    EXPECT_EQ(c.decoder.detections - before, 10);
}

// Barcode mode has no other decoder to fall back on: without the detector a readable Code 128
// frame sells nothing for 3000 ms, yet the scanner keeps running and raises no sale.
TEST(CameraLoop, BarcodeModeWithoutADetectorFindsNothing) {
    CameraCounter c;
    c.decoder.m_withDetector = false;
    c.scanner().setScannerMode(QStringLiteral("barcode"));
    c.camera.frame = symbolFrame(BarcodeFormat::Code128, "P1001", 360, 120);
    c.scanner().startCameraScan(false);
    c.clock.advance(3000);
    EXPECT_EQ(c.scanner().cameraStatus(), "Scanning for barcodes...");
    EXPECT_TRUE(c.baskets().lines().empty());
    EXPECT_TRUE(c.scanner().isCameraScanning());
}

// This till is never signed in, since pairing comes before any session. The server's answer is
// scripted before registration begins because the request goes out as soon as the code is read.
TEST(CameraLoop, RegistrationHandsThePairingCodeOverOnce) {
    Till t;
    t.decoder.m_withDetector = false; // the QR decoder's path: the camera stays open after a hit
    t.start();
    t.camera.frame = symbolFrame(BarcodeFormat::QRCode, "PAIR-42", 220, 220);
    t.transport.answer(200, R"({"success":true,"key":"term-1"})");
    t.app->session()->init_register_device();
    t.clock.advance(1000);
    EXPECT_TRUE(t.camera.openedForRegistration);
    // The code stays in front of the open camera for three more seconds, which covers many passes,
    // and still only one request is sent.
    t.clock.advance(3000);
    ASSERT_EQ(t.transport.requests.size(), 1u);
    // Plain text without a link or a label part is taken as the product part: PAIR-42 gains a
    // leading # as productUuid, the label stays null, and raw keeps the text as read.
    EXPECT_EQ(Json::parse(t.transport.requests[0].body.toStdString())["code"],
              Json::parse(R"({"raw":"PAIR-42","productUuid":"#PAIR-42","labelUuid":null})"));
    EXPECT_TRUE(t.app->authStore()->isPaired());
    EXPECT_TRUE(t.app->scanner()->isCameraScanning()) << "the picture stays until stopped";
}

// Three separate tills, because each start leaves its own error and notice behind. They cover a
// system without camera support, a camera that refuses to open, and the choice among listed
// cameras.
TEST(CameraStart, RefusalsAndCameraLists) {
    CameraCounter unsupported;
    unsupported.camera.supported = false;
    unsupported.scanner().startCameraScan(false);
    EXPECT_EQ(unsupported.scanner().cameraError(), "Camera access is not supported on this system.");
    EXPECT_EQ(unsupported.toastTitles(), QStringList{"Camera Not Available"});
    EXPECT_FALSE(unsupported.scanner().cameraScannerEnabled());

    CameraCounter refused;
    // Here the system supports cameras but the open itself fails. The reason given by the camera
    // becomes the error text, under a different notice title than for an unsupported system.
    refused.camera.result = {false, QStringLiteral("Permission denied")};
    refused.scanner().startCameraScan(false);
    EXPECT_EQ(refused.toastTitles(), QStringList{"Camera Unavailable"});
    EXPECT_EQ(refused.scanner().cameraError(), "Permission denied");
    EXPECT_FALSE(refused.scanner().isCameraScanning());

    CameraCounter listed;
    // The first device in the list becomes the selection. The second has an empty name and is
    // labelled by its position counted from one, so index 1 shows as Camera 2.
    listed.camera.devices = std::vector<CameraSource::Device>{{"cam-a", "Front"}, {"cam-b", ""}};
    listed.scanner().enumerate_cameras();
    EXPECT_EQ(listed.scanner().selectedCamera(), "cam-a");
    EXPECT_EQ(listed.scanner().availableCameras()[1].toMap()["label"], "Camera 2");
    // With no list at all the selection moves from cam-a to the word default. That word is not a
    // device id: when the camera is opened it is passed on as an empty one.
    listed.camera.devices = std::nullopt;
    listed.scanner().enumerate_cameras();
    EXPECT_EQ(listed.scanner().selectedCamera(), "default");
    listed.scanner().startCameraScan(false);
    EXPECT_EQ(listed.camera.openedDevice, "") << "default means the camera facing away";
}

// Listing the cameras loads the whole media stack: a lane lists them when its camera is first
// wanted (the choice opened, a camera started), and once.
TEST(CameraStart, CamerasAreListedWhenFirstWantedAndOnce) {
    const std::vector<CameraSource::Device> two{{"cam-a", "Front"}, {"cam-b", "Rear"}};
    CameraCounter asked;
    asked.camera.devices = two;
    EXPECT_TRUE(asked.scanner().availableCameras().isEmpty());
    EXPECT_EQ(asked.camera.listings, 0);
    asked.scanner().listCamerasOnce();
    asked.scanner().listCamerasOnce();
    EXPECT_EQ(asked.camera.listings, 1);
    EXPECT_EQ(asked.scanner().availableCameras().size(), 2);
    EXPECT_EQ(asked.scanner().selectedCamera(), "cam-a");
    asked.scanner().setSelectedCamera(QStringLiteral("cam-b"));
    asked.scanner().listCamerasOnce();
    EXPECT_EQ(asked.scanner().selectedCamera(), "cam-b") << "a choice made is not listed away";

    CameraCounter started;
    started.camera.devices = two;
    started.scanner().startCameraScan(false);
    EXPECT_EQ(started.scanner().availableCameras().size(), 2);
    EXPECT_EQ(started.camera.openedDevice, "cam-a")
        << "the first listed, as a listing after the first frame chose";
}

TEST(CameraStart, APreviewThatNeverStartsFailsAfterTenSeconds) {
    CameraCounter c;
    c.camera.frame = QImage(); // opened, but no picture ever comes
    c.scanner().startCameraScan(false);
    // The two advances check the limit to the millisecond: one short of PreviewStartMs the scan is
    // still running, and at PreviewStartMs it is given up, the camera closed and the cashier told.
    c.clock.advance(CameraScanner::PreviewStartMs - 1);
    EXPECT_TRUE(c.scanner().isCameraScanning());
    c.clock.advance(1);
    EXPECT_FALSE(c.scanner().isCameraScanning());
    EXPECT_FALSE(c.scanner().cameraScannerEnabled());
    EXPECT_EQ(c.scanner().cameraError(), "The camera preview did not start.");
    EXPECT_EQ(c.toastTitles(), QStringList{"Camera Unavailable"});
    EXPECT_FALSE(c.camera.isOpen);

    // A preview that starts in time is never failed afterwards.
    CameraCounter playing;
    // A blank picture is enough to count as a started preview; no symbol has to be found in it.
    QImage blank(1280, 720, QImage::Format_RGB32);
    blank.fill(Qt::white);
    playing.camera.frame = blank;
    playing.scanner().startCameraScan(false);
    playing.clock.advance(30'000);
    EXPECT_TRUE(playing.scanner().isCameraScanning());
    EXPECT_TRUE(playing.toastTitles().isEmpty());
}

TEST(CameraStart, AChosenCameraThatIsGoneIsNotReplacedSilently) {
    CameraCounter c;
    c.camera.devices = std::vector<CameraSource::Device>{{"cam-a", "Front"}, {"cam-b", "Rear"}};
    c.scanner().enumerate_cameras();
    c.scanner().setSelectedCamera(QStringLiteral("cam-b"));
    // The list changes after the choice was made and is not enumerated again, so the start itself
    // has to notice that cam-b is gone. Zero opens shows that it does so before touching cam-a.
    c.camera.devices = std::vector<CameraSource::Device>{{"cam-a", "Front"}}; // unplugged
    c.scanner().startCameraScan(false);
    EXPECT_EQ(c.camera.opens, 0) << "no other camera is opened in its place";
    EXPECT_EQ(c.toastTitles(), QStringList{"Camera Unavailable"});
    EXPECT_EQ(c.scanner().cameraError(), "The chosen camera is no longer connected. Choose another camera.");
    EXPECT_FALSE(c.scanner().isCameraScanning());
}

// A failure inside one pass must not end the loop. Failures of the decoder are silent, while
// failures to get a frame are shown, and after both a readable frame still sells.
TEST(CameraLoop, FailuresOfAStepAreShownOrPassedOverAndTheLoopGoesOn) {
    CameraCounter c;
    QImage blank(1280, 720, QImage::Format_RGB32);
    blank.fill(Qt::white);
    c.camera.frame = blank;
    c.decoder.failing = true; // a failing decoder is passed over
    c.scanner().startCameraScan(false);
    c.clock.advance(900);
    EXPECT_EQ(c.scanner().cameraError(), "");
    EXPECT_TRUE(c.scanner().isCameraScanning());
    // At one pass every 300 ms, 900 ms gives at least three tries. The count shows that the loop
    // kept calling the failing decoder rather than giving up after the first error.
    const int tried = c.decoder.detections;
    EXPECT_GE(tried, 3);

    c.decoder.failing = false;
    // An empty text still sets the optional, so the camera fails without a message and the scanner
    // puts in its own. Only reset() below ends the failure.
    c.camera.frameFailure = ""; // any other failure, without a message of its own
    c.clock.advance(300);
    EXPECT_EQ(c.scanner().cameraError(), "Scanning failed.");
    c.camera.frameFailure = "Frame buffer lost";
    c.clock.advance(300);
    EXPECT_EQ(c.scanner().cameraError(), "Frame buffer lost");
    c.camera.frameFailure.reset();
    c.camera.frame = symbolFrame(BarcodeFormat::Code128, "P1001", 360, 120);
    c.clock.advance(300);
    EXPECT_EQ(c.baskets().lines().size(), 1u) << "the loop went on";
}

// Qt Multimedia is camera capture: a machine without a camera says so when one is opened.
TEST(QtCamera, NoCameraPluggedInIsACameraThatCannotOpen) {
    // The expectations hold only on a machine without a camera, so the test is skipped where a
    // device is present.
    if (!QMediaDevices::videoInputs().isEmpty())
        GTEST_SKIP() << "this machine has a camera";
    // Support concerns the platform and not the devices plugged in: capture counts as supported
    // although opening fails. An empty id asks for whichever camera there is, and a named one gets
    // a different error when it is missing.
    QtCameraSource source;
    EXPECT_TRUE(source.captureSupported());
    const auto opened = QCoro::waitFor(source.open({}, false));
    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(opened.error, "No camera was found.");
    const auto chosen = QCoro::waitFor(source.open(QStringLiteral("gone"), false));
    EXPECT_EQ(chosen.error, "The chosen camera is no longer connected. Choose another camera.");
    EXPECT_TRUE(source.currentFrame().isNull());
}

int main(int argc, char** argv) {
    // Has to come before the application object, whose constructor loads the platform plugin. It
    // lets the tests run without a display, and it replaces any value the environment already had.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Tests register themselves during static initialisation, so this one runs although it stands
// below main. It locks the terminal, tries the ways a line could still be added, then unlocks and
// checks that the camera and selling both return.
TEST(CameraLoop, NothingSellsBehindTheLockAndTheCameraComesBackWithTheSession) {
    CameraCounter c;
    c.storage.values["terminal_token"] = "term-1";
    c.scanner().setScannerMode(QStringLiteral("qrcode"));
    c.scanner().startCameraScan(false);
    ASSERT_TRUE(c.scanner().isCameraScanning());

    c.app->authStore()->lockTerminal();
    EXPECT_FALSE(c.scanner().isCameraScanning()) << "the camera stops when the lock comes up";
    // Every input path, while locked: a code held in front of a camera someone restarted, the
    // reader's typed code, a direct add, the checkout key.
    c.camera.frame = symbolFrame(BarcodeFormat::QRCode, "https://shop.test/u#P1001/L1", 240, 240);
    // Starts the camera by hand under the lock, so the QR code is in view for 2000 ms and the
    // empty basket shows that a scan is dropped, not merely that the camera was off.
    c.scanner().startCameraScan(false);
    c.clock.advance(2000);
    c.scanner().setManualBarcode(QStringLiteral("P1001"));
    c.app->codes()->scanBarcode();
    c.baskets().addToCart(0);
    c.app->handleKey(Qt::Key_F9, Qt::NoModifier);
    EXPECT_TRUE(c.baskets().lines().empty());
    EXPECT_FALSE(c.checkout().showCheckoutModal());
    // Closes the camera that was started by hand and takes the code out of view. A scan running
    // after the PIN then comes from the unlock itself, and the resumed camera cannot add a line of
    // its own to the one counted at the end.
    c.scanner().stopCameraScan(false);
    c.camera.frame = QImage();

    // The PIN opens the session again; the camera that the lock stopped starts again.
    c.transport.answer(200, R"({"data":{"user":{"email":"ada@shop.test"},"token":"s2"}})");
    // Digits are entered one at a time as on the keypad. The fourth completes the PIN and uses the
    // answer scripted above, so the session is open again when the loop ends.
    for (const char* digit : {"4", "3", "2", "1"})
        c.app->session()->pin_input(QString::fromLatin1(digit));
    ASSERT_FALSE(c.app->isLocked());
    EXPECT_TRUE(c.scanner().isCameraScanning());
    c.baskets().addToCart(0);
    EXPECT_EQ(c.baskets().lines().size(), 1u) << "and selling goes on";
}
