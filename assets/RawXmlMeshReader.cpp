// The raw XML mesh reader: objects, their triangles and quads and their leaf references from a
// "GrovixRaw" file into one mesh level.

#include "assets/Assets.h"
#include "assets/MeshFiles.h"

#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "model/geometry/MeshInfo.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

// Steps over the blanks before a list's next item; false at the end of the text.
static bool SkipToNextListItem(const char*& p)
{
    // Only these four characters count as blanks, the same set CountListValues uses, so counting
    // and parsing agree on where an item starts.
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    return *p != '\0';
}

// Writes each value nStride bytes after the previous one, so a list can fill one member of an
// array of structs: with a stride of 12 the values land at bytes 0, 12, 24. Returns how many were
// read; when the text ends early, the remaining targets keep what they held.
size_t ParseFloatList(const char* szText, void* pOut, size_t nStride, size_t nCount)
{
    if (szText == nullptr)
        return 0;
    char* pWrite = static_cast<char*>(pOut);
    const char* p = szText;
    size_t nRead = 0;
    while (nRead < nCount)
    {
        if (!SkipToNextListItem(p))
            break;
        const char* pStart = p;
        const float fValue = ReadMeshNumber(p, true);
        // Copied as bytes because pOut is an untyped address inside some struct.
        std::memcpy(pWrite + nRead * nStride, &fValue, sizeof(float));
        ++nRead;
        // Something that is no number at all: step over it instead of reading it forever.
        if (p == pStart)
            ++p;
    }
    return nRead;
}

// The integer counterpart of ParseFloatList, with the same stride and the same early end. An item
// without digits is stored as 0, so every blank-separated item yields at least one value, and a
// list that passed CountListValues fills all the requested targets.
size_t ParseIntList(const char* szText, void* pOut, size_t nStride, size_t nCount)
{
    if (szText == nullptr)
        return 0;
    char* pWrite = static_cast<char*>(pOut);
    const char* p = szText;
    size_t nRead = 0;
    while (nRead < nCount)
    {
        if (!SkipToNextListItem(p))
            break;
        const bool bNegative = *p == '-';
        if (bNegative)
            ++p;
        int64_t nValue = 0;
        while (*p >= '0' && *p <= '9')
        {
            // Digits stop adding up once the value has passed INT32_MAX, so it stays below about
            // 21.5 billion and cannot overflow 64 bits however long the number is. The remaining
            // digits are still stepped over, so they are not read as another item.
            if (nValue <= INT32_MAX)
                nValue = nValue * 10 + (*p - '0');
            ++p;
        }
        // Out of the 32-bit range: a value no index check accepts.
        const int32_t nStored = nValue > INT32_MAX ? (bNegative ? INT32_MIN : INT32_MAX)
                                                   : static_cast<int32_t>(bNegative ? -nValue : nValue);
        std::memcpy(pWrite + nRead * nStride, &nStored, sizeof(int32_t));
        ++nRead;
        // Steps over the one character that ended the number. This also guarantees progress on
        // text that is no number: "5,6" gives 5 and 6, and a lone "x" gives 0.
        if (*p != '\0')
            ++p;
    }
    return nRead;
}

