// The edit tools' settings as the keys and the wheel change them: the bend size stays within [0, 1],
// the vertex falloff grows and shrinks by the wheel, and the node-handle and rotate-gizmo choices
// outlive the tools in the settings.

#include "eye/EyeSysApp.h"
#include "render/EditTools.h"

#include <QSettings>

#include <memory>

TEST(EditToolsSettingsTest, BendSizeStaysWithinZeroAndOne)
{
    struct SCase
    {
        float fStart, fStep, fExpected;
    };
    // Steps are hundredths of the branch, from the keys ("[" -1, "]" +1) and the wheel (delta x 0.02).
    const SCase aCases[] = {{0.25f, 1.0f, 0.26f},  {0.25f, -1.0f, 0.24f}, {0.995f, 1.0f, 1.0f},
                            {0.005f, -1.0f, 0.0f}, {0.25f, 2.4f, 0.274f}, {0.5f, 170.0f, 1.0f},
                            {0.5f, -70.0f, 0.0f}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.fStart << " + " << c.fStep);
        CEditTools cTools;
        cTools.SetBendSize(c.fStart);
        cTools.AdjustBendSize(c.fStep);
        EXPECT_NEAR(cTools.GetBendSize(), c.fExpected, 1e-5f);
    }
    CEditTools cTools;
    EXPECT_FLOAT_EQ(cTools.GetBendSize(), 0.25f) << "the default";
    cTools.SetBendSize(1.7f);
    EXPECT_FLOAT_EQ(cTools.GetBendSize(), 1.0f);
    cTools.SetBendSize(-0.2f);
    EXPECT_FLOAT_EQ(cTools.GetBendSize(), 0.0f);
}

TEST(EditToolsSettingsTest, WheelScalesTheVertexFalloff)
{
    struct SCase
    {
        float fDelta, fExpected;
    };
    const SCase aCases[] = {
        {120.0f, 1.12f}, {-120.0f, 0.88f}, {240.0f, 1.24f}, {-2000.0f, 0.0f}, {0.0f, 1.0f}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.fDelta);
        CEditTools cTools;
        EXPECT_FLOAT_EQ(cTools.GetVertexFalloffDistance(), 1.0f);
        cTools.ScaleVertexFalloff(c.fDelta, false);
        EXPECT_NEAR(cTools.GetVertexFalloffDistance(), c.fExpected, 1e-5f);
    }
}

TEST(EditToolsSettingsTest, ChoicesOutliveTheToolsInTheSettings)
{
    QSettings().remove("preferences/ad_gizmo");
    QSettings().remove("preferences/bend_gizmo");
    ASSERT_NE(g_pSysApp, nullptr);
    const bool bBatch = g_pSysApp->IsBatchMode();
    {
        // A command-line run writes nothing.
        g_pSysApp->SetBatchMode(true);
        CEditTools cTools;
        cTools.ToggleArtDirectorGizmo();
    }
    EXPECT_FALSE(QSettings().contains("preferences/ad_gizmo"));
    EXPECT_FALSE(QSettings().contains("preferences/bend_gizmo"));
    g_pSysApp->SetBatchMode(false);
    {
        CEditTools cTools;
        EXPECT_FALSE(cTools.IsArtDirectorGizmoHidden());
        EXPECT_TRUE(cTools.AreBendHandlesShown());
        EXPECT_FALSE(cTools.ToggleOption());
        EXPECT_FALSE(cTools.AreBendHandlesShown());
        EXPECT_TRUE(cTools.ToggleOption());
        cTools.ToggleArtDirectorGizmo();
        EXPECT_TRUE(cTools.IsArtDirectorGizmoHidden());
    }
    EXPECT_EQ(QSettings().value("preferences/ad_gizmo").toInt(), 1);
    EXPECT_TRUE(QSettings().contains("preferences/bend_gizmo"));
    {
        // Two windows: the one destroyed last decides.
        auto pFirst = std::make_unique<CEditTools>();
        auto pSecond = std::make_unique<CEditTools>();
        EXPECT_TRUE(pFirst->IsArtDirectorGizmoHidden()) << "read back";
        pFirst->ToggleArtDirectorGizmo();
        pFirst.reset();
        EXPECT_EQ(QSettings().value("preferences/ad_gizmo").toInt(), 0);
        pSecond.reset();
        EXPECT_EQ(QSettings().value("preferences/ad_gizmo").toInt(), 1);
    }
    QSettings().remove("preferences/ad_gizmo");
    QSettings().remove("preferences/bend_gizmo");
    g_pSysApp->SetBatchMode(bBatch);
}

