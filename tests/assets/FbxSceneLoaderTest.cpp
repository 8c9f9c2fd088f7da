// FBX camera scenes: the cameras and animation stacks a file lists, a camera's place, direction and
// projection at frames of its animation (in the program's Z-up axes, whatever axes the file uses), both
// as evaluated and as loaded into the GL matrices, and files that cannot be read.

#include "assets/FbxSceneLoader.h"
#include "platform/OpenGL.h"
#include "platform/fbx/FbxFileScene.h"
#include "support/AddressSpaceBound.h"
#include "support/FbxCameraFixture.h"
#include "support/TestEnvironment.h"

#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
struct SVec
{
    float x, y, z;
};

void ExpectVec(const float* pafActual, const SVec& v, float fTolerance, const char* szWhat)
{
    EXPECT_NEAR(pafActual[0], v.x, fTolerance) << szWhat << " x";
    EXPECT_NEAR(pafActual[1], v.y, fTolerance) << szWhat << " y";
    EXPECT_NEAR(pafActual[2], v.z, fTolerance) << szWhat << " z";
}

// The camera's place, view direction and up vector read back from a GL model-view matrix (column
// major: rows of its rotation are right, up and minus the view direction).
void ViewFromModelView(const float* m, float* pafEye, float* pafForward, float* pafUp)
{
    for (int c = 0; c < 3; ++c)
    {
        pafEye[c] = -(m[c * 4 + 0] * m[12] + m[c * 4 + 1] * m[13] + m[c * 4 + 2] * m[14]);
        pafForward[c] = -m[c * 4 + 2];
        pafUp[c] = m[c * 4 + 1];
    }
}

// The same moving camera as MovingCameraScene, described in the axes and frame rate of another file.
struct SFileCase
{
    const char* szName;
    int anAxes[6]; // up, up sign, front, front sign, coord, coord sign
    int nTimeMode;
    double dFramesPerSecond;
    double dEndFrame; // the file frame of the last key, one second in
    const char* szRig;
    float afRig[3];
    SFbxFixtureKey sStart, sEnd;
    // The frame the stack starts at (its keys are moved by as much).
    int nFirstFrame = 0;
};

const SFileCase c_aFileCases[] = {
    {"Z up, 30 fps",
     {2, 1, 1, -1, 0, 1},
     6,
     30.0,
     30.0,
     "",
     {0, 0, 0},
     {0.0, {0, -10, 2}, {90, 0, 90}},
     {30.0, {10, -10, 2}, {90, 0, 180}}},
    // Y up: a world point (x, y, z) is (x, z, -y) in the file; the camera's turn about world Z is a turn
    // about the file's Y.
    {"Y up, 30 fps",
     {1, 1, 2, 1, 0, 1},
     6,
     30.0,
     30.0,
     "",
     {0, 0, 0},
     {0.0, {0, 2, 10}, {0, 90, 0}},
     {30.0, {10, 2, 10}, {0, 180, 0}}},
    // Frames count at 30 per second whatever the file's rate: frame 30 is the file's frame 24.
    {"Z up, 24 fps",
     {2, 1, 1, -1, 0, 1},
     11,
     24.0,
     24.0,
     "",
     {0, 0, 0},
     {0.0, {0, -10, 2}, {90, 0, 90}},
     {24.0, {10, -10, 2}, {90, 0, 180}}},
    // Under a rig 5 up in the world.
    {"Y up, under a rig",
     {1, 1, 2, 1, 0, 1},
     6,
     30.0,
     30.0,
     "Rig",
     {0, 5, 0},
     {0.0, {0, -3, 10}, {0, 90, 0}},
     {30.0, {10, -3, 10}, {0, 180, 0}}},
    // A stack that starts at frame 30: timeline frames are the file's own, so its first key is frame 30.
    {"Z up, stack from frame 30",
     {2, 1, 1, -1, 0, 1},
     6,
     30.0,
     60.0,
     "",
     {0, 0, 0},
     {30.0, {0, -10, 2}, {90, 0, 90}},
     {60.0, {10, -10, 2}, {90, 0, 180}},
     30},
};

SFbxFixtureScene SceneOf(const SFileCase& rCase)
{
    SFbxFixtureScene sScene;
    sScene.m_nUpAxis = rCase.anAxes[0];
    sScene.m_nUpAxisSign = rCase.anAxes[1];
    sScene.m_nFrontAxis = rCase.anAxes[2];
    sScene.m_nFrontAxisSign = rCase.anAxes[3];
    sScene.m_nCoordAxis = rCase.anAxes[4];
    sScene.m_nCoordAxisSign = rCase.anAxes[5];
    sScene.m_nTimeMode = rCase.nTimeMode;
    sScene.m_dFramesPerSecond = rCase.dFramesPerSecond;
    sScene.m_dStartFrame = rCase.nFirstFrame;
    sScene.m_dStopFrame = rCase.dEndFrame;
    SFbxFixtureCamera sCamera;
    sCamera.m_strName = "ShotCam";
    sCamera.m_strRig = rCase.szRig;
    std::copy(rCase.afRig, rCase.afRig + 3, sCamera.m_afRigTranslation);
    std::copy(rCase.sStart.m_afTranslation, rCase.sStart.m_afTranslation + 3, sCamera.m_afTranslation);
    std::copy(rCase.sStart.m_afRotation, rCase.sStart.m_afRotation + 3, sCamera.m_afRotation);
    sCamera.m_vKeys = {rCase.sStart, rCase.sEnd};
    sScene.m_vCameras.push_back(sCamera);
    return sScene;
}

// Where the moving camera is at a timeline frame.
struct SFrameCase
{
    int32_t nFrame;
    SVec vEye, vForward;
};

constexpr float c_fHalf = 0.70710678f;
const SFrameCase c_aFrames[] = {
    {0, {0, -10, 2}, {0, 1, 0}},
    {15, {5, -10, 2}, {-c_fHalf, c_fHalf, 0}},
    {30, {10, -10, 2}, {-1, 0, 0}},
    // Outside the stack's second: its stop and its start.
    {1000, {10, -10, 2}, {-1, 0, 0}},
    {-5, {0, -10, 2}, {0, 1, 0}},
};

class FbxSceneLoaderTest : public CGLTest
{
  protected:
    void SetUp() override
    {
        CGLTest::SetUp();
        ASSERT_TRUE(m_cDir.isValid());
    }

    std::string Write(const std::string& strName, const SFbxFixtureScene& rScene)
    {
        const std::string strPath = m_cDir.filePath(QString::fromStdString(strName)).toStdString();
        EXPECT_TRUE(WriteFbxFixture(strPath, rScene));
        return strPath;
    }

    // A loaded scene in the holder, its first stack selected.
    void Load(const std::string& strPath)
    {
        CreateFbxScene(m_pScene, strPath);
        ASSERT_TRUE(m_pScene);
        ASSERT_EQ(m_pScene->GetStatus(), CFbxSceneLoader::eStatusReady);
        ASSERT_TRUE(m_pScene->ImportScene()) << m_pScene->GetImportError();
        ASSERT_EQ(m_pScene->GetStatus(), CFbxSceneLoader::eStatusImported);
    }

    QTemporaryDir m_cDir;
    TFbxSceneHolder m_pScene;
};

