/*
 * Builds a small ASCII FBX scene with cameras, optional rig parents and keyed animation as text,
 * for tests to use directly or from a file. FbxFixtureText writes each object under a fresh id and
 * notes its links in a second stream at the same time, which is appended as the Connections
 * section once all objects are out. MovingCameraScene supplies a ready scene, and
 * CyclicFbxFixtureText spoils the text of that scene by inserting a link that closes a loop.
 */
#include "support/FbxCameraFixture.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>

namespace
{
// FBX time: ticks per second.
constexpr int64_t c_nTicksPerSecond = 46186158000LL;

void IntSetting(std::ostringstream& s, const char* szName, int nValue)
{
    s << "\t\tP: \"" << szName << "\", \"int\", \"Integer\", \"\"," << nValue << "\n";
}

// The name is written twice because these properties use their own name as their type. pafValue
// must point to three floats.
void Vector(std::ostringstream& s, const char* szName, const float* pafValue)
{
    s << "\t\t\tP: \"" << szName << "\", \"" << szName << "\", \"\", \"A\"," << pafValue[0] << ","
      << pafValue[1] << "," << pafValue[2] << "\n";
}

void Number(std::ostringstream& s, const char* szName, float fValue)
{
    s << "\t\t\tP: \"" << szName << "\", \"double\", \"Number\", \"\"," << fValue << "\n";
}

// Hands out ids unique within one text. They start well above 0, which stands for the scene root
// in the connections.
struct SIds
{
    int64_t m_nNext = 1000;
    int64_t Take() { return m_nNext++; }
};
} // namespace

