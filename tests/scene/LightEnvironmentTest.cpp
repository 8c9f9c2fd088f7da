// The light's environment: the prefiltered HDRI texture and its binding (texture unit 8 and the
// constant-block floats 135-138), the blur and the prefilter's reads, the clipboard of light settings
// and the rotation reset as an undo step.

#include "tests/model/file/TreeDocumentTestSupport.h"

#include "eye/ConstantBuffer.h"
#include "eye/ProgramConstants.h"
#include "eye/ViewState.h"
#include "model/graph/PropertySnapshot.h"
#include "platform/GLContext.h"
#include "platform/OpenGL.h"
#include "scene/EnvironmentMap.h"
#include "scene/EyeLight.h"
#include "support/HeadlessApp.h"
#include "support/TestEnvironment.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
// A picture of W x H float texels, bright sky above dim ground, saved as an HDR file.
bool WriteSkyPicture(const std::string& strPath, int W, int H)
{
    FIBITMAP* p = FreeImage_AllocateT(FIT_RGBF, W, H);
    for (int y = 0; y < H; ++y)
    {
        FIRGBF* pRow = reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(p, y));
        const float f = y >= H / 2 ? 4.0f : 0.25f;
        for (int x = 0; x < W; ++x)
            pRow[x] = FIRGBF{f, f, f};
    }
    const bool bSaved = FreeImage_Save(FIF_HDR, p, strPath.c_str(), 0) != FALSE;
    FreeImage_Unload(p);
    return bSaved;
}

class LightEnvironmentTest : public CTreeDocumentTestBase
{
  protected:
    void SetUp() override
    {
        CTreeDocumentTestBase::SetUp();
        ASSERT_NE(CTestEnvironment::GetGLContext(), nullptr);
        ASSERT_TRUE(CTestEnvironment::GetGLContext()->MakeCurrent());
        ASSERT_NE(Model().m_pLight, nullptr);
    }
    void TearDown() override
    {
        Light().ReleaseResources();
        g_vecPropertyClipboard.clear();
        g_strClipboardSource.clear();
        CTreeDocumentTestBase::TearDown();
    }
    EyeLight& Light() { return *Model().m_pLight; }
    EyeProperty& Get(const char* szName)
    {
        EyeProperty* p = Light().FindProperty(szName);
        EXPECT_NE(p, nullptr) << szName;
        return *p;
    }
};

TEST_F(LightEnvironmentTest, AnHdriBuildsTheStackedTextureAndBindsItWithTheScales)
{
    const std::string strFile = Path("sky.hdr");
    ASSERT_TRUE(WriteSkyPicture(strFile, 40, 20));
    Get("Environment:Ambient:HDRI").SetString(strFile);
    // Reading runs the compute: the texture is built and the ambient switches to the image.
    EXPECT_EQ(Get("Environment:Ambient:Type").GetInt(), 1);
    ASSERT_NE(Light().m_uiEnvironmentTexture, 0u);

    glBindTexture(GL_TEXTURE_2D, Light().m_uiEnvironmentTexture);
    GLint nWidth = 0, nHeight = 0, nFormat = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &nWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &nHeight);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &nFormat);
    EXPECT_EQ(nWidth, 128);
    EXPECT_EQ(nHeight, 1024);
    EXPECT_EQ(nFormat, GL_RGB16F);
    // Row 0 is the bottom of the picture: the sharp block is dim at its bottom and bright at its top,
    // the roughest block lies between.
    std::vector<float> vTexels(size_t(128) * 1024 * 3);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_FLOAT, vTexels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    auto Texel = [&](int nRow, int nColumn) { return vTexels[(size_t(nRow) * 128 + size_t(nColumn)) * 3]; };
    EXPECT_NEAR(Texel(2, 64), 0.25f, 0.01f);
    EXPECT_NEAR(Texel(125, 64), 4.0f, 0.05f);
    for (float f : vTexels)
        ASSERT_TRUE(std::isfinite(f));
    EXPECT_GT(Texel(7 * 128 + 2, 64), 0.3f);
    EXPECT_LT(Texel(7 * 128 + 125, 64), 3.9f);

    g_cConstantBuffer.m_afValues[135] = -1.0f;
    Get("Environment:Ambient:Specular scale").SetReal(0.75);
    Get("Environment:Ambient:Subsurface scale").SetReal(0.125);
    Light().BindEnvironment();
    const float* c = g_cConstantBuffer.m_afValues;
    EXPECT_EQ(c[135], 1.0f);
    // The hand-entered image set the tint to 0.
    EXPECT_EQ(c[136], 0.0f);
    EXPECT_EQ(c[137], 0.75f);
    EXPECT_EQ(c[138], 0.125f);
    GLint nBound = 0;
    glActiveTexture(GL_TEXTURE0 + 8);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &nBound);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(GLuint(nBound), Light().m_uiEnvironmentTexture);

    // The three-colour ambient binds the default environment with the flag off.
    Get("Environment:Ambient:Type").SetInt(0);
    Get("Environment:Ambient:Directional tint").SetReal(0.5);
    Light().BindEnvironment();
    EXPECT_EQ(c[135], 0.0f);
    EXPECT_EQ(c[136], 0.5f);

    // No file: no texture.
    Get("Environment:Ambient:HDRI").SetString("");
    Get("Environment:Ambient:Type").GetInt();
    EXPECT_EQ(Light().m_uiEnvironmentTexture, 0u);
    Get("Environment:Ambient:HDRI").SetString(Path("missing.hdr"));
    Get("Environment:Ambient:Type").GetInt();
    EXPECT_EQ(Light().m_uiEnvironmentTexture, 0u);
}

