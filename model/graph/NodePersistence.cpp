// A node's record in model documents: its edits with their owners, the flags of its state, and its
// hand-drawn and freehand data. Everything else about a node is recomputed from the generators after
// loading. Counts and indices read from a record are checked before they are used: damaged parts are
// reported and dropped, loading goes on.

#include "eye/EyeMultiProperty.h"
#include "model/graph/Node.h"

#include "eye/EyeBezierSpline.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "model/graph/FreehandData.h"
#include "model/graph/Generator.h"
#include "model/graph/NodeHandData.h"
#include "model/tree/TreeModel.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

// Blobs are filled by copying the memory of floats and integers, with no byte swapping anywhere in
// the readers or writers below. A big-endian build would therefore read every stored number with
// its bytes reversed, so it is refused at compile time.
static_assert(std::endian::native == std::endian::little, "document blobs hold little-endian values");

namespace
{
// Element names of the fifteen common edit indices, in ECommonEdit order.
const char* const c_aszCommonIndexNames[CNode::eCommonEditCount] = {"position",
                                                                    "rotation",
                                                                    "size_scalar",
                                                                    "num_children",
                                                                    "x",
                                                                    "y",
                                                                    "z",
                                                                    "sink",
                                                                    "anchor_x",
                                                                    "anchor_y",
                                                                    "anchor_z",
                                                                    "anchor_axis_x",
                                                                    "anchor_axis_y",
                                                                    "anchor_axis_z",
                                                                    "anchor_angle"};

// Element names of the five paint layers, in SFreeHandData::EPaintLayer order.
const char* const c_aszPaintLayerNames[SFreeHandData::ePaintLayerCount] = {
    "PaintDisplacement", "PaintVertices", "PaintRed", "PaintGreen", "PaintBlue"};

// Limits of a vertex-edit table read from a document (skins a kind offers, levels of detail).
constexpr int32_t c_nMaxVertexEditRows = 1024;
constexpr int32_t c_nMaxVertexEditColumns = 1024;
// The product limit is tighter than the two side limits together: 1024 rows of 64 columns give
// 65536 entries and still pass, while 1024 rows of 65 give 66560 and are refused, though both
// sides are within 1024.
constexpr int64_t c_nMaxVertexEditEntries = 65536;

// The name messages about a node's record carry: its generator's, else its own.
std::string ReporterName(const CNode& rNode)
{
    return rNode.m_pGenerator != nullptr ? rNode.m_pGenerator->GetName() : rNode.GetName();
}

// ---- Blobs ---------------------------------------------------------------------------------------

void WriteVec3Blob(EyeXMLInterface* pXml, const char* szName, const EyeVec3& v)
{
    // The components are copied into a plain array, so the blob is 12 bytes in x, y, z order
    // whatever the layout of EyeVec3 is. ReadVec3Blob asks for the same 12 bytes in the same
    // order.
    const float af[3] = {v.x, v.y, v.z};
    pXml->WriteBinary(szName, af, sizeof(af));
}

// Nine floats, 36 bytes, which is the size ReadMatrixBlob asks for.
void WriteMatrixBlob(EyeXMLInterface* pXml, const char* szName, const EyeMatrix3& m)
{
    pXml->WriteBinary(szName, m.Data(), 9 * sizeof(float));
}

// Missing, undecodable or damaged blobs leave the value as it was.
void ReadVec3Blob(EyeXMLInterface* pXml, const char* szName, EyeVec3& rv)
{
    // The array starts out unset, so its numbers may be tested only after ReadBinary has reported
    // success; the order of the two conditions matters. Reading into a local also means that one
    // bad component leaves all three components of the target as they were.
    float af[3];
    if (pXml->ReadBinary(szName, af, sizeof(af)) && CheckFiniteBlob(af, 3, szName))
        rv = EyeVec3(af[0], af[1], af[2]);
}

// The nine numbers are replaced together or not at all: the matrix is built only after the whole
// blob was read and found finite, so a damaged blob cannot leave a mix of old and new elements.
void ReadMatrixBlob(EyeXMLInterface* pXml, const char* szName, EyeMatrix3& rm)
{
    float af[9];
    if (pXml->ReadBinary(szName, af, sizeof(af)) && CheckFiniteBlob(af, 9, szName))
        rm = EyeMatrix3(af);
}

// A count element and, when the count is not 0, the blob of the points.
void WritePointList(EyeXMLInterface* pXml, const char* szCountName, const char* szBlobName,
                    const std::vector<EyeVec3>& vPoints)
{
    const int nCount = static_cast<int>(vPoints.size());
    // The count is written even when it is 0. ReadPointList stops at a count of 0 before it asks
    // for the blob, so an empty list needs no blob and is not reported as damaged.
    pXml->WriteInt(szCountName, nCount);
    if (nCount == 0)
        return;
    std::vector<float> vFloats;
    vFloats.reserve(vPoints.size() * 3);
    for (const EyeVec3& v : vPoints)
        vFloats.insert(vFloats.end(), {v.x, v.y, v.z});
    // Three floats per point, packed without padding: 2 points become 6 floats and 24 bytes. The
    // 12 bytes per point that ReadPointList assumes come from this.
    pXml->WriteBinary(szBlobName, vFloats.data(), static_cast<int>(vFloats.size() * sizeof(float)));
}

// Whether a blob holds nCount items of nItemBytes: the count must not be negative and the bytes must
// be there (and fit a document). Otherwise the list is reported as damaged.
bool CheckListBlob(EyeXMLInterface* pXml, const CNode& rNode, const char* szCountName, const char* szBlobName,
                   int nCount, int nItemBytes)
{
    // The product is formed in 64 bits because the count comes from the document. A count of
    // 500000000 with 12 bytes each is 6000000000, which would overflow an int before it could be
    // compared with anything.
    const int64_t nBytes = static_cast<int64_t>(nCount) * nItemBytes;
    // The blob is measured only for a positive count. A negative count keeps 0 here and fails the
    // first condition below; a blob longer than needed passes, and its surplus is never read.
    const int nAvailable = nCount > 0 ? pXml->GetBinaryLength(szBlobName) : 0;
    if (nCount >= 0 && nBytes <= INT_MAX && nBytes <= nAvailable)
        return true;
    EyePrintf(g_pSysApp,
              "<error>[INTERNAL ERROR - '%s'] Damaged node record: %s is %d but \"%s\" holds %d bytes.  The "
              "list is dropped.\n",
              ReporterName(rNode).c_str(), szCountName, nCount, szBlobName, nAvailable > 0 ? nAvailable : 0);
    return false;
}

// Leaves the list empty on every failure: it is cleared before the count is looked at and resized
// only once all numbers have passed. The blob's length is checked before memory is taken, so a
// huge count in a damaged record is refused instead of being allocated.
void ReadPointList(EyeXMLInterface* pXml, const CNode& rNode, const char* szCountName, const char* szBlobName,
                   std::vector<EyeVec3>& rvPoints)
{
    const int nCount = pXml->ReadInt(szCountName, 0);
    rvPoints.clear();
    if (nCount == 0 || !CheckListBlob(pXml, rNode, szCountName, szBlobName, nCount, 12))
        return;
    std::vector<float> vFloats(static_cast<size_t>(nCount) * 3, 0.0f);
    pXml->ReadBinary(szBlobName, vFloats.data(), nCount * 12);
    // A single number that is not finite drops the whole list, not just the point it belongs to.
    if (!CheckFiniteBlob(vFloats.data(), vFloats.size(), szBlobName))
        return;
    rvPoints.resize(static_cast<size_t>(nCount));
    for (size_t i = 0; i < rvPoints.size(); ++i)
        rvPoints[i] = EyeVec3(vFloats[3 * i], vFloats[3 * i + 1], vFloats[3 * i + 2]);
}

// ---- Click spots ---------------------------------------------------------------------------------

void PackClickSpot(const SClickSpot& sSpot, unsigned char* pBytes)
{
    // Clearing the record first gives the bytes behind the flag at offset 24 a fixed value,
    // whatever the buffer held. The fields go to fixed offsets one by one instead of copying the
    // struct, so padding inside SClickSpot never reaches the document. UnpackClickSpot must use
    // the same offsets.
    std::memset(pBytes, 0, c_nClickSpotBytes);
    std::memcpy(pBytes + 0, &sSpot.m_fPercent, 4);
    std::memcpy(pBytes + 4, &sSpot.m_fAngle, 4);
    std::memcpy(pBytes + 8, &sSpot.m_nGroup, 4);
    std::memcpy(pBytes + 12, &sSpot.m_nTriangle, 4);
    std::memcpy(pBytes + 16, &sSpot.m_fBaryU, 4);
    std::memcpy(pBytes + 20, &sSpot.m_fBaryV, 4);
    pBytes[24] = sSpot.m_bOnMesh ? 1 : 0;
}

// The inverse of PackClickSpot. The bytes are copied with memcpy because a record inside the blob
// need not be aligned for a float or an integer.
SClickSpot UnpackClickSpot(const unsigned char* pBytes)
{
    SClickSpot sSpot;
    std::memcpy(&sSpot.m_fPercent, pBytes + 0, 4);
    std::memcpy(&sSpot.m_fAngle, pBytes + 4, 4);
    std::memcpy(&sSpot.m_nGroup, pBytes + 8, 4);
    std::memcpy(&sSpot.m_nTriangle, pBytes + 12, 4);
    std::memcpy(&sSpot.m_fBaryU, pBytes + 16, 4);
    std::memcpy(&sSpot.m_fBaryV, pBytes + 20, 4);
    // Any value other than 0 counts as true, although PackClickSpot writes only 0 or 1.
    sSpot.m_bOnMesh = pBytes[24] != 0;
    return sSpot;
}

// The older form: three 32-bit words per click, copied as they are into percent, angle and group.
std::vector<SClickSpot> ReadLegacyClicks(EyeXMLInterface* pXml, int nCount)
{
    // The caller must have checked that the blob holds nCount of these shorter records; no length
    // is checked here. The blob may be longer, as only the bytes asked for are taken.
    std::vector<unsigned char> vBytes(static_cast<size_t>(nCount) * c_nLegacyClickBytes, 0);
    pXml->ReadBinary("Spots", vBytes.data(), static_cast<int>(vBytes.size()));
    // The triangle, the two barycentric numbers and the on-mesh flag are not part of the older
    // form and keep the values a new SClickSpot has.
    std::vector<SClickSpot> vSpots(static_cast<size_t>(nCount));
    for (size_t i = 0; i < vSpots.size(); ++i)
    {
        const unsigned char* p = vBytes.data() + i * c_nLegacyClickBytes;
        std::memcpy(&vSpots[i].m_fPercent, p, 4);
        std::memcpy(&vSpots[i].m_fAngle, p + 4, 4);
        std::memcpy(&vSpots[i].m_nGroup, p + 8, 4);
    }
    return vSpots;
}

// Clicks whose position is no finite number are damaged: the clicks are dropped, as clicks whose
// bytes are missing are.
void DropDamagedClicks(const CNode& rNode, std::vector<SClickSpot>& rvSpots)
{
    for (const SClickSpot& rSpot : rvSpots)
    {
        // Only the floating-point fields are tested: the group and the triangle are integers, for
        // which every bit pattern is a number.
        const float afNumbers[] = {rSpot.m_fPercent, rSpot.m_fAngle, rSpot.m_fBaryU, rSpot.m_fBaryV};
        if (AllFinite(afNumbers, 4))
            continue;
        EyePrintf(g_pSysApp,
                  "<error>[INTERNAL ERROR - '%s'] Damaged node record: \"Spots\" holds a number that is not "
                  "finite.  The clicks are dropped.\n",
                  ReporterName(rNode).c_str());
        rvSpots.clear();
        // The return has to follow the clearing at once, because clear() invalidates the reference
        // and the iterators this loop runs on.
        return;
    }
}

// Tells the two stored forms apart mainly by the length of the blob. Two clicks of the older form
// take 24 bytes, less than two full spots need, so the first test fails and the second accepts
// them. When neither form fits the count, the list stays empty and the damage is reported.
void ReadClicks(EyeXMLInterface* pXml, const CNode& rNode, std::vector<SClickSpot>& rvSpots)
{
    const int nCount = pXml->ReadInt("NumClicks", 0);
    rvSpots.clear();
    if (nCount == 0)
        return;
    const int nAvailable = pXml->GetBinaryLength("Spots");
    // Both sizes are computed in 64 bits, since the count is taken from the document and may be
    // far too large or negative. The positive-count test in each branch keeps a negative product
    // from passing as a small one.
    const int64_t nFull = static_cast<int64_t>(nCount) * c_nClickSpotBytes;
    const int64_t nLegacy = static_cast<int64_t>(nCount) * c_nLegacyClickBytes;
    if (nCount > 0 && nFull <= INT_MAX && nFull <= nAvailable)
    {
        std::vector<unsigned char> vBytes(static_cast<size_t>(nFull), 0);
        pXml->ReadBinary("Spots", vBytes.data(), static_cast<int>(nFull));
        rvSpots.resize(static_cast<size_t>(nCount));
        for (size_t i = 0; i < rvSpots.size(); ++i)
            rvSpots[i] = UnpackClickSpot(vBytes.data() + i * c_nClickSpotBytes);
        // No click channel is 0: a first group of 0 means the older form.
        if (rvSpots[0].m_nGroup == 0)
            rvSpots = ReadLegacyClicks(pXml, nCount);
        // The finite check runs after the form has been settled, so it sees the values that will
        // be kept, whichever reader produced them.
        DropDamagedClicks(rNode, rvSpots);
        return;
    }
    // Too short for full spots: the older form when it fits that.
    if (nCount > 0 && nLegacy <= nAvailable)
    {
        // The older size needs no separate comparison with INT_MAX: it has just been found no
        // larger than nAvailable, which is itself an int.
        rvSpots = ReadLegacyClicks(pXml, nCount);
        DropDamagedClicks(rNode, rvSpots);
        return;
    }
    EyePrintf(
        g_pSysApp,
        "<error>[INTERNAL ERROR - '%s'] Damaged node record: NumClicks is %d but \"Spots\" holds %d bytes.  "
        "The clicks are dropped.\n",
        ReporterName(rNode).c_str(), nCount, nAvailable > 0 ? nAvailable : 0);
}

// ---- Edits ---------------------------------------------------------------------------------------

void SaveEdits(EyeXMLInterface* pXml, const TNodeEdits& vEdits)
{
    // The position of an Edit element in this list is the index by which SaveIndices refers to it,
    // so every edit must be written, in order, even one whose override is 0 and which has no
    // profile. Each AppendChild is paired with a Parent so that the cursor is back where it began
    // at the end.
    pXml->AppendChild("Edits");
    for (const SNodeEdit& rEdit : vEdits)
    {
        pXml->AppendChild("Edit");
        // The offset is unsigned but the attribute is a signed integer, so its bits are
        // reinterpreted: 4294967295 is written as -1. LoadEdits applies the reverse cast and gets
        // the same 32 bits back.
        pXml->WriteIntAttribute("offset", std::bit_cast<int32_t>(rEdit.m_uOffset));
        if (rEdit.m_nOverride != 0)
            pXml->WriteIntAttribute("override", rEdit.m_nOverride);
        // A curve that is flat zero is treated like no curve and not written, so after loading the
        // edit no longer has a curve object for it.
        if (rEdit.m_pProfile != nullptr && !rEdit.m_pProfile->IsFlatZero())
        {
            pXml->AppendChild("profile");
            for (const EyeBezierSpline::SControlPoint& P : rEdit.m_pProfile->GetControlPoints())
            {
                pXml->AppendChild("ControlPoint");
                pXml->WriteDouble("X", P.m_vPosition.x);
                pXml->WriteDouble("Y", P.m_vPosition.y);
                pXml->WriteDouble("TangentX", P.m_vTangent.x);
                pXml->WriteDouble("TangentY", P.m_vTangent.y);
                pXml->WriteDouble("Length", P.m_fTangentLength);
                pXml->Parent();
            }
            pXml->Parent();
        }
        pXml->Parent();
    }
    pXml->Parent();
}

// A profile curve from the "ControlPoint" children of the cursor.
EyeBezierSpline* ReadProfile(EyeXMLInterface* pXml)
{
    // The new curve is handed to the caller, which stores it in the edit. A profile element
    // without control points still gives a curve, only one to which no point was added, so the
    // result is never null.
    EyeBezierSpline* pCurve = new EyeBezierSpline();
    if (pXml->FirstChild())
    {
        do
        {
            // In a do-while loop, continue jumps to the condition, so NextSibling still advances
            // the cursor and an unknown element is passed over instead of being visited forever.
            // The other reading loops of this kind rely on the same rule.
            if (pXml->GetName() != "ControlPoint")
                continue;
            // Read as floats, which they are: a number beyond the float range reads as the default.
            const EyeVec2 vPosition(pXml->ReadFloat("X", 0.0f), pXml->ReadFloat("Y", 0.0f));
            EyeVec2 vTangent(pXml->ReadFloat("TangentX", 1.0f), pXml->ReadFloat("TangentY", 0.0f));
            // A tangent of length 0 has no direction and is kept as it is, which avoids a division
            // by zero. Any other is brought to unit length: (3, 4) has length 5 and becomes (0.6,
            // 0.8).
            if (vTangent.Length() != 0.0f)
                vTangent.Normalize();
            pCurve->AddControlPoint(vPosition, vTangent, pXml->ReadFloat("Length", 0.001f));
        } while (pXml->NextSibling());
        pXml->Parent();
    }
    return pCurve;
}

// Appends to the list and never clears it; CNode::Load decides whether older edits go first. Edits
// keep the order of the document, so in a list that started empty each one lands at the index
// SaveIndices wrote for it. Elements with another name take no index.
void LoadEdits(EyeXMLInterface* pXml, TNodeEdits& vEdits)
{
    if (!pXml->EnterChild("Edits"))
        return;
    if (pXml->FirstChild())
    {
        do
        {
            if (pXml->GetName() != "Edit")
                continue;
            SNodeEdit sEdit;
            sEdit.m_uOffset =
                std::bit_cast<uint32_t>(static_cast<int32_t>(pXml->ReadIntAttribute("offset", 0)));
            sEdit.m_nOverride = static_cast<int16_t>(pXml->ReadIntAttribute("override", 0));
            if (pXml->EnterChild("profile"))
            {
                // EnterChild has moved the cursor onto the profile element. ReadProfile walks its
                // children and leaves the cursor on that element, so one Parent call returns to
                // the edit.
                sEdit.m_pProfile = ReadProfile(pXml);
                pXml->Parent();
            }
            vEdits.push_back(std::move(sEdit));
        } while (pXml->NextSibling());
        pXml->Parent();
    }
    pXml->Parent();
}

// Writes which edit belongs to which owner, for three kinds of owner: the common values by element
// name, the derived values by property name, and the forces by their position. An owner with index
// -1 has no edit and gets no element. The numbers are positions in the list that SaveEdits writes,
// so they mean nothing without it.
void SaveIndices(EyeXMLInterface* pXml, CNode& rNode)
{
    pXml->AppendChild("Indices");
    for (int i = 0; i < CNode::eCommonEditCount; ++i)
    {
        if (rNode.m_anEditIndex[i] == -1)
            continue;
        pXml->AppendChild(c_aszCommonIndexNames[i]);
        pXml->WriteIntAttribute("index", rNode.m_anEditIndex[i]);
        pXml->Parent();
    }
    const TPropertyRecords& vRecords = rNode.GetPropertyRecords();
    // Derived value i belongs to property record i. The name of the record is stored instead of i,
    // so the entry still finds its property when the order of the records has changed; a value
    // without a record gets an empty name.
    for (int32_t i = 0; i < rNode.m_nNumDerivedValues; ++i)
    {
        const int32_t nIndex = rNode.m_pDerivedValues[i].m_nEditIndex;
        if (nIndex == -1)
            continue;
        pXml->AppendChild("derived");
        pXml->WriteStringAttribute("which_name", static_cast<size_t>(i) < vRecords.size()
                                                     ? vRecords[static_cast<size_t>(i)].m_strName
                                                     : std::string());
        pXml->WriteIntAttribute("index", nIndex);
        pXml->Parent();
    }
    // Forces have no name here and are stored by their position. The node must therefore have its
    // force bindings, in the same order, before LoadIndices runs.
    for (size_t i = 0; i < rNode.m_vForces.size(); ++i)
    {
        if (rNode.m_vForces[i].m_nEditIndex == -1)
            continue;
        pXml->AppendChild("force");
        pXml->WriteIntAttribute("which", static_cast<int>(i));
        pXml->WriteIntAttribute("index", rNode.m_vForces[i].m_nEditIndex);
        pXml->Parent();
    }
    pXml->Parent();
}

// The index read for an edit owner, checked against the edits held: -1 (with the message) when it
// points past them. Indices of node values and common edits are 16-bit.
int32_t CheckedEditIndex(int32_t nIndex, int32_t nLimit)
{
    // The limit itself is already out of range: with 3 edits, indices 0 to 2 are returned
    // unchanged and 3 gives -1. A negative index also gives -1, so callers that report an error
    // tell the two cases apart themselves.
    return nIndex >= 0 && nIndex < nLimit ? nIndex : -1;
}

// Gives the edits back to their owners. It must run after LoadEdits, because each index is checked
// against the number of edits the node holds by then. An entry that cannot be placed is skipped or
// set to -1, and reading goes on with the next one.
void LoadIndices(EyeXMLInterface* pXml, CNode& rNode)
{
    if (!pXml->EnterChild("Indices"))
        return;
    const int64_t nEdits = static_cast<int64_t>(rNode.m_vEdits.size());
    const int32_t nLimit = static_cast<int32_t>(std::min<int64_t>(nEdits, INT32_MAX));
    // The limit is exclusive, so INT16_MAX + 1 = 32768 admits 32767 as the largest index, which
    // still fits the 16-bit fields. With 40000 edits, index 32768 is refused here; without this
    // limit the cast would store it as -32768.
    const int32_t nShortLimit = static_cast<int32_t>(std::min<int64_t>(nEdits, INT16_MAX + 1));
    const std::string strReporter = ReporterName(rNode);
    std::set<int32_t> setDerivedTaken;
    if (pXml->FirstChild())
    {
        do
        {
            const std::string strName = pXml->GetName();
            if (strName == "derived")
            {
                const std::string strWhich = pXml->ReadStringAttribute("which_name", std::string());
                const int32_t nIndex = pXml->ReadIntAttribute("index", -1);
                const TPropertyRecordMap& mapNames = rNode.GetPropertyRecordMap();
                const auto it = mapNames.find(strWhich);
                // The name decides when the node knows it. Only for an unknown name is the numeric
                // position in "which" tried, after MapLegacyPropertyIndex has translated it; the
                // attribute reads as -1 when it is absent.
                const int32_t nPosition =
                    it != mapNames.end() ? it->second
                                         : rNode.MapLegacyPropertyIndex(pXml->ReadIntAttribute("which", -1));
                // Two derived values may not share an edit: the first entry in document order
                // keeps it and later ones are reported and skipped. Negative indices are not
                // entered in the set, so several entries without an edit do not count as
                // duplicates.
                if (nIndex >= 0 && !setDerivedTaken.insert(nIndex).second)
                {
                    EyePrintf(
                        g_pSysApp,
                        "<error>[INTERNAL ERROR - '%s'] Node edit index '%d' found on mulitple properties.  "
                        "Edit removed for '%s'.\n",
                        strReporter.c_str(), nIndex, strWhich.c_str());
                    continue;
                }
                if (nPosition < 0 || nIndex < 0)
                    continue;
                if (nPosition >= static_cast<int32_t>(rNode.GetPropertyRecords().size()))
                {
                    EyePrintf(
                        g_pSysApp,
                        "<error>[INTERNAL ERROR - '%s'] Node edit for unknown property '%s' (position %d).  "
                        "Edit removed.\n",
                        strReporter.c_str(), strWhich.c_str(), nPosition);
                    continue;
                }
                // The table of derived values has to exist before it is indexed. Its size is
                // compared again afterwards, because the test above used the number of property
                // records, not the number of values in the table.
                rNode.EnsureDerivedValues();
                if (nPosition >= rNode.m_nNumDerivedValues)
                    continue;
                const int32_t nChecked = CheckedEditIndex(nIndex, nShortLimit);
                if (nChecked != nIndex)
                    EyePrintf(
                        g_pSysApp,
                        "<error>[INTERNAL ERROR - '%s'] Node edit index out of range for property %s.  Edit "
                        "removed.\n",
                        strReporter.c_str(), strWhich.c_str());
                // After a message about the range the checked value is -1, so the property is left
                // without an edit and keeps no index from before. The cast loses nothing, since
                // nShortLimit bounds the value.
                rNode.m_pDerivedValues[nPosition].m_nEditIndex = static_cast<int16_t>(nChecked);
            }
            else if (strName == "force")
            {
                const int32_t nWhich = pXml->ReadIntAttribute("which", -1);
                const int32_t nIndex = pXml->ReadIntAttribute("index", -1);
                if (nWhich < 0 || nIndex < 0)
                    continue;
                // The position comes from the document and the bindings from the node as it is
                // now, so there may be fewer bindings than when the record was written.
                if (static_cast<size_t>(nWhich) >= rNode.m_vForces.size())
                {
                    EyePrintf(
                        g_pSysApp,
                        "<error>[INTERNAL ERROR - '%s'] Node edit for force %d, but the node has %d force "
                        "bindings.  Edit removed.\n",
                        strReporter.c_str(), nWhich, static_cast<int>(rNode.m_vForces.size()));
                    continue;
                }
                // A force keeps its index in 32 bits, so it is checked against the full number of
                // edits and not against the 16-bit limit used for the other two kinds.
                const int32_t nChecked = CheckedEditIndex(nIndex, nLimit);
                if (nChecked != nIndex)
                    EyePrintf(
                        g_pSysApp,
                        "<error>[INTERNAL ERROR - '%s'] Node edit index out of range for force %d.  Edit "
                        "removed.\n",
                        strReporter.c_str(), nWhich);
                rNode.m_vForces[static_cast<size_t>(nWhich)].m_nEditIndex = nChecked;
            }
            else
            {
                // Any other element name is looked up among the common names; one that matches
                // none of them is ignored without a message.
                for (int i = 0; i < CNode::eCommonEditCount; ++i)
                {
                    if (strName != c_aszCommonIndexNames[i])
                        continue;
                    const int32_t nIndex = pXml->ReadIntAttribute("index", -1);
                    const int32_t nChecked = CheckedEditIndex(nIndex, nShortLimit);
                    // A negative or absent index is not reported, but it still sets the owner to
                    // -1 below. The derived and force branches differ: they skip such an entry and
                    // leave the owner's index alone.
                    if (nIndex >= 0 && nChecked != nIndex)
                        EyePrintf(
                            g_pSysApp,
                            "<error>[INTERNAL ERROR - '%s'] Node edit index out of range for '%s'.  Edit "
                            "removed.\n",
                            strReporter.c_str(), strName.c_str());
                    rNode.m_anEditIndex[i] = static_cast<int16_t>(nChecked);
                    break;
                }
            }
        } while (pXml->NextSibling());
        pXml->Parent();
    }
    pXml->Parent();
}

// ---- Hand-drawn stroke ---------------------------------------------------------------------------

void SaveHandDrawn(EyeXMLInterface* pXml, const CNode& rNode)
{
    // The node must have hand-drawn data; CNode::Save tests the pointer before it calls this.
    const SHandDrawnData& rData = *rNode.m_pHandDrawn;
    pXml->AppendChild("HandDrawn");
    WritePointList(pXml, "NumHandDrawnPoints", "HandDrawnPoints", rData.m_vHandDrawnPoints);
    WritePointList(pXml, "NumTransformedControlPoints", "TransformedControlPoints",
                   rData.m_vTransformedControlPoints);
    WritePointList(pXml, "NumControlPointOffsets", "ControlPointOffsets", rData.m_vControlPointOffsets);
    const int nStyles = static_cast<int>(rData.m_vControlPointStyles.size());
    // Styles follow the pattern of the point lists, a count and then a blob unless the count is 0,
    // but with 4 bytes per item, the size LoadHandDrawn checks for.
    pXml->WriteInt("NumControlPointStyles", nStyles);
    if (nStyles != 0)
        pXml->WriteBinary("ControlPointStyles", rData.m_vControlPointStyles.data(), nStyles * 4);
    WriteVec3Blob(pXml, "m_vecStartPos", rData.m_vecStartPos);
    WriteMatrixBlob(pXml, "m_matStart", rData.m_matStart);
    WriteMatrixBlob(pXml, "m_matStartInverse", rData.m_matStartInverse);
    pXml->WriteFloat("m_fStartSizeScalar", rData.m_fStartSizeScalar);
    pXml->WriteFloat("m_fControlPointScalar", rData.m_fControlPointScalar);
    // The node's own placement: a hand-drawn node keeps it, it is not regenerated.
    pXml->WriteFloat("m_fAbsoluteStartPercent", rNode.m_fAbsoluteStartPercent);
    pXml->WriteFloat("m_fRelativeStartPercent", rNode.m_fRelativeStartPercent);
    pXml->WriteFloat("m_fRelativeStartPercentForParentCurve", rNode.m_fRelativeStartPercentForParentCurve);
    pXml->WriteFloat("m_fAngleStartPercent", rNode.m_fAngleStartPercent);
    // A seed above INT_MAX is written as a negative number, for example 4294967295 as -1. The cast
    // back to unsigned in LoadHandDrawn restores the same seed.
    pXml->WriteInt("m_uiSeedId", static_cast<int>(rNode.m_uiSeedId));
    pXml->WriteFloat("m_fLocalSizeScalar", rNode.m_fLocalSizeScalar);
    pXml->WriteFloat("m_fSink", rNode.m_fSink);
    pXml->WriteFloat("m_fInheritedSizeScalar", rNode.m_fInheritedSizeScalar);
    pXml->Parent();
}

// Reads the node's hand-drawn record; false, nothing read, when the record holds neither stroke points
// nor control points: a hand-drawn node is drawn along one of them, a record without both is damaged.
bool LoadHandDrawn(EyeXMLInterface* pXml, CNode& rNode)
{
    // Both lists are read into locals first, so a record that is refused changes nothing in this
    // function. CNode::Load then sees the false result and clears any hand-drawn data the node had
    // before.
    std::vector<EyeVec3> vPoints;
    std::vector<EyeVec3> vControlPoints;
    ReadPointList(pXml, rNode, "NumHandDrawnPoints", "HandDrawnPoints", vPoints);
    ReadPointList(pXml, rNode, "NumTransformedControlPoints", "TransformedControlPoints", vControlPoints);
    if (vPoints.empty() && vControlPoints.empty())
    {
        EyePrintf(g_pSysApp,
                  "<error>[INTERNAL ERROR - '%s'] Damaged node record: \"HandDrawn\" holds neither stroke "
                  "points nor control points.  The hand-drawn record is dropped.\n",
                  ReporterName(rNode).c_str());
        return false;
    }
    // Data the node already has is reused, so the start position, the matrices and the two scalars
    // below keep their present values when the record lacks them. The lists are different: each is
    // replaced, or emptied when its part is absent or damaged.
    if (rNode.m_pHandDrawn == nullptr)
        rNode.m_pHandDrawn = new SHandDrawnData();
    SHandDrawnData& rData = *rNode.m_pHandDrawn;
    rData.m_vHandDrawnPoints = std::move(vPoints);
    rData.m_vTransformedControlPoints = std::move(vControlPoints);
    ReadPointList(pXml, rNode, "NumControlPointOffsets", "ControlPointOffsets", rData.m_vControlPointOffsets);
    const int nStyles = pXml->ReadInt("NumControlPointStyles", 0);
    rData.m_vControlPointStyles.clear();
    if (nStyles != 0 && CheckListBlob(pXml, rNode, "NumControlPointStyles", "ControlPointStyles", nStyles, 4))
    {
        // The list gets its full size before ReadBinary writes into its memory.
        rData.m_vControlPointStyles.assign(static_cast<size_t>(nStyles), 0);
        pXml->ReadBinary("ControlPointStyles", rData.m_vControlPointStyles.data(), nStyles * 4);
    }
    // Deletion marks belong to the control points of a session, not to the loaded ones.
    rData.m_vDeletionMarks.clear();
    ReadVec3Blob(pXml, "m_vecStartPos", rData.m_vecStartPos);
    ReadMatrixBlob(pXml, "m_matStart", rData.m_matStart);
    ReadMatrixBlob(pXml, "m_matStartInverse", rData.m_matStartInverse);
    rData.m_fStartSizeScalar = pXml->ReadFloat("m_fStartSizeScalar", rData.m_fStartSizeScalar);
    rData.m_fControlPointScalar = pXml->ReadFloat("m_fControlPointScalar", rData.m_fControlPointScalar);
    // From here on an absent element gives a fixed value instead of keeping the present one: 0 for
    // the positions, the seed and the sink, 1 for the size factors.
    rNode.m_fAbsoluteStartPercent = pXml->ReadFloat("m_fAbsoluteStartPercent", 0.0f);
    rNode.m_fRelativeStartPercent = pXml->ReadFloat("m_fRelativeStartPercent", 0.0f);
    // An absent value falls back to the relative start percent, so that one has to be read first.
    // With 0.25 stored there and nothing here, both become 0.25.
    rNode.m_fRelativeStartPercentForParentCurve =
        pXml->ReadFloat("m_fRelativeStartPercentForParentCurve", rNode.m_fRelativeStartPercent);
    rNode.m_fAngleStartPercent = pXml->ReadFloat("m_fAngleStartPercent", 0.0f);
    rNode.m_uiSeedId = static_cast<uint32_t>(pXml->ReadInt("m_uiSeedId", 0));
    rNode.m_fLocalSizeScalar = pXml->ReadFloat("m_fLocalSizeScalar", 1.0f);
    rNode.m_fSink = pXml->ReadFloat("m_fSink", 0.0f);
    rNode.m_fInheritedSizeScalar = pXml->ReadFloat("m_fInheritedSizeScalar", 1.0f);
    return true;
}

// ---- Freehand data -------------------------------------------------------------------------------

void SaveBend(EyeXMLInterface* pXml, const SBend& sBend)
{
    pXml->AppendChild("Bend");
    pXml->WriteFloat("m_fPivot", sBend.m_fPivot);
    pXml->WriteFloat("m_fGrab", sBend.m_fGrab);
    pXml->WriteFloat("m_fCurvature", sBend.m_fCurvature);
    pXml->WriteFloat("m_fTwist", sBend.m_fTwist);
    pXml->WriteBool("m_bTwist", sBend.m_bTwist);
    pXml->WriteBool("m_bShift", sBend.m_bShift);
    WriteMatrixBlob(pXml, "m_matStartWhenApplied", sBend.m_matStartWhenApplied);
    WriteMatrixBlob(pXml, "m_matInverseWhenApplied", sBend.m_matInverseWhenApplied);
    WriteVec3Blob(pXml, "m_vecStartPos", sBend.m_vecStartPos);
    WriteVec3Blob(pXml, "m_vecGrabAtBend", sBend.m_vecGrabAtBend);
    WriteVec3Blob(pXml, "m_vecBendPos", sBend.m_vecBendPos);
    WriteMatrixBlob(pXml, "m_matPivotWhenApplied", sBend.m_matPivotWhenApplied);
    WriteMatrixBlob(pXml, "m_matPivotInverseWhenApplied", sBend.m_matPivotInverseWhenApplied);
    WriteVec3Blob(pXml, "m_vecPivotPosWhenApplied", sBend.m_vecPivotPosWhenApplied);
    pXml->Parent();
}

// Starts from a new SBend, so an element the record lacks gives the default of the type and not a
// value of the bend read before it. Each name must match the one SaveBend writes; a field added to
// only one of the two would be lost on loading.
SBend LoadBend(EyeXMLInterface* pXml)
{
    SBend sBend;
    sBend.m_fPivot = pXml->ReadFloat("m_fPivot", sBend.m_fPivot);
    sBend.m_fGrab = pXml->ReadFloat("m_fGrab", sBend.m_fGrab);
    sBend.m_fCurvature = pXml->ReadFloat("m_fCurvature", sBend.m_fCurvature);
    sBend.m_fTwist = pXml->ReadFloat("m_fTwist", sBend.m_fTwist);
    sBend.m_bTwist = pXml->ReadBool("m_bTwist", sBend.m_bTwist);
    sBend.m_bShift = pXml->ReadBool("m_bShift", sBend.m_bShift);
    ReadMatrixBlob(pXml, "m_matStartWhenApplied", sBend.m_matStartWhenApplied);
    ReadMatrixBlob(pXml, "m_matInverseWhenApplied", sBend.m_matInverseWhenApplied);
    ReadVec3Blob(pXml, "m_vecStartPos", sBend.m_vecStartPos);
    ReadVec3Blob(pXml, "m_vecGrabAtBend", sBend.m_vecGrabAtBend);
    ReadVec3Blob(pXml, "m_vecBendPos", sBend.m_vecBendPos);
    ReadMatrixBlob(pXml, "m_matPivotWhenApplied", sBend.m_matPivotWhenApplied);
    ReadMatrixBlob(pXml, "m_matPivotInverseWhenApplied", sBend.m_matPivotInverseWhenApplied);
    ReadVec3Blob(pXml, "m_vecPivotPosWhenApplied", sBend.m_vecPivotPosWhenApplied);
    return sBend;
}

// Writes a section only when it holds something. Leaving one out carries meaning on the way back:
// LoadFreeHand takes absent bends or clicks as none, and treats an absent paint layer according to
// the kind of load.
void SaveFreeHand(EyeMasterXMLInterface* pXml, const SFreeHandData& rData)
{
    pXml->AppendChild("FreeHand");
    if (!rData.m_vBends.empty())
    {
        pXml->AppendChild("Bends");
        pXml->WriteInt("m_nCurrentBendIndex", rData.m_nCurrentBendIndex);
        for (const SBend& sBend : rData.m_vBends)
            SaveBend(pXml, sBend);
        pXml->Parent();
    }
    for (int i = 0; i < SFreeHandData::ePaintLayerCount; ++i)
    {
        if (rData.m_aPaintLayers[i].m_vData.empty())
            continue;
        pXml->AppendChild(c_aszPaintLayerNames[i]);
        SavePaintLayer(pXml, rData.m_aPaintLayers[i]);
        pXml->Parent();
    }
    const auto& vTable = rData.m_vVertexEdits;
    if (!vTable.empty())
    {
        pXml->AppendChild("VertexEdits");
        pXml->WriteInt("NumSkins", static_cast<int>(vTable.size()));
        // The number of columns is taken from the first row, which exists because the table is not
        // empty. All rows are expected to be that long: LoadVertexEdits builds its table from
        // these two counts and skips an editor that lies outside them.
        pXml->WriteInt("NumLods", static_cast<int>(vTable.front().size()));
        pXml->AppendChild("Editors");
        for (size_t s = 0; s < vTable.size(); ++s)
            for (size_t l = 0; l < vTable[s].size(); ++l)
            {
                // The table is stored sparsely. Of 2 skins with 3 levels each and edits only at
                // skin 1, level 2, a single Editor element with these two numbers is written. A
                // slot is also left out when the service that tells whether it has edits is not
                // set.
                SVertexEdits* pEdits = vTable[s][l].get();
                if (pEdits == nullptr || g_sVertexEditServices.m_pfnHasEdits == nullptr ||
                    !g_sVertexEditServices.m_pfnHasEdits(*pEdits))
                    continue;
                pXml->AppendChild("Editor");
                pXml->WriteInt("Skin", static_cast<int>(s));
                pXml->WriteInt("Lod", static_cast<int>(l));
                if (g_sVertexEditServices.m_pfnSave != nullptr)
                    g_sVertexEditServices.m_pfnSave(*pEdits, pXml);
                pXml->Parent();
            }
        pXml->Parent();
        pXml->Parent();
    }
    if (!rData.m_vClickSpots.empty() &&
        rData.m_vClickSpots.size() <= static_cast<size_t>(INT_MAX / c_nClickSpotBytes))
    {
        // The size test above keeps the number of clicks times the bytes of each within an int,
        // which is the type WriteBinary is given for the length.
        pXml->AppendChild("Clicks");
        const int nCount = static_cast<int>(rData.m_vClickSpots.size());
        pXml->WriteInt("NumClicks", nCount);
        std::vector<unsigned char> vBytes(static_cast<size_t>(nCount) * c_nClickSpotBytes);
        for (size_t i = 0; i < rData.m_vClickSpots.size(); ++i)
            PackClickSpot(rData.m_vClickSpots[i], vBytes.data() + i * c_nClickSpotBytes);
        pXml->WriteBinary("Spots", vBytes.data(), static_cast<int>(vBytes.size()));
        pXml->Parent();
    }
    pXml->Parent();
}

// Rebuilds the table at the stored size, then fills the slots for which the record has an editor;
// the others stay null. SaveFreeHand expects null slots and passes over them. The old table is
// cleared before the sizes are judged, so a refused size leaves no vertex edits.
void LoadVertexEdits(EyeMasterXMLInterface* pXml, CNode& rNode, SFreeHandData& rData)
{
    const int32_t nSkins = pXml->ReadInt("NumSkins", 0);
    const int32_t nLods = pXml->ReadInt("NumLods", 0);
    auto& vTable = rData.m_vVertexEdits;
    vTable.clear();
    if (nSkins < 0 || nLods < 0 || nSkins > c_nMaxVertexEditRows || nLods > c_nMaxVertexEditColumns ||
        static_cast<int64_t>(nSkins) * nLods > c_nMaxVertexEditEntries)
    {
        EyePrintf(
            g_pSysApp,
            "<error>[INTERNAL ERROR - '%s'] Damaged node record: a vertex-edit table of %d skins and %d "
            "levels of detail.  The vertex edits are dropped.\n",
            ReporterName(rNode).c_str(), nSkins, nLods);
        return;
    }
    // Every row is a copy of one row of null pointers, so no two slots share an editor.
    vTable.assign(static_cast<size_t>(nSkins),
                  std::vector<std::shared_ptr<SVertexEdits>>(static_cast<size_t>(nLods)));
    if (!pXml->EnterChild("Editors"))
        return;
    bool bUnsupported = false;
    if (pXml->FirstChild())
    {
        do
        {
            if (pXml->GetName() != "Editor")
                continue;
            const int32_t nSkin = pXml->ReadInt("Skin", -1);
            const int32_t nLod = pXml->ReadInt("Lod", -1);
            // The numbers are used as indices below, so an editor without them, which reads as -1,
            // or outside the table is skipped.
            if (nSkin < 0 || nSkin >= nSkins || nLod < 0 || nLod >= nLods)
                continue;
            if (g_sVertexEditServices.m_pfnCreate == nullptr)
            {
                // Only remembered here, so that the warning appears once for the node after the
                // loop and not once for each editor.
                bUnsupported = true;
                continue;
            }
            std::shared_ptr<SVertexEdits> pEdits = g_sVertexEditServices.m_pfnCreate(nSkin, nLod);
            if (!pEdits)
                continue;
            if (g_sVertexEditServices.m_pfnLoad != nullptr)
                g_sVertexEditServices.m_pfnLoad(*pEdits, pXml);
            // A second editor for the same slot replaces the first, whose reference is released by
            // the assignment.
            vTable[static_cast<size_t>(nSkin)][static_cast<size_t>(nLod)] = std::move(pEdits);
        } while (pXml->NextSibling());
        pXml->Parent();
    }
    pXml->Parent();
    if (bUnsupported)
        EyePrintf(g_pSysApp,
                  "<warning>The vertex edits of a node of '%s' cannot be kept: vertex editing is not "
                  "available.\n",
                  ReporterName(rNode).c_str());
}

// Fills the node's freehand data in place and creates it when there is none. Present data is not
// thrown away first, because colour layers absent from the record must survive a file load. The
// bends are cleared at once, so a record without them leaves none.
void LoadFreeHand(EyeMasterXMLInterface* pXml, CNode& rNode)
{
    SFreeHandData* pData = rNode.m_pFreeHand;
    if (pData != nullptr)
        pData->m_vBends.clear();
    else
        rNode.m_pFreeHand = pData = new SFreeHandData();

    if (pXml->EnterChild("Bends"))
    {
        pData->m_nCurrentBendIndex = pXml->ReadInt("m_nCurrentBendIndex", pData->m_nCurrentBendIndex);
        if (pXml->FirstChild())
        {
            do
            {
                if (pXml->GetName() == "Bend")
                    pData->m_vBends.push_back(LoadBend(pXml));
            } while (pXml->NextSibling());
            pXml->Parent();
        }
        pXml->Parent();
    }
    const std::string strReporter = ReporterName(rNode);
    // A layer the record leaves out was not painted when it was written. The displacement and vertex
    // layers are then emptied; the colour layers are kept on a file load, but restoring an undo step
    // gives every layer back as it was written.
    const bool bEveryLayer = IsRestoringUndo();
    for (int i = 0; i < SFreeHandData::ePaintLayerCount; ++i)
    {
        // The comparison with ePaintRed below relies on the order of the enumeration, in which
        // displacement and vertices come before the three colours. A new layer must be placed on
        // the proper side of that value.
        SPaintLayer& rLayer = pData->m_aPaintLayers[i];
        if (!pXml->EnterChild(c_aszPaintLayerNames[i]))
        {
            if (bEveryLayer || i < SFreeHandData::ePaintRed)
                rLayer = SPaintLayer();
            continue;
        }
        LoadPaintLayer(pXml, rLayer, strReporter.c_str());
        pXml->Parent();
    }
    if (pXml->EnterChild("VertexEdits"))
    {
        LoadVertexEdits(pXml, rNode, *pData);
        pXml->Parent();
    }
    if (pXml->EnterChild("Clicks"))
    {
        ReadClicks(pXml, rNode, pData->m_vClickSpots);
        pXml->Parent();
    }
    else
        pData->m_vClickSpots.clear();
}
} // namespace

