/*
 * Pins the byte sizes of three vertex records and one packed direction key, bit for bit.
 */
#include "model/SkinVertex.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
std::uint32_t FloatBits(float f)
{
    std::uint32_t ui;
    // Copying the bytes keeps within the aliasing rules that a pointer cast would break.
    std::memcpy(&ui, &f, sizeof(ui));
    return ui;
}
} // namespace

TEST(SkinVertexLayout, VertexAndSideRecordSizes)
{
    EXPECT_EQ(sizeof(SSkinVertex), 164u);
    EXPECT_EQ(sizeof(SSkinVertexExtra), 104u);
    EXPECT_EQ(sizeof(SBranchWind), 48u);
}

TEST(SkinVertexLayout, PackedUpDirectionBits)
{
    EXPECT_EQ(FloatBits(QuantizeDirectionKey(EyeVec3(0.0f, 0.0f, 1.0f))), 0x424A0A23u);
}
