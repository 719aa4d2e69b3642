// The back-office double: a real HTTPS server on 127.0.0.1.
//   --demo                 serve the seeded demo shop (otherwise every unscripted request gets 404)
//   --port N               listen on N (default: any free port)
//   --ca-file PATH         write the CA certificate that signs the server's certificate here
//   --pairing-code CODE    the demo shop's pairing code (default: a random one, printed)
//   --products N           fill the demo catalogue up to N products (generated, the same every run)
//   --sales-db PATH        keep accepted sales in this SQLite file (default: in memory)
//   --http                 plain HTTP instead of HTTPS
//   --control              accept scripts from another process under /__double/
#include "CertificateAuthority.h"
#include "DemoShop.h"
#include "DoubleServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>
#include <memory>

using namespace tillora::backofficedouble;

namespace {

// A million products is 200 MB of JSON: beyond that the double is no longer a shop's back office.
constexpr int MaxProducts = 1'000'000;

QString randomPairingCode() {
    static constexpr char letters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString code = QStringLiteral("PAIR-");
    for (int i = 0; i < 6; ++i)
        code.append(QLatin1Char(letters[QRandomGenerator::global()->bounded(32)]));
    return code;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions(
        {{QStringLiteral("demo"), QStringLiteral("Serve the seeded demo shop.")},
         {QStringLiteral("port"), QStringLiteral("Port to listen on."), QStringLiteral("port"),
          QStringLiteral("0")},
         {QStringLiteral("ca-file"), QStringLiteral("Where to write the CA certificate."),
          QStringLiteral("path")},
         {QStringLiteral("pairing-code"), QStringLiteral("The demo pairing code."), QStringLiteral("code")},
         {QStringLiteral("products"), QStringLiteral("Fill the demo catalogue up to N products."),
          QStringLiteral("N"), QStringLiteral("0")},
         {QStringLiteral("sales-db"), QStringLiteral("SQLite file for accepted sales."),
          QStringLiteral("path")},
         {QStringLiteral("http"), QStringLiteral("Plain HTTP instead of HTTPS.")},
         {QStringLiteral("control"), QStringLiteral("Accept scripts under /__double/.")}});
    parser.process(application);

    bool countRead = false;
    const int productCount = parser.value(QStringLiteral("products")).toInt(&countRead);
    if (!countRead || productCount < 0 || productCount > MaxProducts) {
        std::fprintf(stderr, "--products takes a whole number from 0 to %d, not \"%s\"\n", MaxProducts,
                     qPrintable(parser.value(QStringLiteral("products"))));
        return 2;
    }

    ServerCertificates certificates;
    if (!parser.isSet(QStringLiteral("http"))) {
        certificates = makeServerCertificates();
        if (!certificates.error.isEmpty()) {
            std::fprintf(stderr, "Cannot make certificates: %s\n", qPrintable(certificates.error));
            return 1;
        }
        if (parser.isSet(QStringLiteral("ca-file"))) {
            QFile file(parser.value(QStringLiteral("ca-file")));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                file.write(certificates.caCertificatePem) < 0) {
                std::fprintf(stderr, "Cannot write %s\n", qPrintable(file.fileName()));
                return 1;
            }
        }
    }
    DoubleServer server(certificates.serverCertificatePem, certificates.serverKeyPem);
    server.enableControl(parser.isSet(QStringLiteral("control")));

    std::unique_ptr<DemoShop> shop;
    if (parser.isSet(QStringLiteral("demo"))) {
        const QString code = parser.isSet(QStringLiteral("pairing-code"))
                                 ? parser.value(QStringLiteral("pairing-code"))
                                 : randomPairingCode();
        shop = std::make_unique<DemoShop>(
            code.toStdString(), parser.value(QStringLiteral("sales-db")).toStdString(), productCount);
        server.setFallback([&shop](const RecordedRequest& request) { return shop->handle(request); });
    }
    if (!server.listen(static_cast<quint16>(parser.value(QStringLiteral("port")).toUInt()))) {
        std::fprintf(stderr, "Cannot listen: %s\n", qPrintable(server.error()));
        return 1;
    }
    std::printf("Back-office double listening on %s\n", qPrintable(server.baseUrl()));
    if (shop) {
        std::printf("Pairing code: %s\n", shop->pairingCode().c_str());
        std::printf("Products: %zu\n", shop->products().size());
        for (const auto& [email, pin] : DemoShop::pins())
            std::printf("Staff %s PIN %s\n", email.c_str(), pin.c_str());
    }
    std::fflush(stdout);
    return QCoreApplication::exec();
}