TEST(LightEnvironmentMap, GaussianBlurReachesItsRadiusAndNoFurther)
{
    struct SCase
    {
        float fWidth;
        int nRadius; // -1: nothing changes
    };
    for (const SCase& c : {SCase{0.0f, -1}, SCase{1.25f, 2}, SCase{2.0f, 4}})
    {
        const int W = 21;
        std::vector<float> v(size_t(W * W * 3), 0.0f);
        v[size_t((10 * W + 10) * 3)] = 1.0f;
        GaussianBlur(c.fWidth, v.data(), W, W, W * 12, false, false);
        for (int x = 0; x < W; ++x)
        {
            const float f = v[size_t((10 * W + x) * 3)];
            const int d = std::abs(x - 10);
            if (c.nRadius < 0)
                EXPECT_EQ(f, x == 10 ? 1.0f : 0.0f) << x;
            else if (d <= c.nRadius)
                EXPECT_GT(f, 0.0f) << c.fWidth << " " << x;
            else
                EXPECT_EQ(f, 0.0f) << c.fWidth << " " << x;
        }
    }
}

// The prefilter's reads stay inside the stack: the top latitude at the roughest level does not reach
// row 1152 of a 1024-row stack, and longitude +pi is the first column, as -pi is.
TEST(LightEnvironmentMap, PrefilterReadsStayInsideTheStack)
{
    EXPECT_EQ(EnvironmentColumn(float(M_PI)), 0);
    EXPECT_EQ(EnvironmentColumn(-float(M_PI)), 0);
    EXPECT_EQ(EnvironmentColumn(0.0f), 64);
    int nRow0 = 0, nRow1 = 0;
    float fBlend = 0.0f;
    for (float fLevel : {0.0f, 3.5f, 6.99f, 7.0f, 9.0f, std::nanf("")})
        for (float fLatitude : {-float(M_PI) * 0.5f, 0.0f, float(M_PI) * 0.5f})
        {
            EnvironmentRows(fLatitude, fLevel, nRow0, nRow1, fBlend);
            EXPECT_GE(nRow0, 0);
            EXPECT_LT(nRow0, 1024) << fLevel << " " << fLatitude;
            EXPECT_LT(nRow1, 1024) << fLevel << " " << fLatitude;
            EXPECT_GE(fBlend, 0.0f);
            EXPECT_LE(fBlend, 1.0f);
        }
    EnvironmentRows(float(M_PI) * 0.5f, 7.0f, nRow0, nRow1, fBlend);
    EXPECT_EQ(nRow0, 1023);

    // A uniform picture stays uniform through every block.
    std::vector<float> vPicture(size_t(16 * 8 * 3), 2.0f);
    const std::vector<float> vImage = BuildEnvironmentImage(vPicture, 16, 8);
    ASSERT_EQ(vImage.size(), size_t(128) * 1024 * 3);
    for (float f : vImage)
        ASSERT_NEAR(f, 2.0f, 1e-3f);
}

