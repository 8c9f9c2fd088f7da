// The views drawn in a view's top-right corner (the light's direction widget and the fan gizmo): the
// corner view they share looks at the origin with the view camera's orientation from 3.1 away, lit by
// light 7 at the eye, and each widget draws the same picture as its stored reference for a few view
// orientations (pictures kept under tests/data/images/corner_widgets).

#include "eye/ViewState.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"
#include "scene/CornerWidget.h"
#include "scene/EyeLight.h"
#include "scene/Fan.h"
#include "support/GLFramebufferTest.h"
#include "support/HeadlessApp.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr int kCornerView = 160;

// A view camera: right, up and viewing direction (orthonormal, right x up = -direction).
struct SOrientation
{
    const char* m_szName;
    float m_afRight[3];
    float m_afUp[3];
    float m_afDirection[3];
};

// A front view, a view from above and an oblique view turned about two axes.
const SOrientation c_aOrientations[] = {
    {"front", {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}},
    {"above", {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}},
    {"oblique", {0.70710678f, 0.70710678f, 0.0f}, {-0.40824829f, 0.40824829f, 0.81649658f},
     {-0.57735027f, 0.57735027f, -0.57735027f}},
};

class CornerWidgetTest : public TGLFramebufferTest<kCornerView, true>
{
  protected:
    void SetUp() override
    {
        TGLFramebufferTest::SetUp();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        m_sView.m_anViewport[2] = kCornerView;
        m_sView.m_anViewport[3] = kCornerView;
        m_sView.m_fNearPlane = 0.1f;
        m_sView.m_fFarPlane = 100.0f;
    }

    void Orient(const SOrientation& r)
    {
        for (int i = 0; i < 3; ++i)
        {
            m_sView.m_afRight[i] = r.m_afRight[i];
            m_sView.m_afUp[i] = r.m_afUp[i];
            m_sView.m_afDirection[i] = r.m_afDirection[i];
        }
    }

    // The frame, cleared to black, after fnDraw, as an image with its top row first.
    template <typename TDraw>
    QImage Draw(TDraw fnDraw)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        fnDraw();
        QImage cImage(kCornerView, kCornerView, QImage::Format_RGBA8888);
        for (int y = 0; y < kCornerView; ++y)
            glReadPixels(0, kCornerView - 1 - y, kCornerView, 1, GL_RGBA, GL_UNSIGNED_BYTE, cImage.scanLine(y));
        return cImage;
    }

    // Compares with the stored reference of that name: every channel of every pixel within 2 levels.
    // With GROVIX_SCREENSHOT_DIR set the picture is also written there, to look at.
    static void ExpectReference(const QImage& cImage, const std::string& strName)
    {
        if (const char* szFolder = std::getenv("GROVIX_SCREENSHOT_DIR"))
            cImage.save(QString(szFolder) + "/" + QString::fromStdString(strName) + ".png");
        const QString strFile =
            QString(GROVIX_TEST_DATA_DIR) + "/images/corner_widgets/" + QString::fromStdString(strName) + ".png";
        const QImage cReference = QImage(strFile).convertToFormat(QImage::Format_RGBA8888);
        ASSERT_FALSE(cReference.isNull()) << strFile.toStdString();
        ASSERT_EQ(cReference.size(), cImage.size()) << strName;
        int nDifferent = 0, nLit = 0;
        for (int y = 0; y < kCornerView; ++y)
        {
            const unsigned char* a = cImage.constScanLine(y);
            const unsigned char* b = cReference.constScanLine(y);
            for (int x = 0; x < 4 * kCornerView; ++x)
            {
                if (std::abs(int(a[x]) - int(b[x])) > 2)
                    ++nDifferent;
                if (x % 4 != 3 && b[x] != 0)
                    ++nLit;
            }
        }
        EXPECT_GT(nLit, 300) << strName << ": the reference shows the widget";
        EXPECT_EQ(nDifferent, 0) << strName;
    }

    // The model's fan and light with their data files and textures loaded.
    static void LoadWidgets(CTreeModel& rModel)
    {
        ASSERT_NE(rModel.m_pFan, nullptr);
        ASSERT_NE(rModel.m_pLight, nullptr);
        {
            CCapturedOutput cQuiet(false);
            rModel.m_pFan->InitResources();
            rModel.m_pLight->InitResources();
        }
        ASSERT_TRUE(rModel.m_pFan->GetFanTexture().IsLoaded());
        ASSERT_TRUE(rModel.m_pLight->HasWidgetTexture());
    }

    SViewState m_sView;
};
} // namespace