TEST_F(FbxSceneLoaderTest, CamerasAreListedDepthFirstWithTheirNamesAndStacksByName)
{
    SFbxFixtureScene sScene = MovingCameraScene();
    sScene.m_strStackName = "Flythrough";
    sScene.m_vCameras[0].m_strName = "CloseUp";
    sScene.m_vCameras[0].m_strRig = "Rig";
    SFbxFixtureCamera sWide;
    sWide.m_strName = "Wide";
    sScene.m_vCameras.push_back(sWide);
    Load(Write("two.fbx", sScene));

    ASSERT_EQ(m_pScene->GetCameraCount(), 2);
    // The rig comes first at the root, so its camera is found before the second root camera.
    EXPECT_EQ(m_pScene->GetCameraName(0), "CloseUp");
    EXPECT_EQ(m_pScene->GetCameraName(1), "Wide");
    EXPECT_EQ(m_pScene->GetCameraName(2), "");
    ASSERT_EQ(m_pScene->GetAnimStackCount(), 1);
    EXPECT_EQ(m_pScene->GetAnimStackName(0), "Flythrough");

    // Before a stack is chosen there is no span: every frame is time 0.
    EXPECT_EQ(m_pScene->GetCurrentAnimStack(), -1);
    m_pScene->SetFrame(20);
    EXPECT_DOUBLE_EQ(m_pScene->GetCurrentTime(), 0.0);
    EXPECT_FALSE(m_pScene->SelectAnimStack(1));
    EXPECT_FALSE(m_pScene->SelectAnimStack(-1));
    ASSERT_TRUE(m_pScene->SelectAnimStack(0));
    EXPECT_EQ(m_pScene->GetCurrentAnimStack(), 0);
    EXPECT_DOUBLE_EQ(m_pScene->GetStartTime(), 0.0);
    EXPECT_NEAR(m_pScene->GetStopTime(), 1.0, 1e-9);
    EXPECT_DOUBLE_EQ(m_pScene->GetCurrentTime(), 0.0);
    m_pScene->SetFrame(20);
    EXPECT_NEAR(m_pScene->GetCurrentTime(), 20.0 / 30.0, 1e-9);

    // A name selects its camera; no name changes nothing.
    EXPECT_TRUE(m_pScene->SetCurrentCamera("Wide"));
    EXPECT_FALSE(m_pScene->SetCurrentCamera(nullptr));
    EXPECT_EQ(m_pScene->GetCurrentCameraName(), "Wide");
}

TEST_F(FbxSceneLoaderTest, TheCameraFollowsItsAnimationInTheProgramsAxes)
{
    for (const SFileCase& rCase : c_aFileCases)
    {
        SCOPED_TRACE(rCase.szName);
        Load(Write("moving.fbx", SceneOf(rCase)));
        ASSERT_EQ(m_pScene->GetCameraCount(), 1);
        ASSERT_TRUE(m_pScene->SelectAnimStack(0));
        for (const SFrameCase& rFrame : c_aFrames)
        {
            SCOPED_TRACE(rFrame.nFrame);
            SetFbxSceneFrame(m_pScene, rFrame.nFrame + rCase.nFirstFrame);
            SFbxCameraView sView;
            m_pScene->SetCurrentCamera("ShotCam");
            ASSERT_TRUE(m_pScene->EvaluateCurrentCamera(sView));
            ExpectVec(sView.m_afEye, rFrame.vEye, 1e-4f, "eye");
            const float afForward[3] = {sView.m_afCentre[0] - sView.m_afEye[0],
                                        sView.m_afCentre[1] - sView.m_afEye[1],
                                        sView.m_afCentre[2] - sView.m_afEye[2]};
            ExpectVec(afForward, rFrame.vForward, 1e-4f, "direction");
            ExpectVec(sView.m_afUp, {0, 0, 1}, 1e-4f, "up");

            // The same camera through the GL matrices.
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            float fFov = 0, fAspect = 0, fNear = 0, fFar = 0;
            ASSERT_TRUE(ApplyFbxSceneCamera(m_pScene, "ShotCam", fFov, fAspect, fNear, fFar));
            float afModelView[16];
            glGetFloatv(GL_MODELVIEW_MATRIX, afModelView);
            float afEye[3], afDirection[3], afUp[3];
            ViewFromModelView(afModelView, afEye, afDirection, afUp);
            ExpectVec(afEye, rFrame.vEye, 1e-3f, "model-view eye");
            ExpectVec(afDirection, rFrame.vForward, 1e-4f, "model-view direction");
            ExpectVec(afUp, {0, 0, 1}, 1e-4f, "model-view up");
        }
        DeleteFbxScene(m_pScene);
        EXPECT_FALSE(m_pScene);
    }
}

TEST_F(FbxSceneLoaderTest, ProjectionValuesComeFromTheCameraAndItsNode)
{
    struct SCase
    {
        float fHorizontalFov, fAspectWidth, fAspectHeight, fNear, fFar;
        float fAspect;
    };
    const SCase aCases[] = {
        {40.0f, 1920.0f, 1080.0f, 0.5f, 500.0f, 1920.0f / 1080.0f},
        {60.0f, 800.0f, 600.0f, 0.1f, 1000.0f, 800.0f / 600.0f},
        // A camera without a usable aspect takes 4:3.
        {50.0f, 1.0f, 0.0f, 1.0f, 50.0f, 1.333333f},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.fHorizontalFov);
        SFbxFixtureScene sScene = MovingCameraScene();
        SFbxFixtureCamera& rCamera = sScene.m_vCameras[0];
        rCamera.m_fFieldOfView = c.fHorizontalFov;
        rCamera.m_fAspectWidth = c.fAspectWidth;
        rCamera.m_fAspectHeight = c.fAspectHeight;
        rCamera.m_fNear = c.fNear;
        rCamera.m_fFar = c.fFar;
        Load(Write("projection.fbx", sScene));
        m_pScene->SelectAnimStack(0);

        float fFov = -1, fAspect = -1, fNear = -1, fFar = -1;
        ASSERT_TRUE(ApplyFbxSceneCamera(m_pScene, "ShotCam", fFov, fAspect, fNear, fFar));
        EXPECT_NEAR(fAspect, c.fAspect, 1e-5f);
        EXPECT_NEAR(fNear, c.fNear, 1e-6f);
        EXPECT_NEAR(fFar, c.fFar, 1e-3f);
        const double dHalf = double(c.fHorizontalFov) * M_PI / 360.0;
        const double dVertical = 2.0 * std::atan(std::tan(dHalf) / double(c.fAspect)) * 180.0 / M_PI;
        EXPECT_NEAR(fFov, dVertical, 1e-3);
        EXPECT_NEAR(GetFbxSceneCameraAspect(m_pScene), c.fAspect, 1e-5f);

        // The projection matrix spans the file's horizontal angle across the width.
        float afProjection[16];
        glGetFloatv(GL_PROJECTION_MATRIX, afProjection);
        EXPECT_NEAR(afProjection[0], 1.0 / std::tan(dHalf), 1e-3);
        EXPECT_NEAR(afProjection[5], 1.0 / std::tan(dVertical * M_PI / 360.0), 1e-3);
        EXPECT_NEAR(afProjection[14], 2.0 * c.fFar * c.fNear / (c.fNear - c.fFar), 1e-3);
    }
}