// Writes the edits and their owners, then the state flags, then the optional hand-drawn and
// freehand parts. A part the node does not have gets no element, and Load answers an absent
// HandDrawn or FreeHand element by removing that data from the node.
void CNode::Save(EyeMasterXMLInterface* pXml)
{
    if (pXml == nullptr)
        return;
    // The list and its indices are written together or not at all, since an index without the list
    // would point at nothing.
    if (!m_vEdits.empty())
    {
        SaveEdits(pXml, m_vEdits);
        SaveIndices(pXml, *this);
    }
    pXml->WriteBool("m_bHasSkin", m_bHasSkin);
    pXml->WriteBool("m_bValidPosition", m_bValidPosition);
    pXml->WriteBool("m_bDeleted", m_bDeleted);
    pXml->WriteBool("m_bCulled", m_bCulled);
    pXml->WriteBool("m_bAllowForces", m_bAllowForces);
    pXml->WriteInt("m_nAnchorIndex", m_nAnchorIndex);
    pXml->WriteBool("m_bParentGeneration", m_bParentGeneration);
    pXml->WriteBool("m_bSiblingExtensions", m_bSiblingExtensions);
    if (m_pHandDrawn != nullptr)
        SaveHandDrawn(pXml, *this);
    if (m_pFreeHand != nullptr)
        SaveFreeHand(pXml, *m_pFreeHand);
}

