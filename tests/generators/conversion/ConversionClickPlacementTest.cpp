// A click with 'T' held places a region point only when the click falls on the converter's own mesh (or
// the converter): a click on another object leaves the point where it was.

#include "generators/conversion/TopoHelper.h"
#include "tests/generators/conversion/ConversionTestSupport.h"

#include <cmath>
#include <memory>

using ConversionTest::SConverterModel;

TEST(ConversionClickPlacement, OnlyAClickOnItsOwnMeshPlacesThePoint)
{
    SConverterModel tree;
    ASSERT_TRUE(tree.ComputeWithPoints(EyeVec3(0.0f, 0.0f, 2.0f), EyeVec3(0.0f, 0.0f, 6.0f)));
    CConversionToolsNode* p = tree.Converter();
    ASSERT_NE(p, nullptr);
    CNode* pMesh = tree.pMeshes->GetNodes().front();
    const float afColour[3] = {1.0f, 0.6f, 0.8f};
    const int32_t B = CConversionToolsNode::ePointBottom;
    const EyeVec3 vStart = p->m_avPointWorld[static_cast<size_t>(B)];
    struct SCase
    {
        const char* szClicked;
        EyeDisplayObject* pPicked;
        bool bPlaced;
    };
    const SCase aCases[] = {{"the mesh", pMesh, true},
                            {"the converter", p, true},
                            {"the tree", tree.model.FindTreeGenerator()->GetNodes().front(), false},
                            {"nothing", nullptr, false}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szClicked);
        auto pHelper = std::make_unique<CTopoHelper>(p, B, 1.0f, afColour);
        p->m_apHelpers[static_cast<size_t>(B)] = pHelper.get();
        pHelper->MoveQuietly(vStart);
        // As the view does: the helper goes to the surface point under the mouse, then hears of the click
        // with its ray (from the side at height 3 toward the axis).
        const float afRay[6] = {5.0f, 0.1f, 3.0f, 4.0f, 0.1f, 3.0f};
        pHelper->SetTranslation(EyeVec3(1.0f, 0.1f, 3.0f));
        pHelper->OnManipulate(EyeVec3(1.0f, 0.1f, 3.0f), 0, EyeVec3(-1.0f, 0.0f, 0.0f), c.pPicked, afRay);
        ASSERT_TRUE(tree.model.ComputeModel());
        const EyeVec3 vPoint = p->m_avPointWorld[static_cast<size_t>(B)];
        if (c.bPlaced)
        {
            EXPECT_NEAR(std::hypot(vPoint.x, vPoint.y), 0.0f, 0.02f);
            EXPECT_NEAR(vPoint.z, 3.0f, 0.05f);
        }
        else
            EXPECT_NEAR((vPoint - vStart).Length(), 0.0f, 1e-4f);
        EXPECT_NEAR((pHelper->GetTranslation() - vPoint).Length(), 0.0f, 1e-4f);
        // Back to the start for the next click.
        p->SetRegionPointWorld(B, vStart);
        ASSERT_TRUE(tree.model.ComputeModel());
    }
}