// A name no camera has, and any name in a file without cameras, gives the producer perspective view:
// from the front left above, looking at the origin.
TEST_F(FbxSceneLoaderTest, AnUnknownCameraFallsBackToTheProducerPerspectiveView)
{
    const struct
    {
        const char* m_szCase;
        bool m_bCameras;
        const char* m_szName;
    } c_aCases[] = {
        {"unknown name", true, "NoSuchCamera"},
        {"file without cameras", false, "Camera001"},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        SFbxFixtureScene sScene = MovingCameraScene();
        if (!c.m_bCameras)
            sScene.m_vCameras.clear();
        Load(Write("fallback.fbx", sScene));
        m_pScene->SelectAnimStack(0);
        EXPECT_EQ(m_pScene->GetCameraCount(), c.m_bCameras ? 1 : 0);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        float fFov = -7, fAspect = -7, fNear = -7, fFar = -7, fRight = 0, fTop = 0;
        ASSERT_TRUE(ApplyFbxSceneCamera(m_pScene, c.m_szName, fFov, fAspect, fNear, fFar));
        EXPECT_FALSE(m_pScene->IsOrthographic(fRight, fTop));
        EXPECT_GT(fFov, 0.0f);
        EXPECT_GT(fAspect, 0.0f);
        EXPECT_GT(GetFbxSceneCameraAspect(m_pScene), 0.0f);
        float afModelView[16], afEye[3], afForward[3], afUp[3];
        glGetFloatv(GL_MODELVIEW_MATRIX, afModelView);
        ViewFromModelView(afModelView, afEye, afForward, afUp);
        ExpectVec(afEye, {-30, -30, 30}, 1e-3f, "eye");
        const float f = 1.0f / std::sqrt(3.0f);
        ExpectVec(afForward, {f, f, -f}, 1e-4f, "forward");
        SFbxCameraView sView;
        ASSERT_TRUE(m_pScene->EvaluateCurrentCamera(sView));
        ExpectVec(sView.m_afEye, {-30, -30, 30}, 1e-4f, "evaluated eye");
    }
}

// The producer's axis views are orthographic views of the same size as a file's orthographic camera:
// 178 units high in the 720 x 486 viewport, as wide as the viewport's shape asks.
TEST_F(FbxSceneLoaderTest, ProducerAxisViewsAreSizedLikeOrthographicCameras)
{
    Load(Write("producer.fbx", MovingCameraScene()));
    const struct
    {
        const char* m_szName;
        SVec m_vForward;
    } c_aCases[] = {
        {"Producer Top", {0, 0, -1}},  {"Producer Bottom", {0, 0, 1}}, {"Producer Front", {0, 1, 0}},
        {"Producer Back", {0, -1, 0}}, {"Producer Right", {-1, 0, 0}}, {"Producer Left", {1, 0, 0}},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_szName);
        float fFov = -7, fAspect = -7, fNear = -7, fFar = -7, fRight = 0, fTop = 0;
        ASSERT_TRUE(ApplyFbxSceneCamera(m_pScene, c.m_szName, fFov, fAspect, fNear, fFar));
        ASSERT_TRUE(m_pScene->IsOrthographic(fRight, fTop));
        EXPECT_FLOAT_EQ(fRight, 178.0f * 720.0f / 486.0f);
        EXPECT_FLOAT_EQ(fTop, 178.0f);
        float afProjection[16], afModelView[16], afEye[3], afForward[3], afUp[3];
        glGetFloatv(GL_PROJECTION_MATRIX, afProjection);
        EXPECT_NEAR(afProjection[0], 1.0 / fRight, 1e-7);
        EXPECT_NEAR(afProjection[5], 1.0 / fTop, 1e-7);
        glGetFloatv(GL_MODELVIEW_MATRIX, afModelView);
        ViewFromModelView(afModelView, afEye, afForward, afUp);
        ExpectVec(afForward, c.m_vForward, 1e-5f, "forward");
        // No field of view or aspect handed back.
        EXPECT_EQ(fFov, -7.0f);
        EXPECT_EQ(GetFbxSceneCameraAspect(m_pScene), -1.0f);
    }
}

TEST_F(FbxSceneLoaderTest, FilesThatCannotBeReadLeaveNoCameras)
{
    // A file that does not exist gives no loader at all.
    CreateFbxScene(m_pScene, m_cDir.filePath("missing.fbx").toStdString());
    EXPECT_FALSE(m_pScene);
    float fFov = 7, fAspect = 8, fNear = 9, fFar = 10;
    EXPECT_FALSE(ApplyFbxSceneCamera(m_pScene, "ShotCam", fFov, fAspect, fNear, fFar));
    EXPECT_EQ(fFov, 7.0f);
    EXPECT_EQ(GetFbxSceneCameraAspect(m_pScene), -1.0f);
    SetFbxSceneFrame(m_pScene, 10);
    DeleteFbxScene(m_pScene);

    // A file that is not a scene opens but does not import, once.
    const std::string strBroken = m_cDir.filePath("broken.fbx").toStdString();
    {
        std::ofstream cFile(strBroken);
        cFile << "; FBX 7.4.0 project file\nObjects: { Model: 1, \"Model::A\", \"Null\" {\n";
    }
    CreateFbxScene(m_pScene, strBroken);
    ASSERT_TRUE(m_pScene);
    EXPECT_FALSE(m_pScene->ImportScene());
    EXPECT_FALSE(m_pScene->GetImportError().empty());
    EXPECT_EQ(m_pScene->GetStatus(), CFbxSceneLoader::eStatusNotLoadable);
    EXPECT_FALSE(m_pScene->ImportScene());
    EXPECT_EQ(m_pScene->GetCameraCount(), 0);
    EXPECT_EQ(m_pScene->GetAnimStackCount(), 0);
    EXPECT_FALSE(m_pScene->SelectAnimStack(0));
    SFbxCameraView sView;
    m_pScene->SetCurrentCamera("A");
    EXPECT_FALSE(m_pScene->EvaluateCurrentCamera(sView));
}
} // namespace

// Object connections that run in a circle made the FBX reader recurse without end: such a file is
// refused with a reason, in a child process first so that a crash shows as a failure.
TEST_F(FbxSceneLoaderTest, ConnectionsInACircleAreRefused)
{
    for (const bool bSelf : {true, false})
    {
        SCOPED_TRACE(bSelf ? "connected to itself" : "two objects connected both ways");
        const std::string strText = CyclicFbxFixtureText(bSelf);
        ASSERT_FALSE(strText.empty());
        const std::string strPath = m_cDir.filePath(bSelf ? "self.fbx" : "pair.fbx").toStdString();
        {
            std::ofstream cFile(strPath, std::ios::binary);
            cFile << strText;
        }
        EXPECT_TRUE(RunsWithinAddressSpace(size_t(1) << 30,
                                           [&]()
                                           {
                                               alarm(120);
                                               TFbxSceneHolder pScene;
                                               CreateFbxScene(pScene, strPath);
                                               if (!pScene || pScene->ImportScene())
                                                   _exit(4);
                                           }));
        if (HasFailure())
            continue;
        CreateFbxScene(m_pScene, strPath);
        ASSERT_TRUE(m_pScene);
        EXPECT_FALSE(m_pScene->ImportScene());
        EXPECT_NE(m_pScene->GetImportError().find("circle"), std::string::npos) << m_pScene->GetImportError();
        EXPECT_EQ(m_pScene->GetCameraCount(), 0);
    }
    // The same scene without the extra connection still imports.
    const std::string strPath = m_cDir.filePath("plain.fbx").toStdString();
    ASSERT_TRUE(WriteFbxFixture(strPath, MovingCameraScene()));
    CreateFbxScene(m_pScene, strPath);
    ASSERT_TRUE(m_pScene);
    EXPECT_TRUE(m_pScene->ImportScene()) << m_pScene->GetImportError();
    EXPECT_EQ(m_pScene->GetCameraCount(), 1);
}

