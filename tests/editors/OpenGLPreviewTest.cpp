// The asset preview and its button on the virtual display, driven by mouse, wheel and drag events:
// the fit of images, zoom and pan limits, the material orbit, the mesh menu and framing, dropped
// files, the 50 x 50 snapshot and a failed start of the GL entry points.
#include "editors/OpenGLPreview.h"

#include "model/geometry/GpuBatch.h"
#include "model/geometry/Skin.h"
#include "model/geometry/SkinVertex.h"
#include "support/HeadlessApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// A grey image of w x h whose first stored rows (the bottom of the picture) are white up to the
// given fraction, black above.
struct SImage
{
    // One float per pixel, row after row with no padding. The vector owns the memory; the tests
    // lend its data() to an asset's m_pfImage, so the image has to outlive that use.
    std::vector<float> vPixels;
    SImage(int w, int h, float fWhiteFraction)
    {
        // Sized before the loops because they write by index. With h = 200 and a fraction of 0.5
        // the limit is 100, so rows 0 to 99 become 1 and rows 100 to 199 become 0.
        vPixels.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                vPixels[size_t(y) * size_t(w) + size_t(x)] = float(y) < fWhiteFraction * float(h) ? 1.0f : 0.0f;
    }
};

// A mesh of one level: a unit square of two triangles around the given centre.
CAssets::SMesh SquareMesh(const EyeVec3& vCentre, int nLods)
{
    // Every one of the nLods levels gets its own copy of the same square, which reaches from -1 to
    // 1 around the centre in x and y at constant z. A test can therefore shift or empty one level
    // without touching the others.
    CAssets::SMesh sMesh;
    sMesh.m_vLods.resize(size_t(nLods));
    for (SMeshData& rLevel : sMesh.m_vLods)
    {
        const float afCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : afCorners)
        {
            SMeshVertex v;
            v.m_vPosition = vCentre + EyeVec3(c[0], c[1], 0.0f);
            v.m_vNormal = EyeVec3(0.0f, 0.0f, 1.0f);
            rLevel.m_vVertices.push_back(v);
        }
        // Both triangles run counter-clockwise seen from +z, which agrees with the +z normal given
        // to the four vertices.
        rLevel.m_vIndices = {0, 1, 2, 0, 2, 3};
    }
    return sMesh;
}

// Delivers the event synchronously, so its effect can be checked on the next line. Because it
// bypasses the window system, the point may lie far outside the widget. eButton is the button that
// changed (NoButton for a move), eButtons the ones held at that moment.
void SendMouse(QWidget* pWidget, QEvent::Type eType, QPoint pt, Qt::MouseButton eButton, Qt::MouseButtons eButtons)
{
    QMouseEvent cEvent(eType, pt, pWidget->mapToGlobal(pt), eButton, eButtons, Qt::NoModifier);
    QApplication::sendEvent(pWidget, &cEvent);
}

// Turns the wheel over the middle of the widget. Only the angle delta is filled in, 120 being one
// notch of a common wheel; the pixel delta stays empty.
void SendWheel(QWidget* pWidget, int nDelta)
{
    const QPoint pt(pWidget->width() / 2, pWidget->height() / 2);
    QWheelEvent cEvent(pt, pWidget->mapToGlobal(pt), QPoint(), QPoint(0, nDelta), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
    QApplication::sendEvent(pWidget, &cEvent);
}

// Owns the preview of one test and puts back the static GL start function, which a test may
// replace and which would otherwise leak into the tests that follow.
class OpenGLPreviewTest : public ::testing::Test
{
  protected:
    // The returned pointer is borrowed and stays valid until TearDown or the next call of Show.
    // The exposure check is an EXPECT because ASSERT cannot be used in a function that returns a
    // value, so a test goes on even when the window never appears.
    COpenGLPreview* Show(int w, int h)
    {
        m_pPreview = std::make_unique<COpenGLPreview>(nullptr);
        m_pPreview->resize(w, h);
        m_pPreview->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_pPreview.get()));
        return m_pPreview.get();
    }
    void TearDown() override
    {
        // The preview goes first, while the start function it was shown with is still installed;
        // the original is restored afterwards.
        m_pPreview.reset();
        COpenGLPreview::s_pfnStartGL = m_pfnStart;
    }
    std::unique_ptr<COpenGLPreview> m_pPreview;
    // Initialised when the fixture is constructed, before the test body runs, so it holds the
    // function that was in place before any replacement by that test.
    unsigned (*m_pfnStart)() = COpenGLPreview::s_pfnStartGL;
};
} // namespace

