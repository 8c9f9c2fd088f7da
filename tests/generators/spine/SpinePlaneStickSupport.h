#pragma once
// A test parent for welding: a stick whose children start at its base pointing up and whose surface is
// the horizontal plane z = s_fPlaneZ, answered through the full surface query with the frame of the
// plane. With s_bMarkedHits every hit also carries the texture coordinates (3, 5), the side pair (7, 9)
// and the ring U range (0, 10).

#include "model/geometry/SkinVertex.h"
#include "tests/support/GeneratorTestKinds.h"

class CPlaneSurfaceStick : public CTestStickNode
{
  public:
    CPlaneSurfaceStick()
    {
        m_bUseAttachFrame = true;
        m_matAttachFrameAnswer = EyeMatrix3();
    }
    std::string GetClassName() const override { return "PlaneSurfaceStick"; }
    std::string GetTypeName() const override { return "PlaneSurfaceStick"; }
    EyeGuid GetKindGuid() const override
    {
        EyeGuid guid;
        guid.m_uData1 = 0x7E5757A1;
        return guid;
    }
    CNode* CreateInstance(int32_t, CGenerator*) override { return new CPlaneSurfaceStick; }
    CNode** CreateInstanceArray(int32_t nCount) override
    {
        CNode** apNodes = new CNode*[static_cast<size_t>(nCount)];
        for (int32_t i = 0; i < nCount; ++i)
            apNodes[i] = new CPlaneSurfaceStick;
        return apNodes;
    }
    size_t GetInstanceSize() override { return sizeof(CPlaneSurfaceStick); }

    bool IntersectRay(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rVertex,
                      SSkinVertexExtra& rExtra, float, int32_t, float) override
    {
        ++s_nQueries;
        if (vDirection.z == 0.0f)
            return false;
        const float t = (s_fPlaneZ - vOrigin.z) / vDirection.z;
        if (!(t >= 0.0f))
            return false;
        rVertex = SSkinVertex();
        rExtra = SSkinVertexExtra();
        rVertex.m_vPosition = vOrigin + vDirection * t;
        rVertex.m_vNormal = EyeVec3(0.0f, 0.0f, 1.0f);
        rVertex.m_vBinormal = EyeVec3(0.0f, 1.0f, 0.0f);
        rVertex.m_vTangent = EyeVec3(1.0f, 0.0f, 0.0f);
        if (s_bMarkedHits)
        {
            rVertex.m_vTexCoords = EyeVec2(3.0f, 5.0f);
            rExtra.m_vTexCoords2 = EyeVec2(7.0f, 9.0f);
            rExtra.m_vSpineRange = EyeVec2(0.0f, 10.0f);
        }
        return true;
    }

    // The plane far below, no queries counted, unmarked hits.
    static void Reset(bool bMarkedHits)
    {
        s_fPlaneZ = -1.0e4f;
        s_nQueries = 0;
        s_bMarkedHits = bMarkedHits;
    }

    static inline float s_fPlaneZ = -1.0e4f;
    static inline int s_nQueries = 0;
    static inline bool s_bMarkedHits = false;
};
