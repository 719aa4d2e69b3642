/*
 * Seals short texts with a secret key and opens them again, using libsodium's secretbox, and
 * manages the file that holds the key. A vault comes either with its key, from a file or handed
 * in, or without one and gets it later through giveKey. Until then protect gives nothing, and
 * unprotect only passes on texts that lack the prefix. Sealed text is the prefix followed by
 * base64 of nonce, authentication tag and ciphertext, and both directions must keep to that order.
 */
#include "SodiumCredentialVault.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <vector>

namespace tillora {
namespace {

using Key = SodiumCredentialVault::Key;
// libsodium gets only a pointer to the key and reads this many bytes from it.
static_assert(std::tuple_size_v<Key> == crypto_secretbox_KEYBYTES);

// Never through a link: a key file that points elsewhere is not this terminal's key.
bool readKey(const std::filesystem::path& file, Key& key) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // One byte more than a key, so that a file that is too long shows: with a 32-byte key, a
    // 40-byte file fills all 33 bytes and is refused, as is a 31-byte one.
    std::array<unsigned char, std::tuple_size_v<Key> + 1> bytes{};
    std::size_t length = 0;
    for (;;) {
        // A read may deliver less than asked for, so it repeats until the end of the file, an
        // error or a full buffer.
        const ssize_t got = ::read(fd, bytes.data() + length, bytes.size() - length);
        if (got <= 0 || (length += static_cast<std::size_t>(got)) == bytes.size())
            break;
    }
    ::close(fd);
    const bool whole = length == key.size();
    if (whole)
        std::copy_n(bytes.begin(), key.size(), key.begin());
    sodium_memzero(bytes.data(), bytes.size());
    return whole;
}

bool writeKey(const std::filesystem::path& file, const Key& key) {
    // O_EXCL makes this fail if the file exists, so a key already in use is never overwritten. The
    // fsync below asks for the key to reach the disk before anything is sealed with it.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written =
        ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    return written;
}

// Tries .damaged, then .damaged-2, .damaged-3 and so on, so that a file set aside earlier is kept.
std::filesystem::path unusedDamagedName(const std::filesystem::path& keyFile) {
    std::error_code ec;
    for (int attempt = 1;; ++attempt) {
        std::filesystem::path aside = keyFile;
        aside += attempt == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(attempt);
        if (!std::filesystem::exists(aside, ec))
            return aside;
    }
}

} // namespace

std::unique_ptr<SodiumCredentialVault> SodiumCredentialVault::open(const std::filesystem::path& keyFile,
                                                                   std::string& error,
                                                                   std::filesystem::path* setAside) {
    const auto key = keyFromFile(keyFile, error, setAside);
    return key ? withKey(*key) : nullptr;
}

std::unique_ptr<SodiumCredentialVault> SodiumCredentialVault::withKey(const Key& key) {
    auto vault = withoutKey();
    if (vault)
        vault->giveKey(key);
    return vault;
}

std::unique_ptr<SodiumCredentialVault> SodiumCredentialVault::withoutKey() {
    // Repeated calls are fine: libsodium returns 1 when it is already initialised, and only a
    // negative result is a failure.
    if (sodium_init() < 0)
        return nullptr;
    return std::unique_ptr<SodiumCredentialVault>(new SodiumCredentialVault());
}

// The key stays in memory that is never swapped out, and is zeroed when the vault goes.
void SodiumCredentialVault::giveKey(const Key& key) {
    // Locked at the first key only, to pair with the single unlock in the destructor; a later key
    // replaces the bytes in place.
    if (!m_hasKey)
        (void)sodium_mlock(m_key.data(), m_key.size());
    m_key = key;
    m_hasKey = true;
}

SodiumCredentialVault::~SodiumCredentialVault() {
    if (m_hasKey)
        (void)sodium_munlock(m_key.data(), m_key.size());
    sodium_memzero(m_key.data(), m_key.size());
}

