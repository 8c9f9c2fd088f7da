#pragma once
// Component-wise comparison of two vectors within a tolerance, named in the failure message.

#include "eye/EyeMath.h"

#include <gtest/gtest.h>

#include <string>

inline void ExpectVecNear(const EyeVec3& a, const EyeVec3& b, float fTolerance = 1e-5f,
                          const std::string& strWhat = {})
{
    EXPECT_NEAR(a.x, b.x, fTolerance) << strWhat;
    EXPECT_NEAR(a.y, b.y, fTolerance) << strWhat;
    EXPECT_NEAR(a.z, b.z, fTolerance) << strWhat;
}
