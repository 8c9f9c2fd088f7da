#pragma once
#include <gtest/gtest.h>

class COffscreenGLContext;

// Process-wide test state: one QApplication and one OpenGL compatibility-profile context with
// GLEW initialised. Created when the tests start running (not while they are listed).
class CTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;

    static COffscreenGLContext* GetGLContext();
};

// Fixture for tests that call OpenGL: the shared context is current in every test.
class CGLTest : public ::testing::Test
{
protected:
    void SetUp() override;
};