TEST_F(LightEnvironmentTest, PasteTakesOnlyLightSettingsAsOneUndoStep)
{
    // Another object's snapshots on the clipboard are not pasted, even where names match.
    EyeLight cOther;
    cOther.FindProperty("Environment:Directional:Intensity")->SetReal(7.0);
    cOther.CopyProperties();
    g_strClipboardSource = g_strFanObjectType;
    Light().PasteProperties();
    m_pDocument->FlushPendingUndo();
    EXPECT_FLOAT_EQ(Light().GetIntensity(), 2.0f);
    EXPECT_TRUE(m_pDocument->m_vUndo.empty());
    Light().IsPropertyVisible(&Get("Commands:Paste"));
    EXPECT_FALSE(bool(Get("Commands:Paste").m_bEditable));

    cOther.CopyProperties();
    EXPECT_EQ(g_strClipboardSource, "Light object");
    Light().IsPropertyVisible(&Get("Commands:Paste"));
    EXPECT_TRUE(bool(Get("Commands:Paste").m_bEditable));
    Light().OnPropertyChanged(&Get("Commands:Paste"));
    m_pDocument->FlushPendingUndo();
    EXPECT_FLOAT_EQ(Light().GetIntensity(), 7.0f);
    ASSERT_EQ(m_pDocument->m_vUndo.size(), 1u);
    EXPECT_EQ(m_pDocument->m_vUndo.back().m_strName, "light object paste");
}

// A paste writes the copied light's command buttons too, and a button only toggles its value when
// pressed: a copy whose buttons were pressed once more than the target's runs none of their commands
// (no copy replacing the clipboard, no second paste, no occlusion bake, no rotation reset), and the
// target takes the copied values and one undo step.
TEST_F(LightEnvironmentTest, PastedCommandButtonsDoNotRun)
{
    struct SCase
    {
        const char* m_szCase;
        std::vector<const char*> m_vPressed;
    };
    const SCase asCases[] = {
        {"copy and paste", {"Commands:Copy", "Commands:Paste"}},
        {"occlusion render", {"Ambient Occlusion:Computation:Render"}},
        {"rotation reset", {"Transform:Rotation:Reset rotation"}},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szCase);
        Model().m_bAmbientOcclusionRequested = false;
        EyeLight cOther;
        cOther.SetRotation(EyeVec3(0.0f, 0.0f, 1.0f), 10.0f);
        cOther.FindProperty("Environment:Directional:Intensity")->SetReal(7.0);
        cOther.CopyProperties();
        for (const char* szPressed : sCase.m_vPressed)
        {
            auto it =
                std::find_if(g_vecPropertyClipboard.begin(), g_vecPropertyClipboard.end(),
                             [&](const SPropertyValue& rValue) { return rValue.m_strName == szPressed; });
            ASSERT_NE(it, g_vecPropertyClipboard.end()) << szPressed;
            it->m_Value.SetBool(!Get(szPressed).GetBool());
        }
        const std::vector<SPropertyValue> vCopied = g_vecPropertyClipboard;
        const size_t nUndo = m_pDocument->m_vUndo.size();

        Light().OnPropertyChanged(&Get("Commands:Paste"));
        m_pDocument->FlushPendingUndo();
        EXPECT_FLOAT_EQ(Light().GetIntensity(), 7.0f);
        EXPECT_FLOAT_EQ(Get("Transform:Rotation:Angle").GetReal(), 10.0f);
        EXPECT_FLOAT_EQ(Get("Transform:Rotation:Axis Z").GetReal(), 1.0f);
        EXPECT_FALSE(Model().m_bAmbientOcclusionRequested);
        ASSERT_EQ(m_pDocument->m_vUndo.size(), nUndo + 1);
        EXPECT_EQ(m_pDocument->m_vUndo.back().m_strName, "light object paste");
        ASSERT_EQ(g_vecPropertyClipboard.size(), vCopied.size());
        for (size_t i = 0; i < vCopied.size(); ++i)
        {
            EXPECT_EQ(g_vecPropertyClipboard[i].m_strName, vCopied[i].m_strName);
            EXPECT_TRUE(g_vecPropertyClipboard[i].m_Value == vCopied[i].m_Value) << vCopied[i].m_strName;
        }
        // The buttons take the copied values like any other setting.
        for (const SPropertyValue& rValue : vCopied)
        {
            if (Light().IsDrivingProperty(Light().FindProperty(rValue.m_strName)))
            {
                EXPECT_EQ(Get(rValue.m_strName.c_str()).GetBool(), rValue.m_Value.GetBool())
                    << rValue.m_strName;
            }
        }
    }
}

