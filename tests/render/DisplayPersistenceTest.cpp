// The display system's record: a round trip keeps kinds, grids, projection values, clip planes and
// the active view; missing parts are reported and skipped.

#include "support/ShaderTestSupport.h"

#include "eye/Eye3dCamera.h"
#include "eye/EyeGrid.h"
#include "eye/EyeMouseState.h"
#include "eye/EyeXMLInterface.h"
#include "render/3dDisplaySystem.h"
#include "render/Projection.h"

namespace
{
// The record of a display system as document text.
std::string SavedDisplayRecord(C3dDisplaySystem& rSystem)
{
    // Save adds its nodes to an open document, so the root "Window" is created first.
    EyeMasterXMLInterface cXml;
    cXml.NewDocument("Window", "");
    rSystem.Save(&cXml);
    return cXml.SaveToString();
}

void LoadDisplayRecord(C3dDisplaySystem& rSystem, const std::string& strText)
{
    EyeMasterXMLInterface cXml;
    // If the text cannot be parsed, the ASSERT leaves this helper before Load runs; the calling
    // test continues with an unchanged system.
    ASSERT_TRUE(cXml.LoadFromString(strText));
    rSystem.Load(&cXml);
}

// Reads the translation part of the camera's matrix, elements 12 to 14 of 16.
EyeVec3 RecordCameraPosition(C3dDisplaySystem& rSystem, int nView)
{
    EyeMatrix4 m;
    m.SetIdentity();
    rSystem.GetProjection(nView)->GetCamera()->GetMatrix(m);
    return EyeVec3(m.Data()[12], m.Data()[13], m.Data()[14]);
}
} // namespace

TEST(DisplayPersistenceTest, RoundTripKeepsViewsPlanesAndTheActiveView)
{
    // Declared before the display systems and therefore destroyed after them.
    CScopedShaderApp cApp;
    C3dDisplaySystem cFrom(nullptr);
    cFrom.m_nWidth = cFrom.m_nHeight = 200;
    // Both values differ from the initial 0.1 and 100 that the next test checks, so a clip plane
    // that was not stored cannot pass unnoticed.
    cFrom.m_fAutomaticNear = 0.25f;
    cFrom.m_fAutomaticFar = 321.0f;
    // A new system has the kinds 1, 2, 0, 3. These two calls turn them into 0, 2, 0, 2, the list
    // expected after loading.
    cFrom.SetViewProjection(0, 0);
    cFrom.SetViewProjection(3, 2);
    cFrom.GetGrid(1)->SetSpacing(7);
    EyeMouseState cMouse;
    // The wheel acts on the active view, so view 2 is made active for a moment to change its
    // camera. View 1 is then the one recorded as active.
    cFrom.m_nActiveView = 2;
    cFrom.OnMouseWheel(&cMouse, 240);
    cFrom.m_nActiveView = 1;
    const std::string strRecord = SavedDisplayRecord(cFrom);

    C3dDisplaySystem cTo(nullptr);
    // Capturing starts before the load; a complete record must not report anything.
    CCapturedOutput cOutput(false);
    LoadDisplayRecord(cTo, strRecord);
    EXPECT_EQ(cOutput.Text(), "");
    const int32_t anKinds[4] = {0, 2, 0, 2};
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(cTo.GetProjection(v)->GetKind(), anKinds[v]) << v;
    EXPECT_EQ(cTo.GetGrid(1)->GetSpacing(), 7);
    EXPECT_FLOAT_EQ(cTo.m_fAutomaticNear, 0.25f);
    EXPECT_FLOAT_EQ(cTo.m_fAutomaticFar, 321.0f);
    EXPECT_EQ(cTo.m_nActiveView, 1);
    EXPECT_EQ(cTo.m_nSingleView, 1);
    const EyeVec3 a = RecordCameraPosition(cFrom, 2), b = RecordCameraPosition(cTo, 2);
    // Compared with a tolerance, because the numbers pass through text.
    EXPECT_NEAR((a - b).Length(), 0.0f, 1e-4f);
    // Saves the loaded system once more: view 3 is the lower right one and must again be written
    // with kind 2.
    EXPECT_NE(SavedDisplayRecord(cTo).find("<PT_LOWER_RIGHT>2</PT_LOWER_RIGHT>"), std::string::npos);
}

TEST(DisplayPersistenceTest, MissingAndUnusualPartsOfTheRecord)
{
    CScopedShaderApp cApp;
    struct SCase
    {
        const char* szName;
        const char* szRecord;
        int32_t anKinds[4];
        int32_t nActive;
        std::vector<std::string> vReports;
    };
    // Parts that are absent leave the initial state, kinds 1, 2, 0, 3 and active view 2. A single
    // known part, such as Near_Clip, is enough for the other missing ones to be reported.
    // Current_Projection is taken over when it names one of the views 0 to 3; 9 leaves view 2
    // active.
    const SCase aCases[] = {
        // A model file written without views keeps the window's views and says nothing.
        {"no views in the document", "<Window><Other>1</Other></Window>", {1, 2, 0, 3}, 2, {}},
        {"only the clip planes",
         "<Window><Near_Clip>0.1</Near_Clip></Window>",
         {1, 2, 0, 3},
         2,
         {"Failed to locate node 'Projection_Types'", "Failed to locate node 'Grid_Upper_Left'",
          "Failed to locate node 'Grid_Lower_Right'", "Failed to locate node 'Projection_Lower_Right'"}},
        {"a camera view without a camera",
         "<Window><Projection_Types><PT_UPPER_RIGHT>4</PT_UPPER_RIGHT></Projection_Types>"
         "<Current_Projection>3</Current_Projection></Window>",
         {1, 2, 4, 3},
         3,
         {"Failed to locate node 'Grid_Upper_Right'"}},
        {"a view that does not exist",
         "<Window><Projection_Types><PT_UPPER_LEFT>3</PT_UPPER_LEFT></Projection_Types>"
         "<Current_Projection>9</Current_Projection></Window>",
         {3, 2, 0, 3},
         2,
         {"Failed to locate node 'Grid_Upper_Left'"}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        // A new system per case, so no kinds or active view carry over from the case before.
        C3dDisplaySystem cSystem(nullptr);
        cSystem.m_nWidth = cSystem.m_nHeight = 100;
        CCapturedOutput cOutput(false);
        LoadDisplayRecord(cSystem, std::string("<?xml version=\"1.0\"?>\n") + c.szRecord);
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(cSystem.GetProjection(v)->GetKind(), c.anKinds[v]) << v;
        EXPECT_EQ(cSystem.m_nActiveView, c.nActive);
        // Holds for all four cases: the one record with a near plane states the initial value.
        EXPECT_FLOAT_EQ(cSystem.m_fAutomaticNear, 0.1f);
        EXPECT_FLOAT_EQ(cSystem.m_fAutomaticFar, 100.0f);
        // The added line break ties the match to the end of a line. Reports beyond the listed ones
        // are allowed.
        for (const std::string& strReport : c.vReports)
            EXPECT_NE(cOutput.Text().find(strReport + "\n"), std::string::npos) << strReport;
        if (c.vReports.empty())
        {
            // Other output may appear; just the reports about missing nodes must be absent.
            EXPECT_EQ(cOutput.Text().find("Failed to locate"), std::string::npos) << cOutput.Text();
        }
    }
}
