// Reading the text mesh file and compiling scene-object display models from it.

#include "assets/MeshTextFile.h"
#include "assets/Assets.h"
#include "assets/MeshFiles.h"

#include "eye/EyeSysApp.h"
#include "eye/EyeTextScanner.h"
#include "model/geometry/MeshInfo.h"
#include "model/tree/TreeModel.h"
#include "platform/OpenGL.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

namespace
{
// The next number of the current line; false when the line has none left.
bool NextLineNumber(EyeTextScanner& rScanner, float& rfValue)
{
    // A null token and an empty one both mean the end of the line. In that case rfValue keeps what
    // it held, which is how callers supply defaults. A token without digits still counts as a
    // number and reads as 0.
    const char* szToken = rScanner.NextWord(false);
    if (szToken == nullptr || *szToken == '\0')
        return false;
    // The mesh files' own reader: a "," decimal locale must not cut numbers short.
    rfValue = ReadMeshNumber(szToken);
    return true;
}
} // namespace

// Corners are shared only with corners read in the same call, because the lookup map is local.
// Vertices and triangles already in the level stay as they are, and the new indices point past the
// old vertices.
void ReadMeshTextFile(EyeTextScanner& rScanner, SMeshData& rLevel)
{
    if (rScanner.ReadLine() == nullptr)
        return;
    float fCount = 0.0f;
    // The negated comparison also rejects a NaN count, which must not reach the conversion to an
    // integer below. A fraction in the count is dropped there: 2.7 announces two triangles, so six
    // corner lines.
    if (!NextLineNumber(rScanner, fCount) || !(fCount >= 1.0f))
        return;
    // The reading ends with the file anyway: a count larger than the file holds reserves no more than
    // a modest block up front.
    const size_t nCorners = 3 * static_cast<size_t>(std::min(fCount, 1.0e9f));
    // A count of 12 reserves room for all 36 corners, while a huge one reserves only 65536 and the
    // vectors grow as lines actually arrive.
    const size_t nReserve = std::min<size_t>(nCorners, size_t(1) << 16);
    rLevel.m_vVertices.reserve(rLevel.m_vVertices.size() + nReserve);
    rLevel.m_vIndices.reserve(rLevel.m_vIndices.size() + nReserve);

    // Remembers where this call's indices begin, so that the trimming at the end cannot touch
    // triangles that were there before.
    const size_t nFirstIndex = rLevel.m_vIndices.size();
    std::map<SMeshVertex, uint32_t> mapShared;
    // The count is tested before the next line is read, so nothing after the last announced corner
    // is consumed.
    for (size_t nCorner = 0; nCorner < nCorners && rScanner.ReadLine() != nullptr; ++nCorner)
    {
        SMeshVertex sVertex;
        // Defaults for a short line: a corner with only eight numbers gets second texture
        // coordinates of 0, 0 and the colour 1, 1, 1.
        float afValues[13] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1};
        int nRead = 0;
        // The bound is tested first, so a fourteenth number is never stored. A failed read leaves
        // the default in its slot.
        while (nRead < 13 && NextLineNumber(rScanner, afValues[nRead]))
            ++nRead;
        if (nRead < 8)
            EyePrintf(g_pSysApp, "<error> Invalid mesh vertex data on line %d\n", static_cast<int>(nCorner) + 2);
        sVertex.m_vPosition = EyeVec3(afValues[0], afValues[1], afValues[2]);
        EyeVec3 vNormal(afValues[3], afValues[4], afValues[5]);
        const float fLength = std::sqrt(vNormal.x * vNormal.x + vNormal.y * vNormal.y + vNormal.z * vNormal.z);
        // A normal of length zero is kept as it is, since dividing by its length would give NaN
        // components.
        if (fLength != 0.0f)
            vNormal = EyeVec3(vNormal.x / fLength, vNormal.y / fLength, vNormal.z / fLength);
        sVertex.m_vNormal = vNormal;
        // The format has no binormal or tangent. Fixed zeros keep these fields from making
        // otherwise equal corners differ.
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
        // The size before the push is the index the new vertex will have.
        const uint32_t uiIndex = static_cast<uint32_t>(rLevel.m_vVertices.size());
        rLevel.m_vVertices.push_back(sVertex);
        rLevel.m_vIndices.push_back(uiIndex);
        mapShared.emplace(sVertex, uiIndex);
    }
    // A file that ends inside a triangle: its first corners make no triangle.
    rLevel.m_vIndices.resize(nFirstIndex + (rLevel.m_vIndices.size() - nFirstIndex) / 3 * 3);
}