namespace
{
// The number of blank-separated values a list text holds, at most nLimit (the count is only compared
// with what an element announces).
size_t CountListValues(const std::string& strText, size_t nLimit)
{
    size_t nValues = 0;
    bool bInValue = false;
    for (char c : strText)
    {
        const bool bBlank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        // A value is counted at its first character, and the scan ends as soon as nLimit is
        // reached. With a limit of 2, "7  8 9" returns 2 at the 8 without looking at the 9.
        if (!bBlank && !bInValue && ++nValues >= nLimit)
            return nValues;
        bInValue = !bBlank;
    }
    return nValues;
}

// The texts of the named list children of the cursor element (empty for a missing one).
std::vector<std::string> ReadListTexts(const EyeXMLInterface& xml,
                                       std::initializer_list<const char*> aszNames)
{
    // The results keep the order of the names, which callers rely on when they address the texts
    // by position.
    std::vector<std::string> vTexts;
    for (const char* szName : aszNames)
        vTexts.push_back(xml.ReadString(szName, std::string()));
    return vTexts;
}

// A count attribute backed by the data: some list of the element holds that many values. A count
// that no list backs would allocate for data the file does not have.
bool CountIsBacked(const std::vector<std::string>& vTexts, size_t nCount)
{
    for (const std::string& strText : vTexts)
    {
        // One list that is long enough suffices, because a missing or short companion list just
        // leaves the default values in its component. The corner lists are stricter and do not use
        // this check.
        if (CountListValues(strText, nCount) >= nCount)
            return true;
    }
    return false;
}

// One object's geometry, gathered and checked before the level is touched.
struct SRawObject
{
    std::vector<EyeVec3> m_vPoints;
    std::vector<SMeshVertex> m_vVertices;
    std::vector<uint32_t> m_vIndices;     // relative to the object's vertices
    std::vector<uint32_t> m_vQuadIndices; // likewise
    std::vector<SMeshLeafReference> m_vLeafReferences;
};

// Reads the corners of a "Triangles" or "Quads" element into rvIndices (object-relative) and sets the
// positions of the vertices they name. False when the counts or indices do not agree with the data.
bool ReadRawCorners(const EyeXMLInterface& xml, size_t nCorners, SRawObject& rObject,
                    std::vector<uint32_t>& rvIndices, const EyeVec3& vOffset)
{
    // Points and vertices must already be in rObject, since the indices are checked against their
    // sizes.
    const std::vector<std::string> vTexts = ReadListTexts(xml, {"PointIndices", "VertexIndices"});
    // Both lists must hold every corner, and this is checked before the arrays are allocated, so
    // an inflated count costs no memory.
    if (CountListValues(vTexts[0], nCorners) < nCorners || CountListValues(vTexts[1], nCorners) < nCorners)
        return false;
    std::vector<int32_t> vPointIndices(nCorners);
    std::vector<int32_t> vVertexIndices(nCorners);
    ParseIntList(vTexts[0].c_str(), vPointIndices.data(), sizeof(int32_t), nCorners);
    ParseIntList(vTexts[1].c_str(), vVertexIndices.data(), sizeof(int32_t), nCorners);
    for (size_t i = 0; i < nCorners; ++i)
    {
        // All corners are checked before the first one is applied, so a bad index leaves positions
        // and index list as they were. The test for negatives comes first because the cast to
        // size_t would turn them into huge values.
        if (vPointIndices[i] < 0 || static_cast<size_t>(vPointIndices[i]) >= rObject.m_vPoints.size() ||
            vVertexIndices[i] < 0 || static_cast<size_t>(vVertexIndices[i]) >= rObject.m_vVertices.size())
            return false;
    }
    for (size_t i = 0; i < nCorners; ++i)
    {
        // The file keeps positions apart from vertices, so a vertex gets its position only through
        // a corner that names it. When several corners pair one vertex with different points, the
        // last one wins. The object's offset is added here, not to the points.
        rObject.m_vVertices[static_cast<size_t>(vVertexIndices[i])].m_vPosition =
            rObject.m_vPoints[static_cast<size_t>(vPointIndices[i])] + vOffset;
        rvIndices.push_back(static_cast<uint32_t>(vVertexIndices[i]));
    }
    return true;
}

// Reads the object at the cursor; false when its data do not agree with its counts.
bool ReadRawObject(EyeXMLInterface& xml, SRawObject& rObject, std::map<int32_t, int32_t>& mapGroups)
{
    // The offset is added to vertex positions and leaf positions alike, which puts all objects
    // into one common space.
    const EyeVec3 vOffset(xml.ReadFloatAttribute("AbsX", 0.0f), xml.ReadFloatAttribute("AbsY", 0.0f),
                          xml.ReadFloatAttribute("AbsZ", 0.0f));
    if (xml.EnterChild("Points"))
    {
        const int nCount = xml.ReadIntAttribute("Count", 0);
        if (nCount > 0)
        {
            const std::vector<std::string> vTexts = ReadListTexts(xml, {"X", "Y", "Z"});
            if (!CountIsBacked(vTexts, static_cast<size_t>(nCount)))
            {
                // The cursor goes back to the object before every return, because the caller
                // continues with NextSibling from there.
                xml.Parent();
                return false;
            }
            rObject.m_vPoints.assign(static_cast<size_t>(nCount), EyeVec3());
            // Component k starts k floats into the first point and moves on by a whole EyeVec3, so
            // X, Y and Z interleave. This needs EyeVec3 to begin with three consecutive floats.
            for (int k = 0; k < 3; ++k)
                ParseFloatList(vTexts[k].c_str(), reinterpret_cast<float*>(rObject.m_vPoints.data()) + k,
                               sizeof(EyeVec3), static_cast<size_t>(nCount));
        }
        xml.Parent();
    }
    if (xml.EnterChild("Vertices"))
    {
        const int nCount = xml.ReadIntAttribute("Count", 0);
        if (nCount > 0)
        {
            const std::vector<std::string> vTexts =
                ReadListTexts(xml, {"NormalX", "NormalY", "NormalZ", "TexcoordU", "TexcoordV", "VertexColorR",
                                    "VertexColorG", "VertexColorB"});
            if (!CountIsBacked(vTexts, static_cast<size_t>(nCount)))
            {
                xml.Parent();
                return false;
            }
            rObject.m_vVertices.assign(static_cast<size_t>(nCount), SMeshVertex());
            char* pBase = reinterpret_cast<char*>(rObject.m_vVertices.data());
            // Entry k is the byte position for list k of the names above, so the two orders must
            // be changed together. Positions have no entry, as they come from the corners.
            const size_t anOffsets[8] = {
                offsetof(SMeshVertex, m_vNormal) + 0,    offsetof(SMeshVertex, m_vNormal) + 4,
                offsetof(SMeshVertex, m_vNormal) + 8,    offsetof(SMeshVertex, m_vTexCoords),
                offsetof(SMeshVertex, m_vTexCoords) + 4, offsetof(SMeshVertex, m_vColor),
                offsetof(SMeshVertex, m_vColor) + 4,     offsetof(SMeshVertex, m_vColor) + 8};
            for (int k = 0; k < 8; ++k)
                ParseFloatList(vTexts[static_cast<size_t>(k)].c_str(), pBase + anOffsets[k],
                               sizeof(SMeshVertex), static_cast<size_t>(nCount));
        }
        xml.Parent();
    }
    // Read while the cursor is on the object itself; it serves leaf groups that name no material
    // of their own.
    const int32_t nMaterial = xml.ReadIntAttribute("Material", 0);
    // An object without child elements is valid and adds nothing.
    if (!xml.FirstChild())
        return true;
    bool bAgrees = true;
    do
    {
        const bool bTriangles = xml.IsNamed("Triangles");
        const bool bQuads = xml.IsNamed("Quads");
        if (bTriangles || bQuads)
        {
            const int nCount = xml.ReadIntAttribute("Count", 0);
            // The multiplication is done in size_t, so a large count does not overflow int before
            // ReadRawCorners compares it with the lists. Several such elements in one object
            // append to the same index list.
            if (nCount > 0)
                bAgrees = ReadRawCorners(xml, static_cast<size_t>(nCount) * (bTriangles ? 3 : 4), rObject,
                                         bTriangles ? rObject.m_vIndices : rObject.m_vQuadIndices, vOffset);
        }
        else if (xml.IsNamed("LeafReferences"))
        {
            const int nCount = xml.ReadIntAttribute("Count", 0);
            if (nCount > 0)
            {
                const int32_t nGroupMaterial = xml.ReadIntAttribute("Material", nMaterial);
                const std::vector<std::string> vTexts =
                    ReadListTexts(xml, {"X", "Y", "Z", "RotAxisX", "RotAxisY", "RotAxisZ", "RotAngle"});
                const size_t nValues = static_cast<size_t>(nCount);
                if (!CountIsBacked(vTexts, nValues))
                {
                    bAgrees = false;
                    // Leaves the loop but not the function, so the call to Parent below still
                    // restores the cursor.
                    break;
                }
                // One row of seven floats per leaf: list k fills column k, so the angle (k = 6) of
                // leaf 2 is at 7 * 2 + 6 = 20. Values a short list lacks stay 0.
                std::vector<float> vValues(7 * nValues, 0.0f);
                for (size_t k = 0; k < 7; ++k)
                    ParseFloatList(vTexts[k].c_str(), vValues.data() + k, 7 * sizeof(float), nValues);
                // A material seen for the first time gets the next number from 1 on, and a known
                // one keeps its number, since emplace does not replace. Materials 5, 9, 5 give
                // groups 1, 2, 1. The map is shared by all objects of the file, so equal materials
                // share a group across objects.
                const auto itGroup =
                    mapGroups.emplace(nGroupMaterial, static_cast<int32_t>(mapGroups.size()) + 1).first;
                for (size_t i = 0; i < nValues; ++i)
                {
                    const float* pfValue = vValues.data() + 7 * i;
                    SMeshLeafReference sReference;
                    sReference.m_vPosition = EyeVec3(pfValue[0], pfValue[1], pfValue[2]) + vOffset;
                    EyeMatrix3 mRotation;
                    mRotation.RotateAxisAngle(
                        EyeAxisAngle{EyeVec3(pfValue[3], pfValue[4], pfValue[5]), pfValue[6]});
                    for (int r = 0; r < 3; ++r)
                        for (int c = 0; c < 3; ++c)
                            sReference.m_mRotation[r][c] = mRotation(r, c);
                    sReference.m_nMaterialGroup = itGroup->second;
                    rObject.m_vLeafReferences.push_back(sReference);
                }
            }
        }
    } while (bAgrees && xml.NextSibling());
    xml.Parent();
    return bAgrees;
}
} // namespace

