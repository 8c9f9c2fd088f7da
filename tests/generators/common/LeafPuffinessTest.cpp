// Puffiness bends the normals of one piece outward from the piece's centre.

#include "generators/common/LeafPuffiness.h"
#include "model/geometry/Skin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// A flat square of side 2 around the origin in the xy plane, all normals +z, binormals +y, tangents +x;
// with bPoint every corner sits at the origin.
CSkin PuffSquare(bool bPoint)
{
    CSkin cSkin;
    cSkin.ResizeVertices(4);
    const EyeVec3 aCorners[4] = {
        {-1.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        SSkinVertex& v = cSkin.m_pVertices[i];
        v.m_vPosition = bPoint ? EyeVec3() : aCorners[i];
        v.m_vNormal = EyeVec3(0.0f, 0.0f, 1.0f);
        v.m_vBinormal = EyeVec3(0.0f, 1.0f, 0.0f);
        v.m_vTangent = EyeVec3(1.0f, 0.0f, 0.0f);
    }
    return cSkin;
}
} // namespace

TEST(LeafPuffiness, NormalsTurnOutwardByTheAmountAndDistance)
{
    const struct
    {
        const char* m_szCase;
        float m_fAmount;
        bool m_bPoint;
        // Expected angle of each normal from +z toward its outward direction, in degrees.
        float m_fDegrees;
    } aCases[] = {
        {"amount 0 changes nothing", 0.0f, false, 0.0f},
        {"all in one point changes nothing", 1.0f, true, 0.0f},
        // Half extent 1 from the centre is past a quarter of the extent 2: the whole 90 degrees.
        {"amount 1 turns all the way", 1.0f, false, 90.0f},
        // dist sqrt(2) / R 0.5 x 0.1 = 0.283 of 90 degrees.
        {"amount 0.1 turns a share", 0.1f, false, 90.0f * std::sqrt(2.0f) / 0.5f * 0.1f},
    };
    for (const auto& c : aCases)
    {
        CSkin cSkin = PuffSquare(c.m_bPoint);
        PuffNormalsFromCenter(c.m_fAmount, cSkin, 0, 4);
        for (uint32_t i = 0; i < 4; ++i)
        {
            const SSkinVertex& v = cSkin.m_pVertices[i];
            EXPECT_NEAR(v.m_vNormal.Length(), 1.0f, 1e-5f) << c.m_szCase;
            const float fDegrees = std::acos(std::clamp(v.m_vNormal.z, -1.0f, 1.0f)) * 57.29578f;
            EXPECT_NEAR(fDegrees, c.m_fDegrees, 1e-3f) << c.m_szCase << " vertex " << i;
            // The normal leans toward the vertex's own outward direction; the frame stays orthonormal.
            if (!c.m_bPoint && c.m_fDegrees > 0.0f)
            {
                const EyeVec3 vOut = v.m_vPosition.Normalized();
                EXPECT_GT(v.m_vNormal.Dot(vOut), 0.0f) << c.m_szCase;
            }
            EXPECT_NEAR(v.m_vNormal.Dot(v.m_vTangent), 0.0f, 1e-5f) << c.m_szCase;
            EXPECT_NEAR(v.m_vNormal.Dot(v.m_vBinormal), 0.0f, 1e-5f) << c.m_szCase;
            EXPECT_EQ(v.m_vPosition, c.m_bPoint ? EyeVec3() : PuffSquare(false).m_pVertices[i].m_vPosition);
        }
    }
    // A normal that already points straight outward stays.
    CSkin cSkin = PuffSquare(false);
    cSkin.m_pVertices[2].m_vNormal = EyeVec3(1.0f, 1.0f, 0.0f).Normalized();
    PuffNormalsFromCenter(1.0f, cSkin, 0, 4);
    EXPECT_NEAR(cSkin.m_pVertices[2].m_vNormal.Dot(EyeVec3(1.0f, 1.0f, 0.0f).Normalized()), 1.0f, 1e-6f);
    // Only the given range changes.
    CSkin cPart = PuffSquare(false);
    PuffNormalsFromCenter(1.0f, cPart, 0, 2);
    EXPECT_EQ(cPart.m_pVertices[2].m_vNormal, EyeVec3(0.0f, 0.0f, 1.0f));
}