// The list name is generated before the file is opened, so the failure path can return one too.
// The mesh only passes through a temporary level: each index is expanded to a full corner, which
// undoes the vertex sharing of the reader.
uint32_t LoadModelDisplayList(const std::string& strPath)
{
    const GLuint uiList = glGenLists(1);
    EyeTextScanner cScanner;
    // These three settings are the scanner state that ReadMeshTextFile requires of its caller.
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
    // The list opens only after reading has finished, so it records nothing but the corners.
    // GL_COMPILE stores the commands without drawing, and the stored values no longer depend on
    // sLevel.
    glNewList(uiList, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    for (uint32_t uiIndex : sLevel.m_vIndices)
    {
        const SMeshVertex& v = sLevel.m_vVertices[uiIndex];
        // glVertex3f completes a corner with the current normal and texture coordinates, so it has
        // to come last.
        glNormal3f(v.m_vNormal.x, v.m_vNormal.y, v.m_vNormal.z);
        glTexCoord2f(v.m_vTexCoords.x, v.m_vTexCoords.y);
        glVertex3f(v.m_vPosition.x, v.m_vPosition.y, v.m_vPosition.z);
    }
    glEnd();
    glEndList();
    return uiList;
}

namespace
{
// One number as printf's "%g" writes it (six significant digits), with "." whatever the locale.
void AppendMeshFileNumber(std::string& rstrOut, float fValue)
{
    // Six digits with sign, point and exponent, as in "-1.23457e-05", take 12 characters and fit
    // easily. to_chars writes no terminating zero, so the end of the text comes from result.ptr.
    char acBuffer[32];
    const auto result =
        std::to_chars(acBuffer, acBuffer + sizeof(acBuffer), fValue, std::chars_format::general, 6);
    rstrOut.append(acBuffer, result.ptr);
}

// szEnd follows the last number, so a blank chains several groups on one line and a line end
// closes it: 1, 0, 0 with a blank gives "1 0 0 ".
void AppendMeshFileNumbers(std::string& rstrOut, std::initializer_list<float> afValues, const char* szEnd)
{
    bool bFirst = true;
    for (float fValue : afValues)
    {
        if (!bFirst)
            rstrOut += ' ';
        AppendMeshFileNumber(rstrOut, fValue);
        bFirst = false;
    }
    rstrOut += szEnd;
}

// OBJ counts from 1, and position, texture coordinates and normal are written once per vertex, so
// one number serves all three: vertex 4 becomes "5/5/5".
void AppendObjCorner(std::string& rstrOut, uint32_t uiVertex)
{
    const std::string strNumber = std::to_string(uiVertex + 1);
    rstrOut += strNumber + "/" + strNumber + "/" + strNumber;
}
} // namespace

bool WriteMeshAssetFile(const CAssets* pAssets, const SMeshInfo& rMesh, int nLevel,
                        const std::string& strPath)
{
    // Checked before the file is opened, so a bad level number creates no file. Passing it also
    // proves that level 0, used for the scale below, exists.
    if (strPath.empty() || nLevel < 0 || nLevel >= static_cast<int>(rMesh.m_vLods.size()))
        return false;
    std::FILE* pFile = std::fopen(strPath.c_str(), "w");
    if (pFile == nullptr)
    {
        EyePrintf(g_pSysApp, "<error> Could not save file [%s]\n", strPath.c_str());
        return false;
    }
    const SMeshData& rLevel = rMesh.m_vLods[static_cast<size_t>(nLevel)];
    // The level's unitizing base brings the positions back to their size in the file.
    const float fScale =
        rMesh.m_bUnitized && nLevel != 0 ? rLevel.m_fOrigScale : rMesh.m_vLods[0].m_fOrigScale;
    const size_t nVertices = rLevel.m_vVertices.size();
    std::string strOut;
    std::string strExtension = GetSuffixAfterLast(strPath, '.');
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // plain char can hold.
    for (char& c : strExtension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (strExtension == "gxh")
    {
        // The reader multiplies this count by three to know how many corner lines to expect: 36
        // indices announce 12 triangles.
        strOut += std::to_string(rLevel.m_vIndices.size() / 3) + "\n";
        for (uint32_t uiIndex : rLevel.m_vIndices)
        {
            if (uiIndex >= nVertices)
                continue;
            const SMeshVertex& v = rLevel.m_vVertices[uiIndex];
            // Only positions carry the scale; normals and texture coordinates do not depend on
            // size. The trailing blanks keep all 13 numbers on one line.
            AppendMeshFileNumbers(
                strOut, {fScale * v.m_vPosition.x, fScale * v.m_vPosition.y, fScale * v.m_vPosition.z}, " ");
            AppendMeshFileNumbers(strOut, {v.m_vNormal.x, v.m_vNormal.y, v.m_vNormal.z}, " ");
            AppendMeshFileNumbers(strOut, {v.m_vTexCoords.x, v.m_vTexCoords.y}, " ");
            AppendMeshFileNumbers(strOut, {v.m_vTexCoords2.x, v.m_vTexCoords2.y}, " ");
            AppendMeshFileNumbers(strOut, {v.m_vColor.x, v.m_vColor.y, v.m_vColor.z}, "\n");
        }
    }
    else
    {
        // Vertices go out in array order, one "v", "vn" and "vt" each. AppendObjCorner relies on
        // these three lists staying in step.
        for (const SMeshVertex& v : rLevel.m_vVertices)
        {
            strOut += "v ";
            AppendMeshFileNumbers(
                strOut, {fScale * v.m_vPosition.x, fScale * v.m_vPosition.y, fScale * v.m_vPosition.z}, "\n");
            strOut += "vn ";
            AppendMeshFileNumbers(strOut, {v.m_vNormal.x, v.m_vNormal.y, v.m_vNormal.z}, "\n");
            strOut += "vt ";
            AppendMeshFileNumbers(strOut, {v.m_vTexCoords.x, v.m_vTexCoords.y}, "\n");
        }
        const CTreeModel* pModel = pAssets != nullptr ? pAssets->GetTreeModel() : nullptr;
        if (pModel != nullptr && pModel->UseQuadsForMeshes())
        {
            // Adding to i instead of subtracting from the size avoids unsigned wraparound on an
            // empty list, and leaves out an incomplete last quad.
            for (size_t i = 0; i + 3 < rLevel.m_vQuadIndices.size(); i += 4)
            {
                const uint32_t* q = &rLevel.m_vQuadIndices[i];
                strOut += "f ";
                AppendObjCorner(strOut, q[0]);
                strOut += ' ';
                AppendObjCorner(strOut, q[1]);
                strOut += ' ';
                AppendObjCorner(strOut, q[2]);
                // A quad that repeats its last corner is really a triangle: indices 4, 5, 6, 6
                // give "f 5/5/5 6/6/6 7/7/7".
                if (q[2] != q[3])
                {
                    strOut += ' ';
                    AppendObjCorner(strOut, q[3]);
                }
                strOut += "\n";
            }
        }
        else
        {
            for (size_t i = 0; i + 2 < rLevel.m_vIndices.size(); i += 3)
            {
                strOut += "f ";
                AppendObjCorner(strOut, rLevel.m_vIndices[i]);
                strOut += ' ';
                AppendObjCorner(strOut, rLevel.m_vIndices[i + 1]);
                strOut += ' ';
                AppendObjCorner(strOut, rLevel.m_vIndices[i + 2]);
                strOut += "\n";
            }
        }
    }
    const bool bWritten = std::fwrite(strOut.data(), 1, strOut.size(), pFile) == strOut.size();
    // Closing flushes buffered output, so a full disk may show only here. It is a statement of its
    // own so that the file is closed even after a failed write.
    const bool bClosed = std::fclose(pFile) == 0;
    if (!bWritten || !bClosed)
    {
        EyePrintf(g_pSysApp, "<error> Could not save file [%s]\n", strPath.c_str());
        return false;
    }
    return true;
}
