// The sphere candidates of the collision-object generation: the largest are kept, then the nearest
// pairs merge until the requested number is left.
#include "model/tree/TreeModel.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
using TSphere = std::array<float, 4>;

struct SReductionCase
{
    const char* szName;
    std::vector<TSphere> vInput;
    int32_t nTarget;
    float fPercentage;
    std::vector<TSphere> vExpected;
};

// Tiny spheres far apart that the pre-selection drops.
std::vector<TSphere> WithTinyOnes(std::vector<TSphere> v, int nTiny)
{
    for (int i = 0; i < nTiny; ++i)
        v.push_back({1000.0f + 50.0f * static_cast<float>(i), 0.0f, 0.0f, 0.01f});
    return v;
}

class CollisionSphereReductionTest : public ::testing::TestWithParam<SReductionCase>
{
};

TEST_P(CollisionSphereReductionTest, KeepsTheLargestAndMergesTheNearest)
{
    const SReductionCase& c = GetParam();
    std::vector<TSphere> v = c.vInput;
    CTreeModel::ReduceCollisionSpheres(v, c.nTarget, c.fPercentage);
    ASSERT_EQ(v.size(), c.vExpected.size());
    for (size_t i = 0; i < v.size(); ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(v[i][k], c.vExpected[i][k], 1e-5f) << "sphere " << i << " value " << k;
}

std::vector<TSphere> TenLeaves()
{
    std::vector<TSphere> v;
    for (int i = 0; i < 10; ++i)
        v.push_back({10.0f * static_cast<float>(i), 0.0f, 0.0f, 1.0f + 0.1f * static_cast<float>(i)});
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CollisionSphereReductionTest,
    ::testing::Values(
        // Round(10 x 0.5 / 2) = 3 = the target: the three largest stay, nothing merges.
        SReductionCase{"ten leaves",
                       TenLeaves(),
                       3,
                       0.5f,
                       {{90.0f, 0.0f, 0.0f, 1.9f}, {80.0f, 0.0f, 0.0f, 1.8f}, {70.0f, 0.0f, 0.0f, 1.7f}}},
        // Two kept spheres at one centre merge into one there with the mean radius.
        SReductionCase{"same centre",
                       WithTinyOnes({{0.0f, 0.0f, 0.0f, 4.0f}, {0.0f, 0.0f, 0.0f, 2.0f}}, 2),
                       1,
                       1.0f,
                       {{0.0f, 0.0f, 0.0f, 3.0f}}},
        // The merge cost is the squared distance minus the radii: the small close pair merges, not
        // the large pair that overlaps more by plain distance.
        SReductionCase{"squared distance",
                       WithTinyOnes({{0.0f, 0.0f, 0.0f, 4.0f},
                                     {3.0f, 0.0f, 0.0f, 4.0f},
                                     {100.0f, 0.0f, 0.0f, 0.5f},
                                     {100.5f, 0.0f, 0.0f, 0.5f}},
                                    4),
                       3,
                       1.0f,
                       {{0.0f, 0.0f, 0.0f, 4.0f}, {3.0f, 0.0f, 0.0f, 4.0f}, {100.25f, 0.0f, 0.0f, 0.75f}}},
        // A merged sphere leans towards the larger one and covers both.
        SReductionCase{
            "unequal pair",
            WithTinyOnes({{0.0f, 0.0f, 0.0f, 3.0f}, {0.5f, 0.0f, 0.0f, 2.9f}, {30.0f, 0.0f, 0.0f, 2.8f}}, 3),
            2,
            1.0f,
            {{0.2f, 0.0f, 0.0f, 3.2f}, {30.0f, 0.0f, 0.0f, 2.8f}}},
        // Fewer candidates than asked for: all stay as they are.
        SReductionCase{"few candidates", {{1.0f, 2.0f, 3.0f, 0.5f}}, 3, 0.5f, {{1.0f, 2.0f, 3.0f, 0.5f}}},
        SReductionCase{"no candidates", {}, 3, 0.5f, {}}),
    [](const ::testing::TestParamInfo<SReductionCase>& rInfo)
    {
        std::string strName = rInfo.param.szName;
        for (char& ch : strName)
            if (ch == ' ')
                ch = '_';
        return strName;
    });
} // namespace