namespace
{
// A binary FBX 7.4 file of one top-level "Connections" node whose "C" records connect the given
// object pairs ("OO", child, parent as 64-bit ids).
std::string BinaryFbxWithConnections(const std::vector<std::pair<int64_t, int64_t>>& vPairs)
{
    std::string strBytes("Kaydara FBX Binary  ", 20);
    strBytes += std::string("\0\x1a\0", 3);
    const uint32_t uiVersion = 7400;
    strBytes.append(reinterpret_cast<const char*>(&uiVersion), 4);
    auto Word = [](uint32_t u) { return std::string(reinterpret_cast<const char*>(&u), 4); };
    // A node record at offset uiAt with its properties and children, 32-bit layout.
    auto Node = [&Word](size_t uiAt, const std::string& strName, const std::string& strProperties,
                        uint32_t uiCount, const std::string& strChildren)
    {
        const size_t uiEnd = uiAt + 13 + strName.size() + strProperties.size() + strChildren.size() +
                             (strChildren.empty() ? 0 : 13);
        return Word(uint32_t(uiEnd)) + Word(uiCount) + Word(uint32_t(strProperties.size())) +
               char(strName.size()) + strName + strProperties + strChildren +
               (strChildren.empty() ? std::string() : std::string(13, '\0'));
    };
    const size_t uiConnections = strBytes.size();
    std::string strChildren;
    for (const auto& [nChild, nParent] : vPairs)
    {
        std::string strProperties = std::string("S") + Word(2) + "OO";
        strProperties += 'L' + std::string(reinterpret_cast<const char*>(&nChild), 8);
        strProperties += 'L' + std::string(reinterpret_cast<const char*>(&nParent), 8);
        strChildren +=
            Node(uiConnections + 13 + 11 + strChildren.size(), "C", strProperties, 3, std::string());
    }
    strBytes += Node(uiConnections, "Connections", std::string(), 0, strChildren);
    strBytes += std::string(13, '\0');
    return strBytes;
}
} // namespace

// The binary layout is followed too: a circle among binary connection records is refused, a chain
// is handed to the reader (which finds no scene in this file, for another reason).
TEST_F(FbxSceneLoaderTest, BinaryConnectionsInACircleAreRefused)
{
    struct SCase
    {
        const char* m_szFile;
        std::vector<std::pair<int64_t, int64_t>> m_vPairs;
        bool m_bCircle;
    };
    const SCase aCases[] = {
        {"self.fbx", {{1000, 0}, {2000, 2000}}, true},
        {"ring.fbx", {{1000, 2000}, {2000, 3000}, {3000, 1000}}, true},
        {"chain.fbx", {{1000, 2000}, {2000, 3000}, {3000, 0}}, false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szFile);
        const std::string strPath = m_cDir.filePath(c.m_szFile).toStdString();
        {
            std::ofstream cFile(strPath, std::ios::binary);
            cFile << BinaryFbxWithConnections(c.m_vPairs);
        }
        CreateFbxScene(m_pScene, strPath);
        ASSERT_TRUE(m_pScene);
        // The chain reaches the reader, which finds no scene in this file.
        EXPECT_FALSE(m_pScene->ImportScene());
        EXPECT_EQ(m_pScene->GetImportError().find("circle") != std::string::npos, c.m_bCircle)
            << m_pScene->GetImportError();
        EXPECT_FALSE(m_pScene->GetImportError().empty());
    }
}

// The text is read as tokens, not lines: a connection split over two lines, two connections on one
// line or a comment inside one are seen as the reader sees them. Only object links count: a camera
// whose LookAt property points at its own parent null is no circle.
TEST_F(FbxSceneLoaderTest, TextConnectionsAreReadWhateverTheirLineLayout)
{
    struct SCase
    {
        const char* m_szFile;
        bool m_bCircle;
        int m_nCameras;
    };
    const SCase aCases[] = {
        {"self_split.fbx", true, 0},   {"self_sameline.fbx", true, 0},   {"self_comment.fbx", true, 0},
        {"plain_split.fbx", false, 1}, {"plain_sameline.fbx", false, 1}, {"lookat.fbx", false, 1},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szFile);
        const std::string strPath = std::string(GROVIX_TEST_DATA_DIR) + "/fbx/" + c.m_szFile;
        // In a child process first, so that a crash or an endless recursion shows as a failure.
        const bool bChildAsExpected =
            RunsWithinAddressSpace(size_t(1) << 30,
                                   [&]()
                                   {
                                       alarm(120);
                                       TFbxSceneHolder pScene;
                                       CreateFbxScene(pScene, strPath);
                                       if (!pScene || pScene->ImportScene() == c.m_bCircle)
                                           _exit(4);
                                   });
        EXPECT_TRUE(bChildAsExpected);
        if (!bChildAsExpected)
            continue;
        CreateFbxScene(m_pScene, strPath);
        ASSERT_TRUE(m_pScene);
        EXPECT_EQ(m_pScene->ImportScene(), !c.m_bCircle) << m_pScene->GetImportError();
        EXPECT_EQ(m_pScene->GetImportError().find("circle") != std::string::npos, c.m_bCircle)
            << m_pScene->GetImportError();
        EXPECT_EQ(m_pScene->GetCameraCount(), c.m_nCameras);
    }
}

