#include "support/TestEnvironment.h"
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new CTestEnvironment);
    const int nResult = RUN_ALL_TESTS();
    CTestEnvironment::ReleaseApplication();
    return nResult;
}
