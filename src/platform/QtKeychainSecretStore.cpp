/*
 * Runs QtKeychain's asynchronous jobs as blocking calls. Reading and writing both build a job for
 * the service on the stack, key it by the entry's name, run it to its end and only then turn its
 * error code into a result.
 */
#include "QtKeychainSecretStore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

namespace tillora {
namespace {

// The nested loop waits for the finished signal, and other events of this thread are handled
// meanwhile. Auto-deletion is off because the job lives on the caller's stack and is read
// afterwards.
void runToEnd(QKeychain::Job& job) {
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.start();
    loop.exec();
}

} // namespace

SecretStore::Read QtKeychainSecretStore::read(const std::string& name) {
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(QString::fromStdString(name));
    runToEnd(job);
    Read result;
    if (job.error() == QKeychain::NoError) {
        const QByteArray data = job.binaryData();
        result.status = Status::Found;
        result.bytes.assign(data.constData(), static_cast<std::size_t>(data.size()));
    } else if (job.error() == QKeychain::EntryNotFound) {
        result.status = Status::NotFound;
    } else {
        // The status keeps its default, Unavailable, so a failure is not taken for a missing
        // entry.
        result.error = job.errorString().toStdString();
    }
    return result;
}

std::string QtKeychainSecretStore::write(const std::string& name, const std::string& bytes) {
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(QString::fromStdString(name));
    job.setBinaryData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    runToEnd(job);
    if (job.error() == QKeychain::NoError)
        return {};
    const std::string why = job.errorString().toStdString();
    // An empty string means success, so a failure without a text gets one here.
    return why.empty() ? std::string("the secret store refused the key") : why;
}

} // namespace tillora