// The bend brush's curvature stays within [0, 1]; without an edit node the bend tool has nothing to
// show or step.
TEST(EditToolsSettingsTest, BendCurvatureClampsAndNoNodeMeansNoGizmo)
{
    struct SCase
    {
        float fValue, fExpected;
    };
    const SCase aCases[] = {{0.4f, 0.4f}, {1.7f, 1.0f}, {-0.2f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    CEditTools cTools;
    EXPECT_FLOAT_EQ(cTools.GetBendCurvature(), 0.25f) << "the default";
    for (const SCase& c : aCases)
    {
        cTools.SetBendCurvature(c.fValue);
        EXPECT_FLOAT_EQ(cTools.GetBendCurvature(), c.fExpected) << c.fValue;
    }
    EXPECT_EQ(cTools.GetBendIndexText(), "- None -");
    cTools.EnterFreehandEdit();
    cTools.UpdateBendGizmo(nullptr, false);
    EXPECT_FALSE(cTools.HasCurrentBend());
    EXPECT_EQ(cTools.GetVisibleBendHandles(), 0u);
    const float fEnd = cTools.GetBendEnd();
    cTools.StepBendIndex(1);
    cTools.ClearNodeBends();
    EXPECT_FLOAT_EQ(cTools.GetBendEnd(), fEnd);
}

TEST(EditToolsSettingsTest, GizmoHandlesNameWhatTheyDo)
{
    const struct
    {
        uint32_t uiFlag;
        const char* szText;
    } aCases[] = {{CEditTools::eBendRing, "Drag to bend, Space+Drag to stretch"},
                  {CEditTools::eBendRotateX, "Bend around X (Q toggles coord space)"},
                  {CEditTools::eBendRotateY, "Bend around Y (Q toggles coord space)"},
                  {CEditTools::eBendRotateZ, "Bend around Z (Q toggles coord space)"},
                  {CEditTools::eBendSlide, "Slide brush"},
                  {CEditTools::eBendSize, "Drag = brush size, Space+Drag = curvature"},
                  {CEditTools::eBendTwist, "Drag to twist"},
                  {CEditTools::eMoveHandle, "Drag to move/rotate"},
                  {CEditTools::eBrushSize, "Drag to change size"},
                  {CEditTools::eBrushFalloff, "Drag to change falloff"},
                  {CEditTools::eBrushStrength, "Drag to change strength"}};
    for (const auto& c : aCases)
    {
        const char* szText = CEditTools::GetHandleHelpText(c.uiFlag);
        ASSERT_NE(szText, nullptr) << c.uiFlag;
        EXPECT_STREQ(szText, c.szText);
    }
    EXPECT_EQ(CEditTools::GetHandleHelpText(0), nullptr);
    EXPECT_EQ(CEditTools::GetHandleHelpText(3), nullptr) << "one handle at a time";
    // Nothing hovered: the hover text is the tools' status text, empty while nothing is dragged.
    CEditTools cTools;
    bool bHint = true;
    EXPECT_EQ(cTools.GetHoverText(bHint), "");
    EXPECT_FALSE(bHint);
}

// The brush panel's values stay within [0, 1]; a dab hands the node 0.025 x the strength, negative
// for a stroke of the right button.
TEST(EditToolsSettingsTest, BrushValuesClampAndTheRightButtonSubtracts)
{
    const struct
    {
        float fValue, fStored;
    } aCases[] = {{0.4f, 0.4f}, {1.7f, 1.0f}, {-0.2f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.fValue);
        CEditTools cTools;
        cTools.SetBrushSize(c.fValue);
        cTools.SetBrushFalloff(c.fValue);
        cTools.SetBrushStrength(c.fValue);
        EXPECT_FLOAT_EQ(cTools.GetBrushSize(), c.fStored);
        EXPECT_FLOAT_EQ(cTools.GetBrushFalloff(), c.fStored);
        EXPECT_FLOAT_EQ(cTools.GetBrushStrength(), c.fStored);
        EXPECT_FLOAT_EQ(cTools.GetDabStrength(), 0.025f * c.fStored);
        cTools.SetRightButtonHeld(true);
        EXPECT_FLOAT_EQ(cTools.GetDabStrength(), -0.025f * c.fStored);
        // The release ends the subtracting stroke.
        cTools.EndPaint();
        EXPECT_FLOAT_EQ(cTools.GetDabStrength(), 0.025f * c.fStored);
    }
    CEditTools cTools;
    EXPECT_FLOAT_EQ(cTools.GetBrushSize(), 0.275f);
    EXPECT_FLOAT_EQ(cTools.GetBrushFalloff(), 0.5f);
    EXPECT_FLOAT_EQ(cTools.GetBrushStrength(), 0.5f);
    // Without an edit node there is no brush, no stroke and no vertex selection.
    EXPECT_FALSE(cTools.PlaceBrush(10, 10, nullptr));
    cTools.BeginPaint();
    EXPECT_FALSE(cTools.IsPainting());
    EXPECT_EQ(cTools.GetVertexSelectionTitle(), "None");
    EXPECT_EQ(cTools.GetVertexReport(), "");
    EXPECT_EQ(cTools.GetVertexMeshName(0), "");
    EXPECT_EQ(cTools.GetSelectedVertexCount(), 0);
    cTools.SetVertexMesh(3);
    EXPECT_EQ(cTools.GetVertexMesh(), 0);
}

// A forced click-place list is used for every click; without one and without a clicked node there
// is nothing to choose.
TEST(EditToolsSettingsTest, AForcedClickListWinsForAnyClick)
{
    CEditTools cTools;
    EXPECT_EQ(cTools.GetClickList(nullptr), 0);
    cTools.SetForcedClickList(3);
    EXPECT_EQ(cTools.GetClickList(nullptr), 3);
}
