// The Wavefront OBJ reader of mesh assets and the decimal reader the mesh files share.

#include "assets/Assets.h"
#include "assets/MeshFiles.h"

#include "eye/EyeTextScanner.h"
#include "model/geometry/MeshInfo.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The value is built digit by digit, then scaled by the exponent, and the sign is applied last:
// "-1.5e2" goes through 1, 1.5 and 150 to -150.
float ReadMeshNumber(const char*& rpText, bool bBlanksAfterExponent)
{
    const char* p = rpText;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    bool bNegative = false;
    if (*p == '-' || *p == '+')
        bNegative = *p++ == '-';
    float fValue = 0.0f;
    while (*p >= '0' && *p <= '9')
        fValue = fValue * 10.0f + static_cast<float>(*p++ - '0');
    if (*p == '.')
    {
        ++p;
        // fPlace is the worth of the next fraction digit: ".25" adds 0.2, then 0.05.
        float fPlace = 0.1f;
        while (*p >= '0' && *p <= '9')
        {
            fValue += fPlace * static_cast<float>(*p++ - '0');
            fPlace *= 0.1f;
        }
    }
    if (*p == 'e' || *p == 'E')
    {
        // The exponent is scanned with a pointer of its own. If no digit follows the "e", p stays
        // put, so "3em" reads as 3 and leaves the caller at the "e".
        const char* pExponent = p + 1;
        if (bBlanksAfterExponent)
        {
            while (*pExponent == ' ' || *pExponent == '\t')
                ++pExponent;
        }
        bool bNegativeExponent = false;
        if (*pExponent == '-' || *pExponent == '+')
            bNegativeExponent = *pExponent++ == '-';
        if (*pExponent >= '0' && *pExponent <= '9')
        {
            int nExponent = 0;
            while (*pExponent >= '0' && *pExponent <= '9')
            {
                // Far beyond the float range already: more digits change nothing.
                if (nExponent < 100000)
                    nExponent = nExponent * 10 + (*pExponent - '0');
                ++pExponent;
            }
            fValue *= std::pow(10.0f, static_cast<float>(bNegativeExponent ? -nExponent : nExponent));
            p = pExponent;
        }
    }
    rpText = p;
    return bNegative ? -fValue : fValue;
}

namespace
{
// One corner of an OBJ face: position, normal and texture-coordinate indices, -1 for none.
struct SObjCorner
{
    // Zero-based after ReadObjCorner. Signed and 64 bits wide, so that both -1 and an index far
    // outside the lists can be held until they are checked.
    int64_t m_nPosition = -1;
    int64_t m_nNormal = -1;
    int64_t m_nTexCoords = -1;
};

// The next number of the line, 0 when the line has none left.
float NextObjNumber(EyeTextScanner& rScanner)
{
    // A short line is filled up with zeros: "v 1 2" gives the position 1, 2, 0.
    const char* szToken = rScanner.NextWord(false);
    if (szToken == nullptr)
        return 0.0f;
    return ReadMeshNumber(szToken);
}

// One index field of a corner as written (digits after a sign; a fraction is dropped), 0 when empty.
int64_t ReadObjIndex(const char*& p)
{
    bool bNegative = false;
    if (*p == '-' || *p == '+')
        bNegative = *p++ == '-';
    int64_t nValue = 0;
    while (*p >= '0' && *p <= '9')
    {
        // Beyond any list the reader can hold: stays out of range.
        if (nValue < (int64_t(1) << 40))
            nValue = nValue * 10 + (*p - '0');
        ++p;
    }
    // Skips the rest of the field so that p stands on the "/" or the end, where ReadObjCorner
    // continues: "12.0/3" reads as 12 and stops at the slash.
    while (*p != '\0' && *p != '/')
        ++p;
    return bNegative ? -nValue : nValue;
}

// A file index made 0-based: negative ones count back from the elements read so far (-1 the last,
// counting back past the first names the first); 0 gives -1, none.
int64_t ResolveObjIndex(int64_t nFileIndex, size_t nCount)
{
    // With 8 elements read so far, 1 gives 0, -1 gives 7, -8 gives 0, and -10 is held at 0 too.
    if (nFileIndex > 0)
        return nFileIndex - 1;
    if (nFileIndex < 0)
        return std::max<int64_t>(static_cast<int64_t>(nCount) + nFileIndex, 0);
    return -1;
}

// The fields come in the order position, texture coordinates, normal, and the last two may be
// absent: "3//5" gives position 2, no texture coordinates and normal 4. The counts are those at
// the moment the face is read, as negative indices need.
SObjCorner ReadObjCorner(const char* szToken, size_t nPositions, size_t nNormals, size_t nTexCoords)
{
    SObjCorner sCorner;
    const char* p = szToken;
    sCorner.m_nPosition = ResolveObjIndex(ReadObjIndex(p), nPositions);
    if (*p == '/')
    {
        ++p;
        if (*p != '/')
            sCorner.m_nTexCoords = ResolveObjIndex(ReadObjIndex(p), nTexCoords);
        if (*p == '/')
        {
            ++p;
            sCorner.m_nNormal = ResolveObjIndex(ReadObjIndex(p), nNormals);
        }
    }
    // A normal or texture index past what has been read so far falls back to none. The position
    // index is not checked here; ReadObjMesh does that once the file's positions are all known.
    // The casts keep -1 from being compared as a huge unsigned number.
    if (sCorner.m_nNormal >= static_cast<int64_t>(nNormals))
        sCorner.m_nNormal = -1;
    if (sCorner.m_nTexCoords >= static_cast<int64_t>(nTexCoords))
        sCorner.m_nTexCoords = -1;
    return sCorner;
}

bool IsObjKeywordText(const char* szToken)
{
    // Read as unsigned bytes, so that those from 128 up compare as greater than 126 and not as
    // negative.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(szToken); *p != 0; ++p)
    {
        const bool bControl = *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r';
        if (!bControl && (*p < 32 || *p > 126))
            return false;
    }
    return true;
}

bool EqualsIgnoringCase(const std::string& strA, const std::string& strB)
{
    if (strA.size() != strB.size())
        return false;
    for (size_t i = 0; i < strA.size(); ++i)
    {
        if (std::tolower(static_cast<unsigned char>(strA[i])) !=
            std::tolower(static_cast<unsigned char>(strB[i])))
            return false;
    }
    return true;
}

} // namespace

