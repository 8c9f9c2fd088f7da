#pragma once
// A model for the mesh converter tests: a stand-in mesh kind whose single node holds an open cylinder of
// known radius in model space (upright, base at the origin), a converter on it, and helpers that place
// the region points in model space and compute.

#include "generators/common/AttachedMesh.h"
#include "generators/conversion/ConversionToolsNode.h"
#include "model/graph/Generator.h"
#include "model/graph/PlainNodeKind.h"
#include "support/CylinderSkin.h"
#include "support/KindModelFixture.h"
#include "tests/generators/branch/BranchTestSupport.h"

namespace ConversionTest
{
// A mesh node whose level-0 skin is a fixed cylinder.
class CCylinderMeshNode : public TPlainNodeKind<CCylinderMeshNode>
{
  public:
    bool IsBranchMeshKind() override { return true; }
    bool HasSpineGeometry() override { return m_bConvertible; }
    void GetSpineAndSkin(std::vector<SSpinePoint>*& rpSpine, CSkin*& rpSkin) override
    {
        rpSpine = nullptr;
        rpSkin = s_bNoLodSkin ? nullptr : &m_cSkin;
    }
    CSkin* GetSkin(int32_t nLod, int32_t nSkin) override
    {
        return nLod == 0 && nSkin == 0 ? &m_cSkin : nullptr;
    }
    bool AcceptsChildGenerators() override { return true; }
    float GetLength() override { return s_cCylinder.m_fLength; }
    // The mesh's material (the converter draws and bakes the region in it).
    int32_t QueryIntValue(int32_t) override { return s_nMaterial; }
    void ComputeNode() override
    {
        m_bValidPosition = ComputeStartFrame(nullptr);
        CylinderTest::MakeCylinderSkin(s_cCylinder, m_cSkin);
        for (uint32_t i = 0; i < m_cSkin.m_uiNumVertices; ++i)
        {
            EyeVec3& p = m_cSkin.m_pVertices[i].m_vPosition;
            const float k = 1.0f + s_fTaper * p.z / s_cCylinder.m_fLength;
            p.x *= k;
            p.y *= k * s_fSecondAxis;
        }
        ReleaseRayCast();
    }
    void ComputeGeometry() override { m_bHasSkin = true; }
    // Drawn, and so picked, in a window's view only while s_bDrawn is set (tests of clicks on the mesh);
    // the other tests look at the converter's overlays over a view without it.
    void UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                        bool bForce) override
    {
        if (!s_bDrawn || !AttachedReadyForUpload(*this, nNodeIndex, nBucket, nBucketCount, bForce))
            return;
        m_pGenerator->AddToGeometryBatch(0, static_cast<uint32_t>(nNodeIndex), -1, nRow, nBucket, 0, &m_cSkin,
                                         0, 0, 0);
        m_bGeometryUploaded = true;
    }

    static inline CylinderTest::SCylinder s_cCylinder = []
    {
        CylinderTest::SCylinder c;
        c.m_fRadius = 1.0f;
        c.m_fLength = 8.0f;
        c.m_nSegments = 32;
        c.m_nRows = 16;
        return c;
    }();
    // The tube's section: scaled by 1 + s_fTaper z / length up the tube (a cone), its Y extent also by
    // s_fSecondAxis (an ellipse); 0 and 1 keep the round cylinder. A test that changes them sets them back.
    static inline float s_fTaper = 0.0f;
    static inline float s_fSecondAxis = 1.0f;
    static inline bool m_bConvertible = true;
    static inline bool s_bDrawn = false;
    // A convertible mesh that answers rays but hands out no level-0 skin to capture.
    static inline bool s_bNoLodSkin = false;
    static inline int32_t s_nMaterial = 0;
    CSkin m_cSkin;

  protected:
    const SNodeKindIdentity& GetIdentity() const override
    {
        static const SNodeKindIdentity c_sIdentity = {
            "TestCylinderMesh",
            {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F},
            {0x11, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F}};
        return c_sIdentity;
    }
};

struct SConverterModel : TKindModel<CConversionToolsNode>
{
    explicit SConverterModel(int nMeshNodes = 1)
    {
        pMeshes = AddGeneratorOf<CCylinderMeshNode>(model.FindTreeGenerator(), "Mesh");
        SetCurve(pMeshes, "Generation:Frequency", static_cast<float>(nMeshNodes));
        pConverters = AddGeneratorOf<CConversionToolsNode>(pMeshes, "Converter");
    }
    CConversionToolsNode* Converter() const
    {
        const std::vector<CNode*>& v = pConverters->GetNodes();
        return v.empty() ? nullptr : static_cast<CConversionToolsNode*>(v.front());
    }
    // Computes once to place the converter, then puts B and T (and the custom point) at model-space
    // positions and computes again.
    bool ComputeWithPoints(const EyeVec3& vBottom, const EyeVec3& vTop,
                           const EyeVec3& vCustom = EyeVec3(0.0f, 0.0f, 1.0f))
    {
        if (!Compute() || Converter() == nullptr)
            return false;
        Converter()->SetRegionPointWorld(CConversionToolsNode::ePointBottom, vBottom);
        Converter()->SetRegionPointWorld(CConversionToolsNode::ePointTop, vTop);
        Converter()->SetRegionPointWorld(CConversionToolsNode::ePointCustom, vCustom);
        return Compute();
    }
    bool HasMessage(int32_t nMessage) const
    {
        return BranchTest::HasMessage(pConverters, Converter(), nMessage);
    }

    CGenerator* pMeshes = nullptr;
    CGenerator* pConverters = nullptr;
};

// The unwrap of a vertex: U and V, and the height.
inline EyeVec2 UnwrapOf(const CSkin& rSkin, uint32_t i)
{
    return rSkin.m_pVertexExtras[i].m_vTexCoords2;
}
inline float HeightOf(const CSkin& rSkin, uint32_t i)
{
    return rSkin.m_pVertexExtras[i].m_afGeneratorData0[0];
}
} // namespace ConversionTest
