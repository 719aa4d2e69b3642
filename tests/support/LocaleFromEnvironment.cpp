// The terminal's Qt application takes the C library's locale from the environment at start-up;
// the tests do the same, so that a run under LC_ALL=de_DE.UTF-8 sees what a German desktop sees.
// A locale that was asked for but is not installed fails the run: it never passes unseen.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace {

class LocaleFromEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        const char* wanted = std::getenv("LC_ALL");
        const char* taken = std::setlocale(LC_ALL, "");
        ASSERT_NE(taken, nullptr) << "the locale " << (wanted ? wanted : "of the environment")
                                  << " is not installed on this machine";
        if (wanted && *wanted) {
            ASSERT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), wanted);
        }
    }
};

[[maybe_unused]] const auto* const registered =
    ::testing::AddGlobalTestEnvironment(new LocaleFromEnvironment);

} // namespace