void ReadRawXmlMesh(SMeshData& rLevel)
{
    // The filename may carry an object name after '#'. An empty selector takes every object,
    // otherwise the named ones and their descendants.
    const std::string strPath = GetPrefixBeforeLast(rLevel.m_strFilename, '#');
    const std::string strSelector = GetSuffixAfterLast(rLevel.m_strFilename, '#');
    EyeXMLInterface xml;
    // Each test depends on the one before it, and any failure returns with the level untouched.
    if (strPath.empty() || !xml.Load(strPath) || xml.GetName() != "GrovixRaw" || !xml.EnterChild("Objects"))
        return;
    // IDs of the objects taken so far. The file is walked once, so a child is found through its
    // parent only when the parent comes first.
    std::set<int32_t> setTaken;
    std::map<int32_t, int32_t> mapGroups;
    if (!xml.FirstChild())
        return;
    do
    {
        // In a do-while loop, continue goes to the condition, so skipped elements still advance to
        // the next sibling.
        if (!xml.IsNamed("Object"))
            continue;
        const int32_t nID = xml.ReadIntAttribute("ID", -1);
        // The default differs from that of ID, so an object without a ParentID is not taken for
        // the child of an object without an ID.
        const int32_t nParent = xml.ReadIntAttribute("ParentID", -999);
        const std::string strName = xml.ReadStringAttribute("Name", std::string());
        bool bTake = strSelector.empty() || setTaken.count(nParent) != 0;
        if (!bTake)
        {
            // Names are compared without regard to case, and the equal length makes index i valid
            // in both: "leaf" takes "Leaf" but not "Leaf2". The casts matter because tolower is
            // undefined for negative char values.
            bTake = strName.size() == strSelector.size();
            for (size_t i = 0; bTake && i < strName.size(); ++i)
                bTake = std::tolower(static_cast<unsigned char>(strName[i])) ==
                        std::tolower(static_cast<unsigned char>(strSelector[i]));
        }
        if (!bTake)
            continue;
        // Noted before the geometry is read, so the children of an object that is left out for bad
        // data are still taken.
        setTaken.insert(nID);
        SRawObject sObject;
        if (!ReadRawObject(xml, sObject, mapGroups))
        {
            EyePrintf(g_pSysApp,
                      "<warning>Mesh [%s]: object '%s' does not hold the data its counts and indices "
                      "name; it is left out.\n",
                      strPath.c_str(), strName.c_str());
            continue;
        }
        // Must be read before the vertices are appended. With 100 vertices already in the level,
        // the object's index 5 becomes 105.
        const uint32_t uiBase = static_cast<uint32_t>(rLevel.m_vVertices.size());
        rLevel.m_vVertices.insert(rLevel.m_vVertices.end(), sObject.m_vVertices.begin(),
                                  sObject.m_vVertices.end());
        for (uint32_t uiIndex : sObject.m_vIndices)
            rLevel.m_vIndices.push_back(uiBase + uiIndex);
        for (uint32_t uiIndex : sObject.m_vQuadIndices)
            rLevel.m_vQuadIndices.push_back(uiBase + uiIndex);
        rLevel.m_vLeafReferences.insert(rLevel.m_vLeafReferences.end(), sObject.m_vLeafReferences.begin(),
                                        sObject.m_vLeafReferences.end());
    } while (xml.NextSibling());
}
