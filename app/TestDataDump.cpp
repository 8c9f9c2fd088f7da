/*
 * Turns a bounding box into camera framing and supplies the fixed render mode list, the image
 * names and the view layout; no function depends on another having run first.
 */
#include "app/TestDataDump.h"

#include <algorithm>
#include <cmath>

STestDumpFraming TestDumpFraming(const EyeBounds& cBox)
{
    STestDumpFraming s;
    float dx = 0.0f, dy = 0.0f, dz = 0.0f;
    if (cBox.IsValid())
    {
        s.m_vCenter = cBox.GetCenter();
        const EyeVec3 vSize = cBox.GetSize();
        dx = vSize.x;
        dy = vSize.y;
        dz = vSize.z;
    }
    s.m_fRadius = 0.5f * std::sqrt(dx * dx + dy * dy);
    s.m_fExtent = std::max(s.m_fRadius, 0.5f * dz);
    // Without a horizontal extent the camera would stand in the centre with near equal to far.
    constexpr float c_fTiny = 1e-6f;
    if (!(s.m_fExtent > c_fTiny))
        s.m_fExtent = 1.0f;
    // Comes after the extent is settled because it borrows it: a 0 x 0 x 10 box has radius 0 and
    // extent 5, so the radius becomes 5.
    if (!(s.m_fRadius > c_fTiny))
        s.m_fRadius = s.m_fExtent;
    return s;
}

const std::vector<std::string>& TestDumpRenderModes()
{
    static const std::vector<std::string> s_vModes = {"_Material/____Opacity.fx", "_Material/____Color.fx",
                                                      "_Material/___Normal.fx", "___AO.fx"};
    return s_vModes;
}

std::string TestDumpImageName(const std::string& strRenderMode)
{
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
    // kept.
    std::string strName = strRenderMode.substr(strRenderMode.find_last_of("/\\") + 1);
    const size_t uiDot = strName.rfind('.');
    if (uiDot != std::string::npos)
        strName.resize(uiDot);
    strName.erase(std::remove(strName.begin(), strName.end(), '_'), strName.end());
    return strName;
}

void TestDumpQuadrant(int j, int& rnX, int& rnY)
{
    rnX = (j == 1 || j == 3) ? 512 : 0;
    rnY = (j >= 2) ? 512 : 0;
}