TEST(OpenGLPreviewFitTest, ImagesFillTheShorterSideAndMapsAutoFitOnlyBeyondAFactorOfThree)
{
    struct SFit
    {
        int w, h;
        float iw, ih, hx, hy;
    };
    // A 100 x 200 image in a square view fills the height and half of the width, hence 2 across
    // and 1 up. Swapping the image's sides swaps the results, and an image with the view's own
    // proportions gives 1 and 1.
    for (const SFit& c : {SFit{300, 300, 100, 200, 2.0f, 1.0f}, SFit{300, 300, 200, 100, 1.0f, 2.0f},
                          SFit{200, 100, 200, 100, 1.0f, 1.0f}})
    {
        float hx = 0.0f, hy = 0.0f;
        COpenGLPreview::FitHalfExtents(c.w, c.h, c.iw, c.ih, hx, hy);
        EXPECT_FLOAT_EQ(hx, c.hx) << c.w << "x" << c.h << " image " << c.iw << "x" << c.ih;
        EXPECT_FLOAT_EQ(hy, c.hy) << c.w << "x" << c.h << " image " << c.iw << "x" << c.ih;
    }
    struct SZoom
    {
        float fx, fy, fZoom;
    };
    // Ratios of 2 and 2.9 between the extents keep zoom 1, while a ratio of 4 yields a zoom of 4.
    // The second case has the larger value first, so the order of the extents does not matter
    // there.
    for (const SZoom& c : {SZoom{1.0f, 2.0f, 1.0f}, SZoom{2.9f, 1.0f, 1.0f}, SZoom{1.0f, 4.0f, 4.0f}})
        EXPECT_FLOAT_EQ(COpenGLPreview::AutoFitZoom(c.fx, c.fy), c.fZoom) << c.fx << " " << c.fy;
}

