/*
 * Seals and unseals values through vaults opened on real key files in temporary folders, then
 * crashes forked children to see whether the kernel writes their memory to disk. Opening a vault
 * on a path with no key file makes one, and opening the same path again must give a vault that
 * reads what the first one sealed. A value that cannot be unsealed comes back as an empty optional
 * and not as an error. The crash tests need the parent to wait for its child, because the exit
 * status is all that tells it what happened.
 */
#include "platform/ProcessHardening.h"
#include "platform/SodiumCredentialVault.h"
#include "support/TempDir.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <fstream>
#include <iterator>
#include <vector>

using namespace tillora;
using tillora::testing::TempDir;

TEST(SodiumCredentialVault, RoundTripsUnderOneKeyOnly) {
    TempDir dir;
    std::string error;
    auto vault = SodiumCredentialVault::open(dir.file("credentials.key"), error);
    ASSERT_TRUE(vault) << error;

    // The lengths run from 0 through 1 and 19 to 10000 bytes, so both an empty value and one far
    // longer than a token must survive.
    for (const std::string& plain :
         std::vector<std::string>{"", "t", "Bearer-ish 1|abcdef", std::string(10000, 'x')}) {
        const auto sealed = vault->protect(plain);
        ASSERT_TRUE(sealed);
        // An empty string is found in any text, and a single letter could turn up in the sealed
        // text by chance, so only the longer values are searched for.
        if (plain.size() > 4) {
            EXPECT_EQ(sealed->find(plain), std::string::npos);
        }
        EXPECT_EQ(vault->unprotect(*sealed), plain);
    }
    // Two protections of one value differ (fresh nonce).
    EXPECT_NE(vault->protect("same"), vault->protect("same"));

    auto reopened = SodiumCredentialVault::open(dir.file("credentials.key"), error);
    EXPECT_EQ(reopened->unprotect(*vault->protect("kept")), "kept");

    auto other = SodiumCredentialVault::open(dir.file("other.key"), error);
    EXPECT_EQ(other->unprotect(*vault->protect("secret")), std::nullopt);
}

TEST(SodiumCredentialVault, KeyFileIsPrivateToTheUser) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(SodiumCredentialVault::open(dir.file("credentials.key"), error));
    struct stat info {};
    ASSERT_EQ(stat(dir.file("credentials.key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);
}

TEST(SodiumCredentialVault, DamagedValuesReadAsMissing) {
    TempDir dir;
    std::string error;
    auto vault = SodiumCredentialVault::open(dir.file("credentials.key"), error);
    std::string sealed = *vault->protect("token");
    // The replacement depends on what is there: an 'A' becomes 'B' and anything else becomes 'A',
    // so the value really changes.
    sealed[sealed.size() - 3] = sealed[sealed.size() - 3] == 'A' ? 'B' : 'A';
    for (const std::string& bad : {sealed, std::string("tv1:"), std::string("tv1:!!!not base64")})
        EXPECT_EQ(vault->unprotect(bad), std::nullopt) << bad;
    // Text without the "tv1:" mark is not taken for a sealed value and comes back as it was given.
    EXPECT_EQ(vault->unprotect("plain-token"), "plain-token");
}

TEST(SodiumCredentialVault, DamagedKeyFileIsSetAsideReportedAndNeverOverwritten) {
    TempDir dir;
    std::ofstream(dir.file("credentials.key")) << "short";
    std::string error;
    std::filesystem::path aside;
    auto vault = SodiumCredentialVault::open(dir.file("credentials.key"), error, &aside);
    ASSERT_TRUE(vault) << error;
    EXPECT_EQ(aside, dir.file("credentials.key.damaged"));
    EXPECT_EQ(vault->unprotect(*vault->protect("x")), "x");

    // The first open put a sound key in place of the short one, so this truncates that new key to
    // cause a second damage.
    std::ofstream(dir.file("credentials.key"), std::ios::trunc) << "damaged again";
    std::filesystem::path second;
    ASSERT_TRUE(SodiumCredentialVault::open(dir.file("credentials.key"), error, &second)) << error;
    EXPECT_EQ(second, dir.file("credentials.key.damaged-2"));
    std::ifstream first(dir.file("credentials.key.damaged"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}), "short");

    std::filesystem::path none;
    ASSERT_TRUE(SodiumCredentialVault::open(dir.file("credentials.key"), error, &none));
    EXPECT_TRUE(none.empty()) << "a sound key is not reported";
}

namespace {

// A child that aborts with core dumps allowed, made private first or not; whether the kernel
// wrote a core, and whether the child saw itself not dumpable.
struct Crash {
    bool dumped = false;
    bool markedPrivate = false;
};

Crash crashAChild(const std::filesystem::path& folder, bool keepPrivate) {
    const pid_t child = ::fork();
    if (child == 0) {
        // A core with a relative name lands in the working directory, so the child moves to the
        // temporary folder. It leaves by _Exit, which runs none of the exit handlers copied from
        // the parent.
        if (::chdir(folder.c_str()) != 0)
            std::_Exit(3);
        rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_CORE, &unlimited);
        if (keepPrivate && !keepMemoryPrivate())
            std::_Exit(4);
        if (keepPrivate && ::prctl(PR_GET_DUMPABLE) != 0)
            std::_Exit(5);
        std::signal(SIGABRT, SIG_DFL);
        std::abort();
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // WCOREDUMP means something only for a child ended by a signal, hence the order. The second
    // value proves privacy only when keepPrivate was set: such a child exits with 4 or 5 before
    // the abort if either check fails.
    return {WIFSIGNALED(status) && WCOREDUMP(status), WIFSIGNALED(status)};
}

} // namespace

// The terminal marks itself private before it reads a token or a key: its crash leaves no core
// where the same crash of an ordinary process does.
TEST(ProcessHardening, APrivateProcessLeavesNoCoreWhereAnotherWould) {
    TempDir dir;
    const Crash plain = crashAChild(dir.path(), false);
    const Crash hardened = crashAChild(dir.path(), true);
    EXPECT_TRUE(hardened.markedPrivate) << "the child reached its crash not dumpable";
    EXPECT_FALSE(hardened.dumped);
    if (!plain.dumped)
        GTEST_SKIP() << "this system writes no core for any crash: only the flag is checked";
}