// The camera's lens as its attribute states it: aspect mode, film and gate fit, aperture mode, film
// offsets, and orthographic projection in the 720 x 486 view; producer views by name.
TEST_F(FbxSceneLoaderTest, LensAndProjectionKindComeFromTheCameraAttribute)
{
    auto P = [](const char* szName, double d)
    {
        return std::string("\t\t\tP: \"") + szName + "\", \"double\", \"Number\", \"\"," + std::to_string(d) +
               "\n";
    };
    auto E = [](const char* szName, int n)
    { return std::string("\t\t\tP: \"") + szName + "\", \"enum\", \"\", \"\"," + std::to_string(n) + "\n"; };
    const double dDeg = 57.29577951308232;
    struct SCase
    {
        const char* m_szName;
        float m_fFieldOfView, m_fAspectWidth, m_fAspectHeight;
        std::string m_strLens;
        bool m_bOrthographic;
        double m_dFov, m_dAspect, m_dOffsetX;
    };
    const SCase aCases[] = {
        // Window-size aspect, a film of 1 by 0.5625 and no gate fit, vertical angle as stated.
        {"window size", 30, 1920, 1080,
         E("AspectRatioMode", 0) + P("FilmWidth", 1.0) + P("FilmHeight", 0.5625) + E("GateFit", 0) +
             E("ApertureMode", 2),
         false, 30.0, 1920.0 / 1080.0, 0.0},
        // Horizontal gate fit: the film's height follows the aspect 2, the horizontal 60 degrees give
        // the vertical angle through the film's ratio 0.5.
        {"gate fit", 60, 2000, 1000,
         P("FilmWidth", 1.0) + P("FilmHeight", 1.0) + E("GateFit", 2) + E("ApertureMode", 1), false,
         2.0 * std::atan(std::tan(30.0 / dDeg) * 0.5) * dDeg, 2.0, 0.0},
        // A 35 mm lens over a film one inch wide and half an inch high.
        {"focal length", 40, 2000, 1000,
         P("FilmWidth", 1.0) + P("FilmHeight", 0.5) + E("ApertureMode", 3) + P("FocalLength", 35.0), false,
         2.0 * std::atan(12.7 / 70.0) * dDeg, 2.0, 0.0},
        // A film offset of a tenth of the film's width moves the picture by a fifth of the view.
        {"film offset", 30, 1000, 1000,
         P("FilmWidth", 1.0) + P("FilmHeight", 1.0) + E("ApertureMode", 2) + P("FilmOffsetX", 0.1), false,
         30.0, 1.0, 0.2},
        // Both angles stated: the vertical one is the view's.
        {"both angles", 30, 1000, 1000,
         P("FieldOfViewX", 50.0) + P("FieldOfViewY", 35.0) + P("FilmWidth", 1.0) + P("FilmHeight", 1.0) +
             E("ApertureMode", 0),
         false, 35.0, 1.0, 0.0},
        {"orthographic", 30, 1920, 1080, E("CameraProjectionType", 1) + P("PixelAspectRatio", 1.0), true, 0,
         0, 0},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        SFbxFixtureScene sScene = MovingCameraScene();
        SFbxFixtureCamera& rCamera = sScene.m_vCameras[0];
        rCamera.m_fFieldOfView = c.m_fFieldOfView;
        rCamera.m_fAspectWidth = c.m_fAspectWidth;
        rCamera.m_fAspectHeight = c.m_fAspectHeight;
        rCamera.m_strExtraProperties = c.m_strLens;
        Load(Write("lens.fbx", sScene));
        m_pScene->SelectAnimStack(0);
        float fFov = -7, fAspect = -7, fNear = -7, fFar = -7;
        ASSERT_TRUE(ApplyFbxSceneCamera(m_pScene, "ShotCam", fFov, fAspect, fNear, fFar));
        float afProjection[16];
        glGetFloatv(GL_PROJECTION_MATRIX, afProjection);
        float fRight = 0, fTop = 0;
        EXPECT_EQ(m_pScene->IsOrthographic(fRight, fTop), c.m_bOrthographic);
        if (c.m_bOrthographic)
        {
            EXPECT_FLOAT_EQ(fRight, 178.0f * 720.0f / 486.0f);
            EXPECT_FLOAT_EQ(fTop, 178.0f);
            EXPECT_NEAR(afProjection[0], 1.0 / fRight, 1e-6);
            EXPECT_NEAR(afProjection[5], 1.0 / fTop, 1e-6);
            EXPECT_EQ(afProjection[11], 0.0f);
            // No field of view or aspect to hand back.
            EXPECT_EQ(fFov, -7.0f);
            EXPECT_EQ(fAspect, -7.0f);
            EXPECT_EQ(GetFbxSceneCameraAspect(m_pScene), -1.0f);
            continue;
        }
        EXPECT_NEAR(fFov, c.m_dFov, 1e-3);
        EXPECT_NEAR(fAspect, c.m_dAspect, 1e-5);
        EXPECT_NEAR(GetFbxSceneCameraAspect(m_pScene), c.m_dAspect, 1e-5);
        EXPECT_NEAR(afProjection[5], 1.0 / std::tan(c.m_dFov / dDeg * 0.5), 1e-3);
        EXPECT_NEAR(afProjection[8], c.m_dOffsetX, 1e-5);
    }

    // Roll turns the up vector about the view: a quarter turn takes up (+Z) to the right (+X) of a
    // camera looking along +Y.
    {
        SFbxFixtureScene sScene = MovingCameraScene();
        sScene.m_vCameras[0].m_strExtraProperties = "\t\t\tP: \"Roll\", \"Roll\", \"\", \"A\",90\n";
        Load(Write("roll.fbx", sScene));
        m_pScene->SelectAnimStack(0);
        ASSERT_TRUE(m_pScene->SetCurrentCamera("ShotCam"));
        SFbxCameraView sView;
        ASSERT_TRUE(m_pScene->EvaluateCurrentCamera(sView));
        EXPECT_NEAR(sView.m_afUp[0], 1.0f, 1e-5f);
        EXPECT_NEAR(sView.m_afUp[1], 0.0f, 1e-5f);
        EXPECT_NEAR(sView.m_afUp[2], 0.0f, 1e-5f);
    }

    // The producer views are offered by name in any scene: the top one looks down on the origin,
    // orthographically; the perspective one is a perspective view.
    Load(Write("producer.fbx", MovingCameraScene()));
    float fFov = -7, fAspect = -7, fNear = -7, fFar = -7, fRight = 0, fTop = 0;
    ASSERT_TRUE(ApplyFbxSceneCamera(m_pScene, "Producer Top", fFov, fAspect, fNear, fFar));
    EXPECT_TRUE(m_pScene->IsOrthographic(fRight, fTop));
    float afModelView[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, afModelView);
    // The view's forward axis (minus the third row) points down the world's Z.
    EXPECT_NEAR(afModelView[10], 1.0f, 1e-5f);
    ASSERT_TRUE(ApplyFbxSceneCamera(m_pScene, "Producer Perspective", fFov, fAspect, fNear, fFar));
    EXPECT_FALSE(m_pScene->IsOrthographic(fRight, fTop));
    EXPECT_GT(GetFbxSceneCameraAspect(m_pScene), 0.0f);
}

// A mesh whose point cache runs from frame -10 to frame 60 widens the one-second stack of the camera
// file to the cache's span: the timeline reaches the cache's frames instead of stopping at the
// stack's end.
TEST_F(FbxSceneLoaderTest, PointCachesWidenTheStacksSpan)
{
    const std::string strCache = m_cDir.filePath("leaf.pc2").toStdString();
    {
        std::string s("POINTCACHE2\0", 12);
        const int32_t anHead[2] = {1, 3};
        const float afTime[2] = {-10.0f, 1.0f};
        const int32_t nSamples = 71;
        s.append(reinterpret_cast<const char*>(anHead), 8);
        s.append(reinterpret_cast<const char*>(afTime), 8);
        s.append(reinterpret_cast<const char*>(&nSamples), 4);
        s.append(size_t(nSamples) * 9 * 4, '\0');
        std::ofstream(strCache, std::ios::binary) << s;
    }
    std::string strText = FbxFixtureText(MovingCameraScene());
    const std::string strObjects =
        "\tGeometry: 801, \"Geometry::Leaf\", \"Mesh\" {\n\t\tVertices: *9 {\n\t\t\ta: "
        "0,0,0,1,0,0,0,1,0\n\t\t}\n"
        "\t\tPolygonVertexIndex: *3 {\n\t\t\ta: 0,1,-3\n\t\t}\n\t}\n"
        "\tModel: 802, \"Model::Leaf\", \"Mesh\" {\n\t\tVersion: 232\n\t}\n"
        "\tDeformer: 803, \"Deformer::LeafCache\", \"VertexCacheDeformer\" {\n\t\tProperties70:  {\n"
        "\t\t\tP: \"ChannelName\", \"KString\", \"\", \"\", \"leaf\"\n\t\t\tP: \"Active\", \"bool\", \"\", "
        "\"\",1\n"
        "\t\t}\n\t}\n"
        "\tCache: 804, \"Cache::LeafCache\", \"\" {\n\t\tProperties70:  {\n"
        "\t\t\tP: \"CacheFileName\", \"KString\", \"XRefUrl\", \"\", \"leaf.pc2\"\n"
        "\t\t\tP: \"CacheFileType\", \"enum\", \"\", \"\",1\n\t\t}\n\t}\n";
    const std::string strConnections =
        "\tC: \"OO\",802,0\n\tC: \"OO\",801,802\n\tC: \"OO\",803,801\n\tC: \"OO\",804,803\n";
    strText.insert(strText.find('\n', strText.find("Objects:")) + 1, strObjects);
    strText.insert(strText.find('\n', strText.find("Connections:")) + 1, strConnections);
    const std::string strPath = m_cDir.filePath("cached.fbx").toStdString();
    std::ofstream(strPath, std::ios::binary) << strText;

    Load(strPath);
    ASSERT_TRUE(m_pScene->SelectAnimStack(0));
    EXPECT_NEAR(m_pScene->GetStartTime(), -10.0 / 30.0, 1e-9);
    EXPECT_NEAR(m_pScene->GetStopTime(), 60.0 / 30.0, 1e-9);
    EXPECT_NEAR(m_pScene->GetCurrentTime(), -10.0 / 30.0, 1e-9);
    SetFbxSceneFrame(m_pScene, 50);
    EXPECT_NEAR(m_pScene->GetCurrentTime(), 50.0 / 30.0, 1e-9);
    SetFbxSceneFrame(m_pScene, 1000);
    EXPECT_NEAR(m_pScene->GetCurrentTime(), 2.0, 1e-9);
}