// Reads the record into an existing node, so the steps depend on what it already holds. The flags
// come before the edits, the edits before their indices, and the property rows are refreshed only
// once both are in place. A null interface leaves the node unchanged.
void CNode::Load(EyeMasterXMLInterface* pXml)
{
    if (pXml == nullptr)
        return;
    if (pXml->ReadBool("HasProperties", false))
    {
        CreateNodeProperties(GetPropertyRecords());
        LoadPropertiesFromEdits(GetPropertyRecords());
    }

    // Each flag falls back to its present value, so a record that lacks one leaves it as it was.
    m_bHasSkin = pXml->ReadBool("m_bHasSkin", m_bHasSkin);
    m_bValidPosition = pXml->ReadBool("m_bValidPosition", m_bValidPosition);
    m_bDeleted = pXml->ReadBool("m_bDeleted", m_bDeleted);
    m_bCulled = pXml->ReadBool("m_bCulled", m_bCulled);
    m_bAllowForces = pXml->ReadBool("m_bAllowForces", m_bAllowForces);
    m_nAnchorIndex = pXml->ReadInt("m_nAnchorIndex", m_nAnchorIndex);
    m_bParentGeneration = pXml->ReadBool("m_bParentGeneration", m_bParentGeneration);
    m_bSiblingExtensions = pXml->ReadBool("m_bSiblingExtensions", m_bSiblingExtensions);

    // Restoring an undo step replaces the edits; any other load adds to them. Clearing the edits also
    // clears the deleted flag, which the record has just set.
    if (IsRestoringUndo())
    {
        const bool bDeleted = m_bDeleted;
        // The clearing must come before LoadEdits, or it would remove the edits just read.
        ClearNodeEdits();
        m_bDeleted = bDeleted;
    }

    // The order of these two calls is fixed: LoadIndices compares every index with the size of
    // m_vEdits, and with an empty list it would turn all of them down.
    LoadEdits(pXml, m_vEdits);
    LoadIndices(pXml, *this);
    // The rows of a selected node show the restored edits, not the ones they were built from above,
    // and count as unchanged: rows left flagged as changed would read as typed values at the node's
    // next compute and come back as edits of every value.
    if (IsRestoringUndo() && m_bHasNodeProperties)
    {
        LoadPropertiesFromEdits(GetPropertyRecords());
        for (size_t i = 0; i < GetPropertyCount(); ++i)
        {
            EyeProperty* pProperty = GetProperty(i);
            if (pProperty == nullptr)
                continue;
            pProperty->m_bModified = 0;
            if (pProperty->IsMultiProperty())
            {
                // The cells of a table property are properties with changed flags of their own, so
                // each must be reset besides the flag of the table. GetChild may give null for a
                // cell, which is then passed over.
                const EyeMultiProperty* pTable = static_cast<const EyeMultiProperty*>(pProperty);
                for (size_t r = 0; r < pTable->GetRowCount(); ++r)
                    for (size_t c = 0; c < pTable->GetColumnCount(); ++c)
                        if (EyeProperty* pCell = pTable->GetChild(static_cast<int>(r), static_cast<int>(c)))
                            pCell->m_bModified = 0;
            }
        }
    }

    // Stays false both when the record has no HandDrawn element and when LoadHandDrawn refuses it.
    // In either case hand-drawn data left from before is cleared below.
    bool bHandDrawn = false;
    if (pXml->EnterChild("HandDrawn"))
    {
        bHandDrawn = LoadHandDrawn(pXml, *this);
        pXml->Parent();
        if (bHandDrawn && m_pGenerator != nullptr)
            if (CTreeModel* pModel = GetTreeModel())
                pModel->RemoveControlPoints(this, true);
    }
    if (!bHandDrawn && m_pHandDrawn != nullptr)
        ClearHandDrawn();

    if (pXml->EnterChild("FreeHand"))
    {
        LoadFreeHand(pXml, *this);
        pXml->Parent();
    }
    else
    {
        // Without a FreeHand element all freehand data goes, colour layers included, on a file
        // load as well. That differs from a present element that merely lacks a layer. The pointer
        // is reset because Save and LoadFreeHand take a non-null one as valid data.
        delete m_pFreeHand;
        m_pFreeHand = nullptr;
    }
}

// Copies nothing: neither property set is read or changed.
void CNode::CopyKindSetting(const TGeneratorProperties&, const TGeneratorProperties&) {}