// The three sample meshes of the material preview lie in the data folder in the skin file layout: a
// vertex count, the 164-byte vertices, an index count and the triangle indices. Each reads back whole
// into a skin and a batch; a missing or cut-off file leaves its batch empty.
TEST(OpenGLPreviewSampleMeshTest, SampleFilesReadBackWholeAndBadFilesLeaveTheirMeshOut)
{
    const QString strFolder = QCoreApplication::applicationDirPath() + "/../app_data/Asset Bars/";
    QTemporaryDir cTemporary;
    ASSERT_TRUE(cTemporary.isValid());
    for (const char* szName : {"material_tex.skd", "material_notex.skd", "material_base.skd"})
    {
        SCOPED_TRACE(szName);
        QFile cFile(strFolder + szName);
        ASSERT_TRUE(cFile.open(QIODevice::ReadOnly));
        const QByteArray aBytes = cFile.readAll();
        ASSERT_GE(aBytes.size(), 8);
        uint32_t n = 0, m = 0;
        // The counts are copied out with memcpy because a byte array promises no alignment for a
        // uint32_t, least of all at the second count's offset.
        std::memcpy(&n, aBytes.constData(), 4);
        ASSERT_GT(n, 0u);
        // Has to come before the second count is read, which lies right behind the vertices. The 8
        // bytes are the two counts; the cast to size_t keeps n * 164 from wrapping at 32 bits.
        ASSERT_GE(size_t(aBytes.size()), 8 + size_t(n) * 164);
        std::memcpy(&m, aBytes.constData() + 4 + size_t(n) * 164, 4);
        EXPECT_GT(m, 0u);
        EXPECT_EQ(m % 3, 0u) << "whole triangles";
        // Equality rules out trailing bytes as well as missing ones. Three vertices and three
        // indices, for instance, would make 8 + 492 + 12 = 512 bytes.
        EXPECT_EQ(size_t(aBytes.size()), 8 + size_t(n) * 164 + size_t(m) * 4);

        CSkin cSkin;
        ASSERT_TRUE(cSkin.ReadBinaryFile((strFolder + szName).toStdString()));
        EXPECT_EQ(cSkin.m_uiNumVertices, n);
        EXPECT_EQ(cSkin.m_uiNumIndices, m);
        // A raw byte comparison, so it also ties the memory layout of SSkinVertex to the file:
        // padding or reordered fields in that struct would break it.
        EXPECT_EQ(std::memcmp(cSkin.m_pVertices, aBytes.constData() + 4, size_t(n) * 164), 0);
        // Every normal is of unit length and every triangle faces the way its normals point.
        for (uint32_t i = 0; i + 2 < m; i += 3)
        {
            const SSkinVertex* v[3] = {&cSkin.m_pVertices[cSkin.m_pIndices[i]],
                                       &cSkin.m_pVertices[cSkin.m_pIndices[i + 1]],
                                       &cSkin.m_pVertices[cSkin.m_pIndices[i + 2]]};
            // The cross product points to the side from which the corners run counter-clockwise,
            // and its length is twice the triangle's area. A nearly zero length means there is no
            // direction to compare, so such triangles are skipped below.
            const EyeVec3 vFace =
                (v[1]->m_vPosition - v[0]->m_vPosition).Cross(v[2]->m_vPosition - v[0]->m_vPosition);
            if (vFace.Length() < 1e-6f)
                continue; // the disc's centre
            EXPECT_GT(vFace.Dot(v[0]->m_vNormal + v[1]->m_vNormal + v[2]->m_vNormal), 0.0f)
                << "triangle " << i / 3;
        }

        // One batch serves the good, the cut-off and the missing file in turn, so the failed loads
        // meet a batch that already holds a mesh.
        CGpuBatch cBatch(1024, 1024);
        EXPECT_TRUE(COpenGLPreview::LoadSampleMesh((strFolder + szName).toStdString(), cBatch));
        EXPECT_EQ(cBatch.GetVertexCount(), n);
        EXPECT_EQ(cBatch.GetIndexCount(), m);

        // Cut off inside its indices, the file is refused and the batch that held the mesh is emptied.
        const QString strCut = cTemporary.filePath(szName);
        QFile cCut(strCut);
        ASSERT_TRUE(cCut.open(QIODevice::WriteOnly));
        // Dropping two bytes leaves the last index half written while both counts still promise
        // the full size, so the damage shows in the length and not in the header.
        cCut.write(aBytes.left(aBytes.size() - 2));
        cCut.close();
        {
            // Collects the expected error text so that it can be searched. The inner scope ends
            // the capture before the next loads.
            CCapturedOutput cQuiet(false);
            EXPECT_FALSE(COpenGLPreview::LoadSampleMesh(strCut.toStdString(), cBatch));
            EXPECT_NE(cQuiet.Text().find("damaged or incomplete"), std::string::npos) << cQuiet.Text();
        }
        EXPECT_TRUE(cBatch.IsEmpty());
        // Fills the batch again. Without this the check after the missing file would pass merely
        // because the cut-off file had already emptied it.
        EXPECT_TRUE(COpenGLPreview::LoadSampleMesh((strFolder + szName).toStdString(), cBatch));
        EXPECT_FALSE(
            COpenGLPreview::LoadSampleMesh(cTemporary.filePath("missing.skd").toStdString(), cBatch));
        EXPECT_TRUE(cBatch.IsEmpty());
    }
}

