// The main of a test program whose cases need what only some runs have
// (root): it ends with status 77 when a case skipped and none failed, so
// that ctest tells a skip by the status alone. A program that prints a skip
// line and then fails must fail.
#include <gtest/gtest.h>

namespace {
constexpr int skipStatus = 77;
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (RUN_ALL_TESTS() != 0) {
        return 1;
    }
    return testing::UnitTest::GetInstance()->skipped_test_count() > 0 ? skipStatus : 0;
}