TEST_F(LightEnvironmentTest, ResettingTheRotationRestoresTheRestDirectionAsAnUndoStep)
{
    Light().SetRotation(EyeVec3(0.0f, 0.0f, 1.0f), 10.0f);
    Light().OnPropertyChanged(&Get("Transform:Rotation:Reset rotation"));
    m_pDocument->FlushPendingUndo();
    EXPECT_FLOAT_EQ(Get("Transform:Rotation:Angle").GetReal(), 45.0f);
    EXPECT_FLOAT_EQ(Get("Transform:Rotation:Axis X").GetReal(), 1.0f);
    ASSERT_EQ(m_pDocument->m_vUndo.size(), 1u);
    EXPECT_EQ(m_pDocument->m_vUndo.back().m_strName, "reset rotation");
    m_pDocument->Undo();
    EXPECT_FLOAT_EQ(Get("Transform:Rotation:Angle").GetReal(), 10.0f);
}

// The light sets up its fixed-function light only in the first pass of views that draw scene widgets,
// and goes on setting it up when its widget's files are missing; the shipped files all load.
TEST_F(LightEnvironmentTest, TheFixedFunctionLightComesOnlyInViewsWithSceneWidgets)
{
    struct SCase
    {
        const char* m_szName;
        int32_t m_nPass;
        bool m_bLeaveOutSceneObjects;
        bool m_bPicking;
        int32_t m_n3dIcons;
        int m_nLights;
        bool m_bShippedFiles = false;
    };
    const SCase c_asCases[] = {
        {"first pass", 0, false, false, 0, 1},
        {"translucent pass", 1, false, false, 0, 0},
        {"view without scene widgets", 0, true, false, 0, 0},
        {"picking", 0, false, true, 0, 0},
        {"widget whose files are missing", 0, false, false, 2, 1},
        {"widget of the shipped files", 0, false, false, 2, 1, true},
    };
    for (const SCase& c : c_asCases)
    {
        SCOPED_TRACE(c.m_szName);
        // The source tree's own data (its scripts folder sits beside app_data), or a folder without
        // any widget files; each light loads its widget once.
        m_pApp->m_strApplicationFolder = c.m_bShippedFiles
                                             ? std::string(GROVIX_TEST_DATA_DIR) + "/../../scripts"
                                             : m_cFolder.path().toStdString();
        std::unique_ptr<EyeLight> pFresh;
        EyeLight& rLight = c.m_bShippedFiles ? *(pFresh = std::make_unique<EyeLight>()) : Light();
        for (int i = 0; i < 8; ++i)
            glDisable(GLenum(GL_LIGHT0 + i));
        SViewState s;
        s.m_nObjectPass = c.m_nPass;
        s.m_bLeaveOutSceneObjects = c.m_bLeaveOutSceneObjects;
        s.m_n3dIconsMode = c.m_n3dIcons;
        s.m_anViewport[2] = 200;
        s.m_anViewport[3] = 100;
        CCapturedOutput cOutput(false);
        rLight.Draw(&s, c.m_bPicking);
        int nLights = 0;
        for (int i = 0; i < 8; ++i)
            nLights += glIsEnabled(GLenum(GL_LIGHT0 + i)) ? 1 : 0;
        EXPECT_EQ(nLights, c.m_nLights);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        if (c.m_bShippedFiles)
        {
            // (The label's font is the display system's; this test has none.)
            EXPECT_EQ(cOutput.Text().find("Scene Objects"), std::string::npos) << cOutput.Text();
            EXPECT_TRUE(rLight.HasWidgetTexture());
            for (int i = 0; i < 4; ++i)
                EXPECT_NE(rLight.GetWidgetList(i), 0u) << i;
            rLight.ReleaseResources();
        }
        else if (c.m_n3dIcons == 2)
        {
            for (const char* szFile :
                 {"Light.gxh", "LightDiffuse.gxh", "LightAmbient.gxh", "LightHighlight.gxh"})
                EXPECT_NE(cOutput.Text().find(std::string("Scene Objects/") + szFile), std::string::npos)
                    << cOutput.Text();
            EXPECT_FALSE(rLight.HasWidgetTexture());
        }
    }
}
} // namespace
