// Reading the text mesh file and compiling scene-object display models from it.

#include "assets/MeshTextFile.h"

#include "eye/EyeSysApp.h"
#include "eye/EyeTextScanner.h"
#include "model/geometry/MeshInfo.h"
#include "platform/OpenGL.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace
{
// The next number of the current line; false when the line has none left.
bool NextLineNumber(EyeTextScanner& rScanner, float& rfValue)
{
    const char* szToken = rScanner.NextWord(false);
    if (szToken == nullptr || *szToken == '\0')
        return false;
    rfValue = std::strtof(szToken, nullptr);
    return true;
}
} // namespace

void ReadMeshTextFile(EyeTextScanner& rScanner, SMeshData& rLevel)
{
    if (rScanner.ReadLine() == nullptr)
        return;
    float fCount = 0.0f;
    if (!NextLineNumber(rScanner, fCount) || !(fCount >= 1.0f))
        return;
    // The reading ends with the file anyway: a count larger than the file holds reserves no more than
    // a modest block up front.
    const size_t nCorners = 3 * static_cast<size_t>(std::min(fCount, 1.0e9f));
    const size_t nReserve = std::min<size_t>(nCorners, size_t(1) << 16);
    rLevel.m_vVertices.reserve(rLevel.m_vVertices.size() + nReserve);
    rLevel.m_vIndices.reserve(rLevel.m_vIndices.size() + nReserve);

    std::map<SMeshVertex, uint32_t> mapShared;
    for (size_t nCorner = 0; nCorner < nCorners && rScanner.ReadLine() != nullptr; ++nCorner)
    {
        SMeshVertex sVertex;
        float afValues[13] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1};
        int nRead = 0;
        while (nRead < 13 && NextLineNumber(rScanner, afValues[nRead]))
            ++nRead;
        if (nRead < 8)
            EyePrintf(g_pSysApp, "<error> Invalid mesh vertex data on line %d\n", static_cast<int>(nCorner) + 2);
        sVertex.m_vPosition = EyeVec3(afValues[0], afValues[1], afValues[2]);
        EyeVec3 vNormal(afValues[3], afValues[4], afValues[5]);
        const float fLength = std::sqrt(vNormal.x * vNormal.x + vNormal.y * vNormal.y + vNormal.z * vNormal.z);
        if (fLength != 0.0f)
            vNormal = EyeVec3(vNormal.x / fLength, vNormal.y / fLength, vNormal.z / fLength);
        sVertex.m_vNormal = vNormal;
        sVertex.m_vBinormal = EyeVec3(0.0f, 0.0f, 0.0f);
        sVertex.m_vTangent = EyeVec3(0.0f, 0.0f, 0.0f);
        sVertex.m_vTexCoords = EyeVec2(afValues[6], afValues[7]);
        sVertex.m_vTexCoords2 = EyeVec2(afValues[8], afValues[9]);
        sVertex.m_vColor = EyeVec3(afValues[10], afValues[11], afValues[12]);
        rLevel.m_cOrigExtents.Include(sVertex.m_vPosition);

        const auto it = mapShared.find(sVertex);
        if (it != mapShared.end())
        {
            rLevel.m_vIndices.push_back(it->second);
            continue;
        }
        const uint32_t uiIndex = static_cast<uint32_t>(rLevel.m_vVertices.size());
        rLevel.m_vVertices.push_back(sVertex);
        rLevel.m_vIndices.push_back(uiIndex);
        mapShared.emplace(sVertex, uiIndex);
    }
}

uint32_t LoadModelDisplayList(const std::string& strPath)
{
    const GLuint uiList = glGenLists(1);
    EyeTextScanner cScanner;
    cScanner.SetNumbersAsReal(true);
    cScanner.SetBlankSeparates(true);
    cScanner.SetQuotedStrings(true);
    if (strPath.empty() || !cScanner.Open(strPath.c_str()))
    {
        EyePrintf(g_pSysApp, "<error>Failed to load model '%s'.\n", strPath.c_str());
        return uiList;
    }
    SMeshData sLevel;
    ReadMeshTextFile(cScanner, sLevel);
    cScanner.Close();
    glNewList(uiList, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    for (uint32_t uiIndex : sLevel.m_vIndices)
    {
        const SMeshVertex& v = sLevel.m_vVertices[uiIndex];
        glNormal3f(v.m_vNormal.x, v.m_vNormal.y, v.m_vNormal.z);
        glTexCoord2f(v.m_vTexCoords.x, v.m_vTexCoords.y);
        glVertex3f(v.m_vPosition.x, v.m_vPosition.y, v.m_vPosition.z);
    }
    glEnd();
    glEndList();
    return uiList;
}
