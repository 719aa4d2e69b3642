#pragma once

#include "SecretStore.h"

#include <QString>

namespace tillora {

// QtKeychain, waited for: the key is needed before anything else can start. Never falls back to
// QtKeychain's own clear-text store.
class QtKeychainSecretStore final : public SecretStore {
public:
    explicit QtKeychainSecretStore(QString service)
        : m_service(std::move(service)) {}

    [[nodiscard]] Read read(const std::string& name) override;
    [[nodiscard]] std::string write(const std::string& name, const std::string& bytes) override;

private:
    QString m_service;
};

} // namespace tillora