// The corner view: its viewport is the square, its model view is the view camera's orientation 3.1 in
// front of the eye, and light 7 sits at the eye whatever the orientation.
TEST_F(CornerWidgetTest, TheCornerViewLooksWithTheViewCameraAndLightsFromTheEye)
{
    for (const SOrientation& r : c_aOrientations)
    {
        SCOPED_TRACE(r.m_szName);
        Orient(r);
        BeginCornerWidgetView(&m_sView, 100, 40, 50);
        GLint anViewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, anViewport);
        EXPECT_EQ(anViewport[0], 100);
        EXPECT_EQ(anViewport[1], 40);
        EXPECT_EQ(anViewport[2], 50);
        EXPECT_EQ(anViewport[3], 50);
        float afModelview[16] = {};
        glGetFloatv(GL_MODELVIEW_MATRIX, afModelview);
        // Columns: eye x is the right vector, eye y the up vector, eye z the reversed direction.
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(afModelview[4 * i + 0], r.m_afRight[i], 1e-6f) << i;
            EXPECT_NEAR(afModelview[4 * i + 1], r.m_afUp[i], 1e-6f) << i;
            EXPECT_NEAR(afModelview[4 * i + 2], -r.m_afDirection[i], 1e-6f) << i;
            EXPECT_EQ(afModelview[4 * i + 3], 0.0f) << i;
        }
        EXPECT_NEAR(afModelview[12], 0.0f, 1e-6f);
        EXPECT_NEAR(afModelview[13], 0.0f, 1e-6f);
        EXPECT_NEAR(afModelview[14], -3.1f, 1e-6f);
        EXPECT_EQ(afModelview[15], 1.0f);
        // The origin is seen straight ahead.
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        EXPECT_TRUE(glIsEnabled(GL_LIGHT7));
        for (int i = 0; i < 7; ++i)
            EXPECT_FALSE(glIsEnabled(GLenum(GL_LIGHT0 + i))) << i;
        float afLight[4] = {};
        glGetLightfv(GL_LIGHT7, GL_POSITION, afLight);
        EXPECT_EQ(afLight[0], 0.0f);
        EXPECT_EQ(afLight[1], 0.0f);
        EXPECT_EQ(afLight[2], 0.0f);
        EXPECT_EQ(afLight[3], 1.0f);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopAttrib();
        float afAfter[16] = {};
        glGetFloatv(GL_MODELVIEW_MATRIX, afAfter);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(afAfter[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    }
}

// Both widgets draw their stored pictures from every orientation, and the pictures differ between
// orientations (the widgets turn with the view).
TEST_F(CornerWidgetTest, BothWidgetsDrawTheirReferencePicturesFromEveryOrientation)
{
    CTreeModel cModel;
    ASSERT_NO_FATAL_FAILURE(LoadWidgets(cModel));
    CFan* pFan = cModel.m_pFan;
    EyeLight* pLight = cModel.m_pLight;
    std::vector<QImage> vFan, vLight;
    for (const SOrientation& r : c_aOrientations)
    {
        SCOPED_TRACE(r.m_szName);
        Orient(r);
        vFan.push_back(Draw([&] { pFan->DrawFanGizmo(&m_sView); }));
        ExpectReference(vFan.back(), std::string("fan_") + r.m_szName);
        {
            // The intensity label needs the program's text font, which this test does not load.
            CCapturedOutput cQuiet(false);
            vLight.push_back(Draw([&] { pLight->DrawDirectionWidget(&m_sView); }));
        }
        ExpectReference(vLight.back(), std::string("light_") + r.m_szName);
    }
    for (size_t i = 1; i < vFan.size(); ++i)
    {
        EXPECT_NE(vFan[i], vFan[0]) << c_aOrientations[i].m_szName;
        EXPECT_NE(vLight[i], vLight[0]) << c_aOrientations[i].m_szName;
    }
}

// The widgets set every state their pictures depend on: drawn after a drawer that left blending on
// with another function or texturing off, each still draws its stored pictures.
TEST_F(CornerWidgetTest, BothWidgetsDrawTheirReferencePicturesWhateverTheDrawersBeforeLeft)
{
    CTreeModel cModel;
    ASSERT_NO_FATAL_FAILURE(LoadWidgets(cModel));
    CFan* pFan = cModel.m_pFan;
    EyeLight* pLight = cModel.m_pLight;
    struct SLeftState
    {
        const char* m_szName;
        void (*m_pfnLeave)();
    };
    const SLeftState c_asLeft[] = {
        {"blending that keeps the frame",
         []
         {
             glEnable(GL_BLEND);
             glBlendFunc(GL_ZERO, GL_ONE);
         }},
        {"blending that darkens",
         []
         {
             glEnable(GL_BLEND);
             glBlendFunc(GL_DST_COLOR, GL_ZERO);
         }},
        {"texturing off", [] { glDisable(GL_TEXTURE_2D); }},
    };
    for (const SLeftState& rLeft : c_asLeft)
    {
        SCOPED_TRACE(rLeft.m_szName);
        for (const SOrientation& r : c_aOrientations)
        {
            SCOPED_TRACE(r.m_szName);
            Orient(r);
            glPushAttrib(GL_ALL_ATTRIB_BITS);
            rLeft.m_pfnLeave();
            const QImage cFan = Draw([&] { pFan->DrawFanGizmo(&m_sView); });
            QImage cLight;
            {
                CCapturedOutput cQuiet(false);
                cLight = Draw([&] { pLight->DrawDirectionWidget(&m_sView); });
            }
            glPopAttrib();
            ExpectReference(cFan, std::string("fan_") + r.m_szName);
            ExpectReference(cLight, std::string("light_") + r.m_szName);
        }
    }
}