namespace
{
// The text of a scene with the cameras ShotCam (at (0, -10, 2)) and Still (at (0, 0, 3)), a null node
// Aim at (5, 5, 2) that Still is aimed at, and a camera switcher whose camera index has, when given,
// a curve of that one value.
std::string SwitcherSceneText(const double* pdIndex)
{
    SFbxFixtureScene sScene = MovingCameraScene();
    SFbxFixtureCamera sStill;
    sStill.m_strName = "Still";
    sStill.m_afTranslation[2] = 3.0f;
    sScene.m_vCameras.push_back(sStill);
    std::string strText = FbxFixtureText(sScene);
    const size_t uiLayer = strText.find("AnimationLayer: ") + 16;
    const std::string strLayer = strText.substr(uiLayer, strText.find(',', uiLayer) - uiLayer);
    const size_t uiStill = strText.find("Model::Still");
    const size_t uiStillId = strText.rfind("Model: ", uiStill) + 7;
    const std::string strStill = strText.substr(uiStillId, strText.find(',', uiStillId) - uiStillId);
    std::string strObjects =
        "\tNodeAttribute: 901, \"NodeAttribute::Camera Switcher\", \"CameraSwitcher\" {\n\t\tProperties70:  "
        "{\n"
        "\t\t\tP: \"Camera Index\", \"Integer\", \"\", \"A\",1\n\t\t}\n\t}\n"
        "\tModel: 902, \"Model::Camera Switcher\", \"CameraSwitcher\" {\n\t\tVersion: 232\n\t}\n"
        "\tModel: 905, \"Model::Aim\", \"Null\" {\n\t\tVersion: 232\n\t\tProperties70:  {\n"
        "\t\t\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",5,5,2\n\t\t}\n\t}\n";
    std::string strConnections =
        "\tC: \"OO\",902,0\n\tC: \"OO\",901,902\n\tC: \"OO\",905,0\n\tC: \"OP\",905," + strStill +
        ", \"LookAtProperty\"\n";
    if (pdIndex != nullptr)
    {
        strObjects += "\tAnimationCurveNode: 903, \"AnimCurveNode::Camera Index\", \"\" {\n\t}\n"
                      "\tAnimationCurve: 904, \"AnimCurve::\", \"\" {\n\t\tKeyTime: *1 {\n\t\t\ta: 0\n\t\t}\n"
                      "\t\tKeyValueFloat: *1 {\n\t\t\ta: " +
                      std::to_string(*pdIndex) + "\n\t\t}\n\t}\n";
        strConnections += "\tC: \"OO\",903," + strLayer + "\n\tC: \"OP\",903,901, \"Camera Index\"\n" +
                          "\tC: \"OP\",904,903, \"d|Camera Index\"\n";
    }
    strText.insert(strText.find('\n', strText.find("Objects:")) + 1, strObjects);
    strText.insert(strText.find('\n', strText.find("Connections:")) + 1, strConnections);
    return strText;
}
} // namespace

// The camera switcher picks a camera node by its camera index (counted from 1, truncated); without a
// curve the first camera node, outside the list the producer perspective view. A camera aimed at a
// target node looks at it.
TEST_F(FbxSceneLoaderTest, TheCameraSwitcherPicksACameraAndTargetsAimCameras)
{
    const double d1 = 1.0, d2 = 2.0, dHalf = 0.5, d5 = 5.0;
    const struct
    {
        const char* m_szName;
        const double* m_pdIndex;
        float m_afEye[3];
    } c_aCases[] = {
        {"no curve", nullptr, {0, -10, 2}},    {"index 1", &d1, {0, -10, 2}},    {"index 2", &d2, {0, 0, 3}},
        {"index 0.5", &dHalf, {-30, -30, 30}}, {"index 5", &d5, {-30, -30, 30}},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_szName);
        const std::string strPath = m_cDir.filePath("switcher.fbx").toStdString();
        std::ofstream(strPath, std::ios::binary) << SwitcherSceneText(c.m_pdIndex);
        Load(strPath);
        ASSERT_TRUE(m_pScene->SelectAnimStack(0));
        ASSERT_TRUE(m_pScene->SetCurrentCamera("Camera Switcher"));
        SFbxCameraView sView;
        ASSERT_TRUE(m_pScene->EvaluateCurrentCamera(sView));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(sView.m_afEye[k], c.m_afEye[k], 1e-4f) << k;
    }
    // Still looks at Aim: the view centre is the target's place.
    ASSERT_TRUE(m_pScene->SetCurrentCamera("Still"));
    SFbxCameraView sView;
    ASSERT_TRUE(m_pScene->EvaluateCurrentCamera(sView));
    EXPECT_NEAR(sView.m_afCentre[0], 5.0f, 1e-4f);
    EXPECT_NEAR(sView.m_afCentre[1], 5.0f, 1e-4f);
    EXPECT_NEAR(sView.m_afCentre[2], 2.0f, 1e-4f);
    // Its up starts as the world's Z, whatever the camera node's own turn, and is made square to the
    // view: for the view (5, 5, -1) that is (5, 5, 50) normalised.
    const float fUp = 1.0f / std::sqrt(2550.0f);
    ExpectVec(sView.m_afUp, {5 * fUp, 5 * fUp, 50 * fUp}, 1e-4f, "up");

    // The target's link to the camera that aims at it makes no parent of the camera: the target
    // stands at its own place in the file's graph too.
    FbxFileScene cFile;
    std::string strError;
    ASSERT_TRUE(cFile.Read(m_cDir.filePath("switcher.fbx").toStdString(), strError)) << strError;
    const FbxFileObject* pAim = cFile.Find(905);
    ASSERT_NE(pAim, nullptr);
    const FbxMatrix mAim = cFile.WorldTransform(*pAim, 0.0);
    EXPECT_NEAR(mAim.m[0][3], 5.0, 1e-9);
    EXPECT_NEAR(mAim.m[1][3], 5.0, 1e-9);
    EXPECT_NEAR(mAim.m[2][3], 2.0, 1e-9);
}