std::string FbxFixtureText(const SFbxFixtureScene& rScene)
{
    std::ostringstream s;
    // Nine significant digits are enough for a float to read back as the same value.
    s.precision(9);
    // Links are gathered here while the objects are written, since both need the same ids but
    // belong to different sections.
    std::ostringstream c; // connections
    SIds cIds;
    s << "; FBX 7.4.0 project file\n"
      << "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7400\n\tCreator: \"grovix "
         "tests\"\n}\n"
      << "GlobalSettings:  {\n\tVersion: 1000\n\tProperties70:  {\n";
    IntSetting(s, "UpAxis", rScene.m_nUpAxis);
    IntSetting(s, "UpAxisSign", rScene.m_nUpAxisSign);
    IntSetting(s, "FrontAxis", rScene.m_nFrontAxis);
    IntSetting(s, "FrontAxisSign", rScene.m_nFrontAxisSign);
    IntSetting(s, "CoordAxis", rScene.m_nCoordAxis);
    IntSetting(s, "CoordAxisSign", rScene.m_nCoordAxisSign);
    s << "\t\tP: \"UnitScaleFactor\", \"double\", \"Number\", \"\",1\n"
      << "\t\tP: \"TimeMode\", \"enum\", \"\", \"\"," << rScene.m_nTimeMode << "\n\t}\n}\n";

    s << "Objects:  {\n";
    const int64_t nStack = cIds.Take(), nLayer = cIds.Take();
    // Turns a frame number into FBX ticks. Adding 0.5 before the cast rounds frames from 0 up to
    // the nearest tick; frame 30 at 30 frames per second is one second, 46186158000 ticks.
    const auto Ticks = [&rScene](double dFrame)
    { return int64_t(dFrame / rScene.m_dFramesPerSecond * double(c_nTicksPerSecond) + 0.5); };
    s << "\tAnimationStack: " << nStack << ", \"AnimStack::" << rScene.m_strStackName << "\", \"\" {\n"
      << "\t\tProperties70:  {\n"
      << "\t\t\tP: \"LocalStart\", \"KTime\", \"Time\", \"\"," << Ticks(rScene.m_dStartFrame) << "\n"
      << "\t\t\tP: \"LocalStop\", \"KTime\", \"Time\", \"\"," << Ticks(rScene.m_dStopFrame)
      << "\n\t\t}\n\t}\n"
      << "\tAnimationLayer: " << nLayer << ", \"AnimLayer::BaseLayer\", \"\" {\n\t}\n";
    // An OO link names the child first and then the parent, here the layer under its stack.
    c << "\tC: \"OO\"," << nLayer << "," << nStack << "\n";

    for (const SFbxFixtureCamera& rCamera : rScene.m_vCameras)
    {
        // Stays 0, the scene root, unless a rig is written below and becomes the camera's parent.
        int64_t nParent = 0;
        if (!rCamera.m_strRig.empty())
        {
            // The rig is a Null model that carries only a translation. It goes under the root and
            // the camera model goes under it, so the camera's own transform is relative to the
            // rig.
            const int64_t nRig = cIds.Take(), nRigAttribute = cIds.Take();
            s << "\tNodeAttribute: " << nRigAttribute << ", \"NodeAttribute::" << rCamera.m_strRig
              << "\", \"Null\" {\n\t\tTypeFlags: \"Null\"\n\t}\n"
              << "\tModel: " << nRig << ", \"Model::" << rCamera.m_strRig << "\", \"Null\" {\n"
              << "\t\tVersion: 232\n\t\tProperties70:  {\n";
            Vector(s, "Lcl Translation", rCamera.m_afRigTranslation);
            s << "\t\t}\n\t}\n";
            c << "\tC: \"OO\"," << nRig << ",0\n\tC: \"OO\"," << nRigAttribute << "," << nRig << "\n";
            nParent = nRig;
        }
        const int64_t nModel = cIds.Take(), nAttribute = cIds.Take();
        s << "\tNodeAttribute: " << nAttribute << ", \"NodeAttribute::" << rCamera.m_strName
          << "\", \"Camera\" {\n\t\tProperties70:  {\n"
          << "\t\t\tP: \"FieldOfView\", \"FieldOfView\", \"\", \"A\"," << rCamera.m_fFieldOfView << "\n";
        Number(s, "AspectWidth", rCamera.m_fAspectWidth);
        Number(s, "AspectHeight", rCamera.m_fAspectHeight);
        Number(s, "NearPlane", rCamera.m_fNear);
        Number(s, "FarPlane", rCamera.m_fFar);
        // Goes in unchanged inside the open Properties70 block, so it must consist of whole
        // property lines, each with its line break.
        s << rCamera.m_strExtraProperties;
        s << "\t\t}\n\t\tTypeFlags: \"Camera\"\n\t}\n"
          << "\tModel: " << nModel << ", \"Model::" << rCamera.m_strName << "\", \"Camera\" {\n"
          << "\t\tVersion: 232\n\t\tProperties70:  {\n";
        Vector(s, "Lcl Translation", rCamera.m_afTranslation);
        Vector(s, "Lcl Rotation", rCamera.m_afRotation);
        s << "\t\t}\n\t}\n";
        c << "\tC: \"OO\"," << nModel << "," << nParent << "\n\tC: \"OO\"," << nAttribute << "," << nModel
          << "\n";
        // A camera without keys keeps the static transform written above and gets no curve nodes
        // or curves.
        if (rCamera.m_vKeys.empty())
            continue;
        // One curve node per transform part, one curve per axis.
        const char* const aszParts[2] = {"Lcl Translation", "Lcl Rotation"};
        const char* const aszNodes[2] = {"T", "R"};
        for (int nPart = 0; nPart < 2; ++nPart)
        {
            const int64_t nCurveNode = cIds.Take();
            // The first key supplies the curve node's default values; the animated values come
            // from the curves linked to it.
            const float* pafFirst =
                nPart == 0 ? rCamera.m_vKeys.front().m_afTranslation : rCamera.m_vKeys.front().m_afRotation;
            s << "\tAnimationCurveNode: " << nCurveNode << ", \"AnimCurveNode::" << aszNodes[nPart]
              << "\", \"\" {\n\t\tProperties70:  {\n";
            const char* const aszAxes[3] = {"d|X", "d|Y", "d|Z"};
            for (int a = 0; a < 3; ++a)
                s << "\t\t\tP: \"" << aszAxes[a] << "\", \"Number\", \"\", \"A\"," << pafFirst[a] << "\n";
            s << "\t\t}\n\t}\n";
            // The node is linked twice: OO puts it in the animation layer, and OP ties it to the
            // named transform property of the camera model.
            c << "\tC: \"OO\"," << nCurveNode << "," << nLayer << "\n"
              << "\tC: \"OP\"," << nCurveNode << "," << nModel << ", \"" << aszParts[nPart] << "\"\n";
            for (int a = 0; a < 3; ++a)
            {
                const int64_t nCurve = cIds.Take();
                const size_t n = rCamera.m_vKeys.size();
                // Each curve holds one axis. Its times and values are parallel lists of n entries
                // in the order of m_vKeys, which is not sorted here, so the keys should be given
                // in rising frame order.
                s << "\tAnimationCurve: " << nCurve
                  << ", \"AnimCurve::\", \"\" {\n\t\tDefault: 0\n\t\tKeyVer: 4008\n"
                  << "\t\tKeyTime: *" << n << " {\n\t\t\ta: ";
                for (size_t k = 0; k < n; ++k)
                    s << (k > 0 ? "," : "") << Ticks(rCamera.m_vKeys[k].m_dFrame);
                s << "\n\t\t}\n\t\tKeyValueFloat: *" << n << " {\n\t\t\ta: ";
                for (size_t k = 0; k < n; ++k)
                {
                    const SFbxFixtureKey& rKey = rCamera.m_vKeys[k];
                    s << (k > 0 ? "," : "") << (nPart == 0 ? rKey.m_afTranslation[a] : rKey.m_afRotation[a]);
                }
                // The key attributes are also inserted unchanged, between the value list and the
                // closing brace of the curve.
                s << "\n\t\t}\n" << rCamera.m_strKeyAttributes << "\t}\n";
                // Links the curve to one channel of its node, so "d|X" takes the curve for the
                // first component.
                c << "\tC: \"OP\"," << nCurve << "," << nCurveNode << ", \"" << aszAxes[a] << "\"\n";
            }
        }
    }
    // The links can go out only now, when every object has its id.
    s << "}\nConnections:  {\n" << c.str() << "}\n";
    return s.str();
}