// Works in two stages: the file is first collected in local lists, then checked and turned into
// vertices and indices. The level is written only after the last early return, which is what
// leaves it unchanged when the file is refused.
void ReadObjMesh(EyeTextScanner& rScanner, SMeshData& rLevel)
{
    const std::string strSelector = GetSuffixAfterLast(rLevel.m_strFilename, '#');
    // With a selector, faces ahead of the first matching "g" line are left out; without one, all
    // faces are taken.
    bool bAccepting = strSelector.empty();
    std::vector<EyeVec3> vPositions;
    std::vector<EyeVec3> vNormals;
    std::vector<EyeVec2> vTexCoords;
    std::vector<std::vector<SObjCorner>> vFaces;
    // Works on a copy, stored back only on success. It grows by each position in the file, also
    // those used only by groups that are not selected.
    EyeBounds cBox = rLevel.m_cOrigExtents;

    while (rScanner.ReadLine() != nullptr)
    {
        const char* szKeyword = rScanner.NextWord(false);
        if (szKeyword == nullptr || *szKeyword == '\0')
            continue;
        // A binary or non-ASCII file gives nothing at all.
        if (!IsObjKeywordText(szKeyword))
            return;
        const std::string strKeyword = szKeyword;
        if (EqualsIgnoringCase(strKeyword, "v"))
        {
            EyeVec3 v;
            v.x = NextObjNumber(rScanner);
            v.y = NextObjNumber(rScanner);
            v.z = NextObjNumber(rScanner);
            vPositions.push_back(v);
            cBox.Include(v);
        }
        else if (EqualsIgnoringCase(strKeyword, "vn"))
        {
            EyeVec3 v;
            v.x = NextObjNumber(rScanner);
            v.y = NextObjNumber(rScanner);
            v.z = NextObjNumber(rScanner);
            vNormals.push_back(v.Normalized());
        }
        else if (EqualsIgnoringCase(strKeyword, "vt"))
        {
            EyeVec2 v;
            v.x = NextObjNumber(rScanner);
            v.y = NextObjNumber(rScanner);
            vTexCoords.push_back(v);
        }
        else if (EqualsIgnoringCase(strKeyword, "f"))
        {
            std::vector<SObjCorner> vCorners;
            while (const char* szCorner = rScanner.NextWord(false))
            {
                if (*szCorner == '\0')
                    break;
                vCorners.push_back(
                    ReadObjCorner(szCorner, vPositions.size(), vNormals.size(), vTexCoords.size()));
            }
            // Only faces are filtered by group. Positions, normals and texture coordinates are
            // collected from all groups, because face indices count through the whole file.
            if (bAccepting && !vCorners.empty())
                vFaces.push_back(std::move(vCorners));
        }
        else if (EqualsIgnoringCase(strKeyword, "g"))
        {
            // Only the first name on the line is compared. With a selector set, a "g" without a
            // name ends the accepted group.
            const char* szName = rScanner.NextWord(false);
            if (!strSelector.empty())
                bAccepting = szName != nullptr && EqualsIgnoringCase(szName, strSelector);
        }
    }
    if (vPositions.empty() || vFaces.empty())
        return;
    // A face that names a position the file does not hold makes the whole file unusable: its
    // geometry cannot be trusted, and reading on would address outside the positions.
    for (const std::vector<SObjCorner>& vFace : vFaces)
    {
        for (const SObjCorner& sCorner : vFace)
        {
            if (sCorner.m_nPosition < 0 || sCorner.m_nPosition >= static_cast<int64_t>(vPositions.size()))
                return;
        }
    }

    // Without any "vn" line: smooth normals, one per position, from the faces using it.
    if (vNormals.empty())
    {
        // One slot per position, so that a corner's position index can serve as its normal index
        // below.
        vNormals.assign(vPositions.size(), EyeVec3(0.0f, 0.0f, 0.0f));
        for (std::vector<SObjCorner>& vFace : vFaces)
        {
            if (vFace.size() >= 3)
            {
                EyeVec3 vFaceNormal(0.0f, 0.0f, 0.0f);
                // Sums the cross products of successive edges. For the unit square (0,0,0),
                // (1,0,0), (1,1,0), (0,1,0) both steps give (0,0,1), and the sum (0,0,2)
                // normalises to (0,0,1).
                for (size_t j = 2; j < vFace.size(); ++j)
                {
                    const EyeVec3& a = vPositions[static_cast<size_t>(vFace[j - 2].m_nPosition)];
                    const EyeVec3& b = vPositions[static_cast<size_t>(vFace[j - 1].m_nPosition)];
                    const EyeVec3& c = vPositions[static_cast<size_t>(vFace[j].m_nPosition)];
                    vFaceNormal += (b - a).Cross(c - b);
                }
                // Normalised before it is added, so a large face weighs no more than a small one
                // at a shared position.
                vFaceNormal = vFaceNormal.Normalized();
                for (SObjCorner& rCorner : vFace)
                {
                    rCorner.m_nNormal = rCorner.m_nPosition;
                    vNormals[static_cast<size_t>(rCorner.m_nPosition)] += vFaceNormal;
                }
            }
        }
        for (EyeVec3& rNormal : vNormals)
            rNormal = rNormal.Normalized();
    }

    std::map<SMeshVertex, uint32_t> mapShared;
    // Turns a corner into a vertex index, adding the vertex on first use; positions that no kept
    // face uses therefore never enter the level. A corner without a normal gets 0, 0, 1. The
    // position index is used unchecked, relying on the test over all faces above.
    auto VertexOf = [&](const SObjCorner& sCorner) -> uint32_t
    {
        SMeshVertex sVertex;
        sVertex.m_vPosition = vPositions[static_cast<size_t>(sCorner.m_nPosition)];
        sVertex.m_vNormal = sCorner.m_nNormal >= 0 ? vNormals[static_cast<size_t>(sCorner.m_nNormal)]
                                                   : EyeVec3(0.0f, 0.0f, 1.0f);
        if (sCorner.m_nTexCoords >= 0)
            sVertex.m_vTexCoords = vTexCoords[static_cast<size_t>(sCorner.m_nTexCoords)];
        const auto it = mapShared.find(sVertex);
        if (it != mapShared.end())
            return it->second;
        const uint32_t uiIndex = static_cast<uint32_t>(rLevel.m_vVertices.size());
        rLevel.m_vVertices.push_back(sVertex);
        mapShared.emplace(sVertex, uiIndex);
        return uiIndex;
    };
    for (const std::vector<SObjCorner>& vFace : vFaces)
    {
        // Left out before VertexOf is called, so points and lines given as faces add no vertices.
        if (vFace.size() < 3)
            continue;
        std::vector<uint32_t> vIndices;
        vIndices.reserve(vFace.size());
        for (const SObjCorner& sCorner : vFace)
            vIndices.push_back(VertexOf(sCorner));
        // A face of four corners goes whole into the quad list and adds nothing to the triangle
        // list here.
        if (vIndices.size() == 4)
        {
            rLevel.m_vQuadIndices.insert(rLevel.m_vQuadIndices.end(), vIndices.begin(), vIndices.end());
            continue;
        }
        // A fan around the first corner: five corners give 0 1 2, 0 2 3 and 0 3 4, and a triangle
        // passes through once. The winding of the face is kept.
        for (size_t m = 1; m + 1 < vIndices.size(); ++m)
        {
            rLevel.m_vIndices.push_back(vIndices[0]);
            rLevel.m_vIndices.push_back(vIndices[m]);
            rLevel.m_vIndices.push_back(vIndices[m + 1]);
        }
    }
    rLevel.m_cOrigExtents = cBox;
}