// A camera's field of view follows its curve along the timeline, each key with its own interpolation:
// straight from key to key, held until the next key, a cubic segment with the key's slopes (degrees
// a second), weighted tangents or TCB keys, and frames between keys at hand-computed values.
TEST_F(FbxSceneLoaderTest, TheFieldOfViewFollowsItsCurve)
{
    struct SCase
    {
        const char* m_szName;
        std::string m_strKeys; // the curve's key records
        std::vector<std::pair<int, float>> m_vFrames;
    };
    auto Array = [](const char* szName, const char* szValues, int nCount)
    {
        return std::string("\t\tKey") + szName + ": *" + std::to_string(nCount) + " {\n\t\t\ta: " + szValues +
               "\n\t\t}\n";
    };
    const std::string strTwoKeys = Array("Time", "0,46186158000", 2) + Array("ValueFloat", "30,60", 2);
    const std::string strThreeKeys =
        Array("Time", "0,23093079000,46186158000", 3) + Array("ValueFloat", "30,60,90", 3);
    const std::string strFourKeys =
        Array("Time", "0,46186158000,92372316000,138558474000", 4) + Array("ValueFloat", "30,30,60,120", 4);
    const SCase aCases[] = {
        {"linear", strTwoKeys, {{0, 30.0f}, {15, 45.0f}, {30, 60.0f}}},
        // Leaving 30 at 90 degrees a second and arriving flat at 60: half way the Hermite blend gives
        // 30 / 2 + 90 / 8 + 60 / 2.
        {"cubic with slopes",
         strTwoKeys + Array("AttrFlags", "1032", 1) + Array("AttrDataFloat", "90,0,218434821,0", 4) +
             Array("AttrRefCount", "1", 1),
         {{0, 30.0f}, {15, 56.25f}, {30, 60.0f}}},
        // Weighted tangents (right weight 0.99, the next key's left 0.0001, both flat): a Bezier in time
        // and value, far from the plain cubic's 45 half way.
        {"weighted",
         strTwoKeys + Array("AttrFlags", "50332680", 1) + Array("AttrDataFloat", "0,0,75435,0", 4) +
             Array("AttrRefCount", "1", 1),
         {{15, 33.3652f}, {24, 41.4040f}}},
        // TCB keys: the slopes come from the neighbours (Kochanek-Bartels); between the second and the
        // third key of 30, 30, 60, 120: 41.25 plain, 43.125 at tension 0.5, 39.375 at continuity 0.5.
        {"tcb",
         strFourKeys + Array("AttrFlags", "520", 1) + Array("AttrDataFloat", "0,0,0,0", 4) +
             Array("AttrRefCount", "4", 1),
         {{45, 41.25f}}},
        {"tcb tension",
         strFourKeys + Array("AttrFlags", "520", 1) + Array("AttrDataFloat", "0.5,0,0,0", 4) +
             Array("AttrRefCount", "4", 1),
         {{45, 43.125f}}},
        {"tcb continuity",
         strFourKeys + Array("AttrFlags", "520", 1) + Array("AttrDataFloat", "0,0.5,0,0", 4) +
             Array("AttrRefCount", "4", 1),
         {{45, 39.375f}}},
        // The first key holds its value, the second runs straight to the third.
        {"constant then linear",
         strThreeKeys + Array("AttrFlags", "2,4", 2) + Array("AttrDataFloat", "0,0,0,0,0,0,0,0", 8) +
             Array("AttrRefCount", "1,2", 2),
         {{6, 30.0f}, {15, 60.0f}, {24, 78.0f}}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        SFbxFixtureScene sScene = MovingCameraScene();
        sScene.m_dStopFrame = 90.0;
        sScene.m_vCameras[0].m_fFieldOfView = 30.0f;
        sScene.m_vCameras[0].m_strExtraProperties = "\t\t\tP: \"ApertureMode\", \"enum\", \"\", \"\",2\n";
        std::string strText = FbxFixtureText(sScene);
        const size_t uiLayer = strText.find("AnimationLayer: ") + 16;
        const std::string strLayer = strText.substr(uiLayer, strText.find(',', uiLayer) - uiLayer);
        const size_t uiAttribute = strText.find("NodeAttribute: ") + 15;
        const std::string strAttribute =
            strText.substr(uiAttribute, strText.find(',', uiAttribute) - uiAttribute);
        const std::string strObjects =
            "\tAnimationCurveNode: 951, \"AnimCurveNode::FieldOfView\", \"\" {\n\t}\n"
            "\tAnimationCurve: 952, \"AnimCurve::\", \"\" {\n" +
            c.m_strKeys + "\t}\n";
        const std::string strConnections = "\tC: \"OO\",951," + strLayer + "\n\tC: \"OP\",951," +
                                           strAttribute +
                                           ", \"FieldOfView\"\n\tC: \"OP\",952,951, \"d|FieldOfView\"\n";
        strText.insert(strText.find('\n', strText.find("Objects:")) + 1, strObjects);
        strText.insert(strText.find('\n', strText.find("Connections:")) + 1, strConnections);
        const std::string strPath = m_cDir.filePath("zoom.fbx").toStdString();
        std::ofstream(strPath, std::ios::binary) << strText;
        Load(strPath);
        ASSERT_TRUE(m_pScene->SelectAnimStack(0));
        for (auto [nFrame, fFov] : c.m_vFrames)
        {
            SetFbxSceneFrame(m_pScene, nFrame);
            float fFieldOfView = 0, fAspect = 0, fNear = 0, fFar = 0;
            ASSERT_TRUE(ApplyFbxSceneCamera(m_pScene, "ShotCam", fFieldOfView, fAspect, fNear, fFar));
            EXPECT_NEAR(fFieldOfView, fFov, 1e-3f) << nFrame;
        }
    }
}

namespace
{
// The id of the first object whose record starts with szRecord ("AnimationLayer: ") in a fixture text.
std::string FirstId(const std::string& strText, const char* szRecord)
{
    const size_t uiStart = strText.find(szRecord) + std::strlen(szRecord);
    return strText.substr(uiStart, strText.find(',', uiStart) - uiStart);
}

// The fixture text with more objects (first in the file) and more connections.
std::string WithRecords(std::string strText, const std::string& strObjects, const std::string& strConnections)
{
    strText.insert(strText.find('\n', strText.find("Objects:")) + 1, strObjects);
    strText.insert(strText.find('\n', strText.find("Connections:")) + 1, strConnections);
    return strText;
}
} // namespace

TEST_F(FbxSceneLoaderTest, TheCameraKeepsItsCurvesSlopesAndTurnsTheLongWay)
{
    struct SCase
    {
        const char* m_szName;
        SFbxFixtureKey m_sStart, m_sEnd;
        std::string m_strKeyAttributes;
        std::vector<SFrameCase> m_vFrames;
    };
    const std::string strEaseInOut = "\t\tKeyAttrFlags: *1 {\n\t\t\ta: 1032\n\t\t}\n"
                                     "\t\tKeyAttrDataFloat: *4 {\n\t\t\ta: 0,0,218434821,0\n\t\t}\n"
                                     "\t\tKeyAttrRefCount: *1 {\n\t\t\ta: 2\n\t\t}\n";
    const SCase aCases[] = {
        // Cubic keys leaving and arriving flat: x = 10 (3 f^2 - 2 f^3), a third of the way 70 / 27, two
        // thirds 200 / 27 (straight keys would give 3.333 and 6.667).
        {"ease in and out",
         {0.0, {0, -10, 2}, {90, 0, 90}},
         {30.0, {10, -10, 2}, {90, 0, 90}},
         strEaseInOut,
         {{10, {70.0f / 27.0f, -10, 2}, {0, 1, 0}}, {20, {200.0f / 27.0f, -10, 2}, {0, 1, 0}}}},
        // A turn of 270 degrees about Z between two keys runs through 90 and 135 degrees; the short way
        // round would pass -45.
        {"turn of 270 degrees",
         {0.0, {0, -10, 2}, {90, 0, 0}},
         {30.0, {0, -10, 2}, {90, 0, 270}},
         "",
         {{10, {0, -10, 2}, {0, 1, 0}},
          {15, {0, -10, 2}, {-c_fHalf, c_fHalf, 0}},
          {20, {0, -10, 2}, {-1, 0, 0}}}},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        SFbxFixtureScene sScene = MovingCameraScene();
        SFbxFixtureCamera& rCamera = sScene.m_vCameras[0];
        std::copy(c.m_sStart.m_afTranslation, c.m_sStart.m_afTranslation + 3, rCamera.m_afTranslation);
        std::copy(c.m_sStart.m_afRotation, c.m_sStart.m_afRotation + 3, rCamera.m_afRotation);
        rCamera.m_vKeys = {c.m_sStart, c.m_sEnd};
        rCamera.m_strKeyAttributes = c.m_strKeyAttributes;
        Load(Write("curved.fbx", sScene));
        ASSERT_TRUE(m_pScene->SelectAnimStack(0));
        m_pScene->SetCurrentCamera("ShotCam");
        for (const SFrameCase& rFrame : c.m_vFrames)
        {
            SCOPED_TRACE(rFrame.nFrame);
            m_pScene->SetFrame(rFrame.nFrame);
            SFbxCameraView sView;
            ASSERT_TRUE(m_pScene->EvaluateCurrentCamera(sView));
            ExpectVec(sView.m_afEye, rFrame.vEye, 1e-3f, "eye");
            const float afForward[3] = {sView.m_afCentre[0] - sView.m_afEye[0],
                                        sView.m_afCentre[1] - sView.m_afEye[1],
                                        sView.m_afCentre[2] - sView.m_afEye[2]};
            ExpectVec(afForward, rFrame.vForward, 1e-4f, "direction");
            ExpectVec(sView.m_afUp, {0, 0, 1}, 1e-4f, "up");
        }
    }
}

TEST_F(FbxSceneLoaderTest, EveryStackIsListedAndSelectedByItsOwnNumber)
{
    // A stack that only zooms the lens moves no node.
    {
        SCOPED_TRACE("lens only");
        SFbxFixtureScene sScene = MovingCameraScene();
        sScene.m_vCameras[0].m_vKeys.clear();
        sScene.m_vCameras[0].m_fFieldOfView = 30.0f;
        sScene.m_vCameras[0].m_strExtraProperties = "\t\t\tP: \"ApertureMode\", \"enum\", \"\", \"\",2\n";
        const std::string strText = FbxFixtureText(sScene);
        const std::string strLayer = FirstId(strText, "AnimationLayer: ");
        const std::string strAttribute = FirstId(strText, "NodeAttribute: ");
        const std::string strPath = m_cDir.filePath("zoom.fbx").toStdString();
        std::ofstream(strPath, std::ios::binary)
            << WithRecords(strText,
                           "\tAnimationCurveNode: 951, \"AnimCurveNode::FieldOfView\", \"\" {\n\t}\n"
                           "\tAnimationCurve: 952, \"AnimCurve::\", \"\" {\n"
                           "\t\tKeyTime: *2 {\n\t\t\ta: 0,46186158000\n\t\t}\n"
                           "\t\tKeyValueFloat: *2 {\n\t\t\ta: 30,60\n\t\t}\n\t}\n",
                           "\tC: \"OO\",951," + strLayer + "\n\tC: \"OP\",951," + strAttribute +
                               ", \"FieldOfView\"\n\tC: \"OP\",952,951, \"d|FieldOfView\"\n");
        Load(strPath);
        ASSERT_EQ(m_pScene->GetAnimStackCount(), 1);
        EXPECT_EQ(m_pScene->GetAnimStackName(0), "Take 001");
        ASSERT_TRUE(m_pScene->SelectAnimStack(0));
        EXPECT_NEAR(m_pScene->GetStopTime(), 1.0, 1e-9);
        for (auto [nFrame, fExpected] : {std::pair{0, 30.0f}, {15, 45.0f}, {30, 60.0f}})
        {
            m_pScene->SetFrame(nFrame);
            float fFieldOfView = 0, fAspect = 0, fNear = 0, fFar = 0;
            ASSERT_TRUE(ApplyFbxSceneCamera(m_pScene, "ShotCam", fFieldOfView, fAspect, fNear, fFar));
            EXPECT_NEAR(fFieldOfView, fExpected, 1e-3f) << nFrame;
        }
    }
    // A first stack that moves nothing, then the one that moves the camera.
    {
        SCOPED_TRACE("idle stack first");
        const std::string strText = FbxFixtureText(MovingCameraScene());
        const std::string strPath = m_cDir.filePath("two-stacks.fbx").toStdString();
        std::ofstream(strPath, std::ios::binary)
            << WithRecords(strText,
                           "\tAnimationStack: 961, \"AnimStack::Idle\", \"\" {\n\t\tProperties70:  {\n"
                           "\t\t\tP: \"LocalStart\", \"KTime\", \"Time\", \"\",0\n"
                           "\t\t\tP: \"LocalStop\", \"KTime\", \"Time\", \"\",92372316000\n\t\t}\n\t}\n"
                           "\tAnimationLayer: 962, \"AnimLayer::BaseLayer\", \"\" {\n\t}\n",
                           "\tC: \"OO\",962,961\n");
        Load(strPath);
        ASSERT_EQ(m_pScene->GetAnimStackCount(), 2);
        EXPECT_EQ(m_pScene->GetAnimStackName(0), "Idle");
        EXPECT_EQ(m_pScene->GetAnimStackName(1), "Take 001");
        m_pScene->SetCurrentCamera("ShotCam");
        struct SStackCase
        {
            int32_t nStack;
            double dStop;
            SVec vEye;
        };
        for (const SStackCase& s : {SStackCase{1, 1.0, {5, -10, 2}}, SStackCase{0, 2.0, {0, -10, 2}},
                                    SStackCase{1, 1.0, {5, -10, 2}}})
        {
            SCOPED_TRACE(s.nStack);
            ASSERT_TRUE(m_pScene->SelectAnimStack(s.nStack));
            EXPECT_NEAR(m_pScene->GetStopTime(), s.dStop, 1e-9);
            m_pScene->SetFrame(15);
            SFbxCameraView sView;
            ASSERT_TRUE(m_pScene->EvaluateCurrentCamera(sView));
            ExpectVec(sView.m_afEye, s.vEye, 1e-4f, "eye");
        }
        EXPECT_FALSE(m_pScene->SelectAnimStack(2));
    }
}

// Connections in a circle are found however badly the text's braces match, so that such a file never
// reaches Assimp: a stray closing brace, a stray opening one, and the file's last brace missing.
TEST_F(FbxSceneLoaderTest, CirclesAreFoundInTextWhoseBracesDoNotMatch)
{
    const std::string strText = CyclicFbxFixtureText(true);
    const size_t uiConnections = strText.find("Connections:");
    ASSERT_NE(uiConnections, std::string::npos);
    struct SCase
    {
        const char* m_szName;
        std::string m_strText;
    };
    const SCase aCases[] = {
        {"stray closing brace", strText.substr(0, uiConnections) + "}\n}\n" + strText.substr(uiConnections)},
        {"stray opening brace", strText.substr(0, uiConnections) + "{\n" + strText.substr(uiConnections)},
        {"last brace missing", strText.substr(0, strText.rfind('}'))},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        const std::string strPath = m_cDir.filePath("braces.fbx").toStdString();
        std::ofstream(strPath, std::ios::binary) << c.m_strText;
        EXPECT_TRUE(RunsWithinAddressSpace(size_t(1) << 30,
                                           [&]()
                                           {
                                               alarm(120);
                                               TFbxSceneHolder pScene;
                                               CreateFbxScene(pScene, strPath);
                                               if (!pScene || pScene->ImportScene())
                                                   _exit(4);
                                           }));
        if (HasFailure())
            continue;
        CreateFbxScene(m_pScene, strPath);
        ASSERT_TRUE(m_pScene);
        EXPECT_FALSE(m_pScene->ImportScene());
        EXPECT_NE(m_pScene->GetImportError().find("circle"), std::string::npos) << m_pScene->GetImportError();
    }
}