TEST(OpenGLPushButtonTest, OnlyImageFilesAreTakenAndTheirDropIsReported)
{
    struct SName
    {
        const char* szName;
        bool bAccepted;
    };
    // The verdict depends on the ending of the file name, in upper or lower case. The dot in the
    // folder a.b does no harm, and the folder dir.png does not make its file x an image. None of
    // these files is created by the test.
    const SName aNames[] = {{"/tmp/Bark.TIFF", true}, {"/tmp/leaf.png", true}, {"/tmp/a.b/leaf.JPEG", true},
                            {"/tmp/sky.exr", false},  {"/tmp/noextension", false}, {"/tmp/dir.png/x", false}};
    COpenGLPushButton cButton(nullptr);
    cButton.resize(80, 80);
    cButton.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cButton));
    QSignalSpy cDropped(&cButton, &COpenGLPushButton::FileDropped);
    for (bool bAccepting : {false, true})
    {
        cButton.SetAcceptFileDrops(bAccepting);
        for (const SName& n : aNames)
        {
            SCOPED_TRACE(std::string(n.szName) + (bAccepting ? " accepting" : " refusing"));
            QMimeData cData;
            cData.setUrls({QUrl::fromLocalFile(n.szName)});
            QDragEnterEvent cEnter(QPoint(40, 40), Qt::CopyAction, &cData, Qt::LeftButton, Qt::NoModifier);
            // Starts from a refused event, so an accepted flag afterwards can only come from its
            // handling.
            cEnter.setAccepted(false);
            QApplication::sendEvent(&cButton, &cEnter);
            EXPECT_EQ(cEnter.isAccepted(), bAccepting && n.bAccepted);
            // A drop is sent only after an accepted enter, the order in which a real drag would
            // arrive.
            if (bAccepting && n.bAccepted)
            {
                QDropEvent cDrop(QPointF(40, 40), Qt::CopyAction, &cData, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(&cButton, &cDrop);
                // takeLast must not be called on an empty list, so a missing signal ends the test
                // here.
                ASSERT_FALSE(cDropped.isEmpty());
                // Takes the signal out of the spy. The list being empty after all rounds then
                // shows that a drop reported itself once and that refused names reported nothing.
                EXPECT_EQ(cDropped.takeLast().at(0).toString(), QString(n.szName));
            }
        }
    }
    EXPECT_TRUE(cDropped.isEmpty());
    // A disabled button shows no map.
    CAssets::SMaterial sMaterial;
    cButton.setEnabled(false);
    // The disabled button answers with null and leaves its preview hidden; once enabled, the same
    // call returns the button's own preview, made visible.
    EXPECT_EQ(cButton.ShowMap(&sMaterial, 0), nullptr);
    EXPECT_FALSE(cButton.Preview()->isVisible());
    cButton.setEnabled(true);
    COpenGLPreview* pPreview = cButton.ShowMap(&sMaterial, 2);
    ASSERT_EQ(pPreview, cButton.Preview());
    EXPECT_TRUE(pPreview->isVisible());
    EXPECT_EQ(pPreview->Kind(), COpenGLPreview::eKindMap);
}