// Only looks: unlike keyFromFile it creates and renames nothing, and a missing file and an
// unusable one give the same empty result.
std::optional<Key> SodiumCredentialVault::existingKey(const std::filesystem::path& keyFile) {
    Key key{};
    std::error_code ec;
    if (!std::filesystem::exists(keyFile, ec) || !readKey(keyFile, key))
        return std::nullopt;
    return key;
}

std::optional<Key> SodiumCredentialVault::keyFromFile(const std::filesystem::path& keyFile,
                                                      std::string& error, std::filesystem::path* setAside) {
    if (sodium_init() < 0) {
        error = "libsodium could not be initialised";
        return std::nullopt;
    }
    Key key{};
    std::error_code ec;
    // Any existing file that does not read as exactly one key is moved aside, not deleted. Its
    // name is then free, so the next step makes a new key there. Values sealed with the old key do
    // not open with the new one, which is why the caller can learn where the old file went.
    if (std::filesystem::exists(keyFile, ec) && !readKey(keyFile, key)) {
        const std::filesystem::path aside = unusedDamagedName(keyFile);
        std::filesystem::rename(keyFile, aside, ec);
        if (ec) {
            error = "cannot set aside the damaged credential key file " + keyFile.string();
            return std::nullopt;
        }
        if (setAside)
            *setAside = aside;
    }
    if (!std::filesystem::exists(keyFile, ec)) {
        randombytes_buf(key.data(), key.size());
        if (!writeKey(keyFile, key)) {
            error = "cannot write the credential key file " + keyFile.string();
            return std::nullopt;
        }
    } else if (!readKey(keyFile, key)) {
        error = "cannot read the credential key file " + keyFile.string();
        return std::nullopt;
    }
    return key;
}

std::optional<std::string> SodiumCredentialVault::protect(const std::string& plain) {
    if (!m_hasKey)
        return std::nullopt;
    // For a text of 5 bytes this is 24 for the nonce, 16 for the tag and 5 for the ciphertext: 45
    // bytes, or 60 base64 characters.
    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    unsigned char* nonce = sealed.data();
    // A nonce must not repeat under the same key, so each call draws a new one; sealing the same
    // text twice gives different results.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    if (crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                              reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                              m_key.data()) != 0)
        return std::nullopt;
    std::string encoded(sodium_base64_ENCODED_LEN(sealed.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), sealed.data(), sealed.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    // The encoded length counts a terminating zero, which is cut off here: 61 becomes 60 in the
    // example above.
    encoded.resize(std::char_traits<char>::length(encoded.c_str()));
    return Prefix + encoded;
}

std::optional<std::string> SodiumCredentialVault::unprotect(const std::string& stored) {
    const std::string prefix = Prefix;
    // Text without the prefix was not sealed here and is returned unchanged, even when there is no
    // key.
    if (stored.compare(0, prefix.size(), prefix) != 0)
        return stored;
    const std::string encoded = stored.substr(prefix.size());
    if (encoded.empty() || !m_hasKey)
        return std::nullopt;
    // Base64 decodes to fewer bytes than it has characters, so this is always large enough.
    std::vector<unsigned char> sealed(encoded.size());
    std::size_t length = 0;
    if (sodium_base642bin(sealed.data(), sealed.size(), encoded.data(), encoded.size(), nullptr, &length,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    const unsigned char* nonce = sealed.data();
    const unsigned char* cipher = sealed.data() + crypto_secretbox_NONCEBYTES;
    const std::size_t cipherLength = length - crypto_secretbox_NONCEBYTES;
    // The length check above keeps both subtractions from wrapping round: 45 bytes leave 29, then
    // 5 of text, and exactly 40 give an empty text.
    std::string plain(cipherLength - crypto_secretbox_MACBYTES, '\0');
    // The tag is checked before any text is given out, so a different key or altered bytes yield
    // nothing.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), cipher, cipherLength,
                                   nonce, m_key.data()) != 0)
        return std::nullopt;
    return plain;
}

} // namespace tillora