// Replaces an existing file. Binary mode keeps the line breaks as written, so the file matches the
// text byte for byte.
bool WriteFbxFixture(const std::string& strPath, const SFbxFixtureScene& rScene)
{
    std::ofstream cFile(strPath, std::ios::binary | std::ios::trunc);
    if (!cFile)
        return false;
    cFile << FbxFixtureText(rScene);
    return bool(cFile);
}

// One camera with two keys, 30 frames apart, that moves along X while it turns about Z.
SFbxFixtureScene MovingCameraScene()
{
    SFbxFixtureScene sScene;
    SFbxFixtureCamera sCamera;
    sCamera.m_strName = "ShotCam";
    // Rotating X by 90 then Z by 90 turns the camera's +X (its view) onto +Y and its +Y (up) onto +Z.
    const SFbxFixtureKey sStart{0.0, {0.0f, -10.0f, 2.0f}, {90.0f, 0.0f, 90.0f}};
    // By the last key the camera has moved 10 units along X and turned another 90 degrees about Z,
    // so its view goes from +Y to -X while its up stays +Z.
    const SFbxFixtureKey sEnd{30.0, {10.0f, -10.0f, 2.0f}, {90.0f, 0.0f, 180.0f}};
    // The static transform repeats the first key, so a reader that ignores the animation sees the
    // pose of frame 0.
    std::copy(sStart.m_afTranslation, sStart.m_afTranslation + 3, sCamera.m_afTranslation);
    std::copy(sStart.m_afRotation, sStart.m_afRotation + 3, sCamera.m_afRotation);
    sCamera.m_vKeys = {sStart, sEnd};
    sScene.m_vCameras.push_back(sCamera);
    return sScene;
}

// The fixture text with an object connected to itself (the first model), or a model connected to its
// own camera attribute and back.
std::string CyclicFbxFixtureText(bool bSelf)
{
    std::string strText = FbxFixtureText(MovingCameraScene());
    const size_t uiModel = strText.find("Model: ");
    const size_t uiAttribute = strText.find("NodeAttribute: ");
    if (uiModel == std::string::npos || uiAttribute == std::string::npos)
        return std::string();
    // Takes the digits between the label and the next comma: 7 is the length of "Model: ", so
    // "Model: 1002," gives "1002". The 15 below is the length of "NodeAttribute: ".
    const std::string strModel = strText.substr(uiModel + 7, strText.find(',', uiModel) - uiModel - 7);
    const std::string strAttribute =
        strText.substr(uiAttribute + 15, strText.find(',', uiAttribute) - uiAttribute - 15);
    // The text already links the attribute under its model. The second form adds the model under
    // the attribute, which closes a loop of two; the first makes the model its own parent.
    const std::string strExtra = bSelf ? "\tC: \"OO\"," + strModel + "," + strModel + "\n"
                                       : "\tC: \"OO\"," + strModel + "," + strAttribute + "\n";
    const size_t uiConnections = strText.find("Connections:");
    const size_t uiBrace = strText.find('\n', uiConnections);
    // The extra link goes directly after the line that opens the section, ahead of the regular
    // ones.
    strText.insert(uiBrace + 1, strExtra);
    return strText;
}