TEST_F(OpenGLPreviewTest, HeightFollowsTallImagesOfDisplacementsAndImageMasks)
{
    COpenGLPreview* p = Show(300, 300);
    SImage cTall(100, 200, 0.5f);
    CAssets::SRoughness sDisplacement;
    sDisplacement.m_nImageWidth = 100;
    sDisplacement.m_nImageHeight = 200;
    sDisplacement.m_pfImage = cTall.vPixels.data();
    CAssets::SMask sMask;
    sMask.m_nImageWidth = 100;
    sMask.m_nImageHeight = 200;
    sMask.m_pfImage = cTall.vPixels.data();
    p->SetDisplacement(&sDisplacement);
    // 300 wide at 100 x 200 pixels gives 300 * 200 / 100 = 600.
    EXPECT_EQ(p->heightForWidth(300), 600);
    p->SetMask(&sMask);
    EXPECT_EQ(p->heightForWidth(300), 300) << "a mask that is not an image";
    // The type changes on the asset without another SetMask, and the height follows: the preview
    // reads the asset it was given at the time of the question.
    sMask.m_eType = 2;
    EXPECT_EQ(p->heightForWidth(300), 600);
    sMask.m_nImageWidth = 200;
    sMask.m_nImageHeight = 100;
    // By proportion the height would be 300 * 100 / 200 = 150, but it does not drop below the
    // width.
    EXPECT_EQ(p->heightForWidth(300), 300) << "wide images keep the width";
    p->hide();
    // At 200 x 400 a visible preview would ask for 600 again, so the 300 that follows is due to
    // the hidden state alone.
    sMask.m_nImageHeight = 400;
    EXPECT_EQ(p->heightForWidth(300), 300) << "hidden";
    // The pixels belong to cTall, so both assets let go of the borrowed pointer before they are
    // destroyed.
    sMask.m_pfImage = nullptr;
    sDisplacement.m_pfImage = nullptr;
}

