#pragma once
#include <gtest/gtest.h>

// The real game, set up once per test program from the build's data
// directory: real screen (dummy driver), fonts, icons, score table, images and
// sprite sets; silent and without waits.
class RealGameEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};