TEST_F(OpenGLPreviewTest, ZoomStaysAtLeastOneAndPansStayInsideTheImage)
{
    COpenGLPreview* p = Show(200, 200);
    SImage cImage(64, 64, 0.5f);
    CAssets::SRoughness sDisplacement;
    sDisplacement.m_nImageWidth = sDisplacement.m_nImageHeight = 64;
    sDisplacement.m_pfImage = cImage.vPixels.data();
    p->SetDisplacement(&sDisplacement);
    for (int i = 0; i < 5; ++i)
        SendWheel(p, 120); // towards the user: zooms out
    EXPECT_FLOAT_EQ(p->View()[0], 1.0f);
    // At zoom 1 a drag pans nothing once the preview has drawn.
    SendMouse(p, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
    SendMouse(p, QEvent::MouseMove, QPoint(160, 40), Qt::NoButton, Qt::LeftButton);
    SendMouse(p, QEvent::MouseButtonRelease, QPoint(160, 40), Qt::LeftButton, Qt::NoButton);
    // The pan is limited while drawing, so a frame has to be drawn before the offsets are read.
    p->grabFramebuffer();
    EXPECT_FLOAT_EQ(p->View()[1], 0.0f);
    EXPECT_FLOAT_EQ(p->View()[2], 0.0f);
    // Zoomed in to 2 the pan may reach half the image, no further.
    for (int i = 0; i < 10; ++i)
        SendWheel(p, -100);
    // Ten turns of -100 add up to 1000 units and raise the zoom from 1 to 2, which is 0.001 per
    // unit.
    EXPECT_NEAR(p->View()[0], 2.0f, 1e-5f);
    SendMouse(p, QEvent::MouseButtonPress, QPoint(0, 100), Qt::LeftButton, Qt::LeftButton);
    // Drags across almost the whole width, far enough for the pan to run into its limit of 0.5.
    SendMouse(p, QEvent::MouseMove, QPoint(199, 100), Qt::NoButton, Qt::LeftButton);
    SendMouse(p, QEvent::MouseButtonRelease, QPoint(199, 100), Qt::LeftButton, Qt::NoButton);
    p->grabFramebuffer();
    EXPECT_NEAR(p->View()[1], 0.5f, 1e-5f);
    // Both buttons drag the zoom, never below 1.
    SendMouse(p, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton | Qt::MiddleButton);
    SendMouse(p, QEvent::MouseMove, QPoint(100, 0), Qt::NoButton, Qt::LeftButton | Qt::MiddleButton);
    // Read without drawing a frame first: unlike the pan, the zoom is limited while the move
    // itself is handled.
    EXPECT_FLOAT_EQ(p->View()[0], 1.0f);
    SendMouse(p, QEvent::MouseButtonRelease, QPoint(100, 0), Qt::LeftButton, Qt::NoButton);
    // A double click returns to the whole image.
    SendMouse(p, QEvent::MouseButtonDblClick, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FLOAT_EQ(p->View()[0], 1.0f);
    // No frame is requested between the zoom drag and this check, so the zero does not rely on the
    // limiting done while drawing.
    EXPECT_FLOAT_EQ(p->View()[1], 0.0f);
    sDisplacement.m_pfImage = nullptr;
}

TEST_F(OpenGLPreviewTest, MaterialOrbitStopsAtItsPolarLimits)
{
    COpenGLPreview* p = Show(120, 120);
    CAssets::SMaterial sMaterial;
    p->SetMaterial(&sMaterial);
    // For a material the first two view values are angles in radians: the start is -0.5 pi around
    // and -0.55 pi for the polar angle.
    EXPECT_FLOAT_EQ(p->View()[0], -1.5707964f);
    EXPECT_FLOAT_EQ(p->View()[1], -1.7278761f);
    for (int nDy : {5000, -5000})
    {
        SendMouse(p, QEvent::MouseButtonPress, QPoint(60, 60), Qt::LeftButton, Qt::LeftButton);
        // 5000 pixels overshoot the limit in either direction, so the polar angle must end exactly
        // on -0.1 pi or -0.75 pi. The 10 pixels sideways are the same in both rounds.
        SendMouse(p, QEvent::MouseMove, QPoint(70, 60 + nDy), Qt::NoButton, Qt::LeftButton);
        SendMouse(p, QEvent::MouseButtonRelease, QPoint(70, 60 + nDy), Qt::LeftButton, Qt::NoButton);
        EXPECT_FLOAT_EQ(p->View()[1], nDy > 0 ? -0.31415927f : -2.3561945f);
    }
    // Each drag turns by 0.1, that is 0.01 per pixel, and the turns add up to 0.2. Stopping at a
    // polar limit does not swallow the sideways part of the same move.
    EXPECT_NEAR(p->View()[0], -1.5707964f - 0.2f, 1e-5f) << "two drags of 10 pixels to the right";
}

TEST_F(OpenGLPreviewTest, MeshMenuRebuildsOnlyForTheWireframeAndLevelsKeepTheFrame)
{
    COpenGLPreview* p = Show(160, 160);
    CAssets::SMesh sMesh = SquareMesh(EyeVec3(3.0f, 0.0f, 1.0f), 3);
    // Level 2 alone is shifted: the frame still comes from level 0.
    for (SMeshVertex& v : sMesh.m_vLods[2].m_vVertices)
        v.m_vPosition = v.m_vPosition + EyeVec3(10.0f, 0.0f, 0.0f);
    p->SetMesh(&sMesh, false);
    p->grabFramebuffer();
    const int nBuilds = p->MeshBuildCount();
    EXPECT_EQ(nBuilds, 1);
    // A copy of the three values, kept for comparison after the level has changed.
    const std::vector<float> vOrigin(p->Origin(), p->Origin() + 3);
    // The square's centre has x = 3 and half its diagonal is the root of 2, so the mesh is moved
    // by -3 / 1.414, about -2.121, in units of that size.
    EXPECT_NEAR(vOrigin[0], -3.0f / std::sqrt(2.0f), 1e-5f);
    p->SetLod(2);
    p->grabFramebuffer();
    EXPECT_EQ(p->MeshBuildCount(), 2);
    // Had the frame followed the level shown, the shift by 10 would have changed the origin here.
    EXPECT_EQ(std::vector<float>(p->Origin(), p->Origin() + 3), vOrigin);

    // The right button's menu: "Lit" repaints, "Scribed" rebuilds the geometry.
    struct SToggle
    {
        const char* szEntry;
        // A pointer to a member lets a single loop read a different flag of the preview for every
        // row.
        bool COpenGLPreview::*pbFlag;
        int nNewBuilds;
    };
    // Rows are matched to menu entries by text, so their order need not be the menu's. Flags stay
    // toggled from row to row, which is why the loop compares with values taken just before the
    // click.
    const SToggle aToggles[] = {{"Lit", &COpenGLPreview::m_bLit, 0},
                                {"Scribed", &COpenGLPreview::m_bScribed, 1},
                                {"Cull backfaces", &COpenGLPreview::m_bCullBackfaces, 0},
                                {"Show unique uvs", &COpenGLPreview::m_bShowUniqueUVs, 0}};
    for (const SToggle& t : aToggles)
    {
        SCOPED_TRACE(t.szEntry);
        const bool bBefore = p->*t.pbFlag;
        const int nBefore = p->MeshBuildCount();
        QStringList astrEntries;
        // Must be armed before the right press: the press returns only once the menu has closed,
        // so the timer is what operates the open menu. The captured locals are still alive then,
        // as this loop round is waiting in SendMouse.
        QTimer::singleShot(50,
                           [&]
                           {
                               auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                               // Leaves only the lambda, not the test; the checks after the press
                               // then fail on the empty entry list.
                               ASSERT_NE(pMenu, nullptr);
                               for (QAction* pAction : pMenu->actions())
                                   astrEntries << pAction->text();
                               for (QAction* pAction : pMenu->actions())
                                   if (pAction->text() == t.szEntry)
                                   {
                                       // Chooses the entry by keyboard, which triggers the action
                                       // and closes the menu, so the waiting press can return.
                                       pMenu->setActiveAction(pAction);
                                       QTest::keyClick(pMenu, Qt::Key_Return);
                                       return;
                                   }
                               // Reached when no entry has the wanted text. Without closing the
                               // menu the press would wait for ever.
                               pMenu->close();
                           });
        SendMouse(p, QEvent::MouseButtonPress, QPoint(80, 80), Qt::RightButton, Qt::RightButton);
        EXPECT_EQ(astrEntries, QStringList({"Lit", "Cull backfaces", "Scribed", "Show unique uvs"}));
        EXPECT_EQ(p->*t.pbFlag, !bBefore);
        // The build count is compared after a frame, so a rebuild put off until drawing is counted
        // too.
        p->grabFramebuffer();
        EXPECT_EQ(p->MeshBuildCount() - nBefore, t.nNewBuilds);
    }
}

TEST_F(OpenGLPreviewTest, ThumbnailIsFiftyPixelsTopSideUpAndLeavesTheWidgetAlone)
{
    COpenGLPreview* p = Show(200, 200);
    // White in the bottom half of the picture (the first stored rows), black above.
    SImage cImage(64, 64, 0.5f);
    CAssets::SMask sMask;
    sMask.m_eType = 2;
    sMask.m_nImageWidth = sMask.m_nImageHeight = 64;
    sMask.m_pfImage = cImage.vPixels.data();
    p->SetMask(&sMask);
    const QImage cView = p->grabFramebuffer();
    // QImage counts rows from the top, so y = 190 of 200 lies near the bottom, where the first
    // stored rows must appear.
    EXPECT_GT(qGray(cView.pixel(100, 190)), 200) << "the view shows the white half at the bottom";
    EXPECT_LT(qGray(cView.pixel(100, 10)), 50);
    const QPixmap cThumbnail = p->GrabThumbnail();
    ASSERT_FALSE(cThumbnail.isNull());
    EXPECT_EQ(cThumbnail.size(), QSize(50, 50));
    const QImage cSmall = cThumbnail.toImage();
    // Row 45 of 50 is near the bottom and row 4 near the top; an upside-down snapshot would swap
    // the two results.
    EXPECT_GT(qGray(cSmall.pixel(25, 45)), 200) << "bottom stays at the bottom";
    EXPECT_LT(qGray(cSmall.pixel(25, 4)), 50);
    EXPECT_EQ(p->size(), QSize(200, 200));
    // A second full frame shows that drawing the small picture left neither its size nor its
    // content behind in the widget.
    const QImage cAfter = p->grabFramebuffer();
    EXPECT_EQ(cAfter.size(), cView.size());
    EXPECT_EQ(cAfter.pixel(100, 190), cView.pixel(100, 190));
    sMask.m_pfImage = nullptr;
}

TEST_F(OpenGLPreviewTest, AssetsThatFailedToLoadShowTheErrorMark)
{
    const auto RedPixels = [](const QImage& cImage)
    {
        int n = 0;
        for (int y = 0; y < cImage.height(); ++y)
            for (int x = 0; x < cImage.width(); ++x)
            {
                // 0.8 and 0.2 of 255 are 204 and 51. Pure red has 255 in its red channel, 51 away
                // from 204 and so outside the tolerance of 12. The comparison adds 1 or 0 to the
                // count.
                const QRgb c = cImage.pixel(x, y);
                // The mark's own red (0.8, 0.2, 0.2), not the tripod's pure red.
                n += std::abs(qRed(c) - 204) < 12 && std::abs(qGreen(c) - 51) < 12 && std::abs(qBlue(c) - 51) < 12;
            }
        return n;
    };
    COpenGLPreview* p = Show(120, 120);
    CAssets::SMesh sMesh = SquareMesh(EyeVec3(0.0f, 0.0f, 0.0f), 1);
    p->SetMesh(&sMesh, false);
    // The intact mesh sets the baseline: nothing else in the picture counts as the mark's red.
    EXPECT_EQ(RedPixels(p->grabFramebuffer()), 0);
    // No indices together with a file name is the state that stands for a failed load; the file
    // itself is never looked up by the test.
    sMesh.m_vLods[0].m_vIndices.clear();
    sMesh.m_vLods[0].m_strFilename = "missing.obj";
    p->Refresh();
    EXPECT_GT(RedPixels(p->grabFramebuffer()), 200) << "the level's file did not load";
    sMesh.m_bCollection = true;
    p->Refresh();
    EXPECT_EQ(RedPixels(p->grabFramebuffer()), 0) << "collections have no file of their own";
    CAssets::SRoughness sDisplacement;
    p->SetDisplacement(&sDisplacement);
    EXPECT_EQ(RedPixels(p->grabFramebuffer()), 0) << "nothing to load";
    sDisplacement.m_strFilename = "missing.png";
    // The name is set after SetDisplacement and no Refresh follows, so the mark is decided when
    // the frame is drawn.
    EXPECT_GT(RedPixels(p->grabFramebuffer()), 200);
}

TEST_F(OpenGLPreviewTest, FailedStartOfTheGLEntryPointsStopsTheSetUp)
{
    // Has to be installed before Show, since showing the widget starts the GL set-up. A lambda
    // without captures converts to the plain function pointer, and TearDown restores the original.
    COpenGLPreview::s_pfnStartGL = []() -> unsigned { return GLEW_ERROR_NO_GL_VERSION; };
    // Created before the preview so that the message written during its start is caught.
    CCapturedOutput cOutput(false);
    COpenGLPreview* p = Show(64, 64);
    SImage cImage(8, 8, 0.5f);
    CAssets::SRoughness sDisplacement;
    sDisplacement.m_nImageWidth = sDisplacement.m_nImageHeight = 8;
    sDisplacement.m_pfImage = cImage.vPixels.data();
    p->SetDisplacement(&sDisplacement);
    // Drawing with a valid image must get through even though the set-up stopped early.
    p->grabFramebuffer();
    EXPECT_FALSE(p->IsGLReady());
    EXPECT_NE(cOutput.Text().find("GLEW initialization failed"), std::string::npos) << cOutput.Text();
    // Without a working GL start the snapshot is a null pixmap, which callers have to expect.
    EXPECT_TRUE(p->GrabThumbnail().isNull());
    sDisplacement.m_pfImage = nullptr;
}
