/*
 * Writes an exported tree as one XML document, in a plain mesh variant and a game variant that
 * share the object, leaf mesh and bone writers. Vertex data goes out as one space-separated list
 * per component, so values are usually transformed into arrays first and then listed X, Y, Z. Both
 * exporters carry a state object holding the XML writer, a progress counter and a table of leaf
 * mesh ids; the mesh writer fills that table and the object writer reads it, so meshes must be
 * written before objects. The document is built under a temporary name and takes the target's name
 * only after a complete, uncancelled run. Cancellation is polled between steps, and a cancelled
 * walk may leave elements open, because the caller then drops the whole document.
 */
#include "export/exporters/rawxml/RawXmlExporter.h"

#include "export/ExportFiles.h"
#include "export/ExportManager.h"
#include "export/ExportNumbers.h"
#include "export/TexturePacking.h"
#include "export/billboard/Billboard.h"
#include "export/context/ExportContext.h"
#include "export/dialogs/ExportMeshDialogGame.h"
#include "export/materials/MaterialFile.h"
#include "eye/EyeSysApp.h"
#include "model/file/TreeDocument.h"
#include "model/geometry/MeshInfo.h"
#include "model/geometry/Skin.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SpinePoint.h"
#include "model/tree/TreeModel.h"

#include <QFileInfo>
#include <cmath>
#include <functional>
#include <set>

namespace
{

// Builds one list text from a value per item and writes it as one element.
void WriteList(EyeXMLStreamWriter& rWriter, const std::string& strName, size_t uiCount,
               const std::function<double(size_t)>& fnValue)
{
    // The count is the caller's to write, as an attribute of the enclosing element; a count of 0
    // still writes the element, with an empty text. The callback runs once per index in rising
    // order, before this call returns, so callers may capture locals by reference and reuse their
    // arrays afterwards.
    std::string strText;
    strText.reserve(uiCount * 10);
    for (size_t i = 0; i < uiCount; ++i)
        AppendRawXmlListValue(strText, fnValue(i));
    rWriter.WriteElement(strName, strText);
}

// Integer counterpart of WriteList: ids and indices are turned into text directly and never pass
// through a floating-point value. Each number is followed by a space, the last one too, so {3, -1}
// becomes "3 -1 ".
void WriteIntList(EyeXMLStreamWriter& rWriter, const std::string& strName,
                  const std::vector<int64_t>& vValues)
{
    std::string strText;
    strText.reserve(vValues.size() * 6);
    for (int64_t nValue : vValues)
        strText += std::to_string(nValue) + " ";
    rWriter.WriteElement(strName, strText);
}

// The prefix is joined with the axis letter, so "Abs" gives the attributes AbsX, AbsY and AbsZ.
// Like every attribute call here, it has to come before the current element gets its first child
// or text.
void WritePointAttributes(EyeXMLStreamWriter& rWriter, const std::string& strPrefix, const EyeVec3& v)
{
    rWriter.WriteFloatAttribute(strPrefix + "X", v.x);
    rWriter.WriteFloatAttribute(strPrefix + "Y", v.y);
    rWriter.WriteFloatAttribute(strPrefix + "Z", v.z);
}

void WriteBoundsAttributes(EyeXMLStreamWriter& rWriter, CExportContext& rContext, const EyeBounds& cBox)
{
    // Each corner is transformed by itself, so a flipped axis leaves the minimum above the maximum.
    WritePointAttributes(rWriter, "BoundsMin", rContext.TransformPosition(cBox.vMin));
    // A reader that needs a true minimum and maximum has to sort each axis itself. With an axis
    // negated, corners at 1 and 5 come out as BoundsMin -1 and BoundsMax -5.
    WritePointAttributes(rWriter, "BoundsMax", rContext.TransformPosition(cBox.vMax));
}

// The first vertex of the batch's first triangle, or -1.
int64_t FirstTriangleVertex(const SExportBatch& b)
{
    // The index offset is tested for a negative value before it is cast to unsigned and compared
    // with the index count. The vertex number read from the index buffer is then checked as well,
    // so a result of 0 or more can be used to index the skin's vertex array.
    const CSkin* pSkin = b.m_pSkin;
    if (pSkin == nullptr || pSkin->m_pIndices == nullptr || b.m_nFirstTriangleIndex < 0 ||
        static_cast<uint32_t>(b.m_nFirstTriangleIndex) >= pSkin->m_uiNumIndices)
        return -1;
    const uint32_t uiVertex = pSkin->m_pIndices[b.m_nFirstTriangleIndex];
    return uiVertex < pSkin->m_uiNumVertices ? static_cast<int64_t>(uiVertex) : -1;
}

// Writes one LeafReferences element per material of the object, with all its lists in the same
// reference order: entry i of every list describes the same leaf. The mesh ids come from the table
// that WriteRawXmlMeshes fills, so that function must have run first in the same export.
void WriteLeafReferences(SRawXmlState& rState, const SExportHierarchy& o, CExportContext& rContext,
                         bool bBoneIds)
{
    EyeXMLStreamWriter& w = rState.m_cWriter;
    const float s = rContext.m_sOptions.m_fTransformScale;
    for (const auto& rEntry : o.m_mapLeafReferences)
    {
        // Plain names rather than a structured binding, which the lambdas below may not capture.
        const int32_t nMaterial = rEntry.first;
        const auto& vReferences = rEntry.second;
        w.BeginElement("LeafReferences");
        w.WriteIntAttribute("Material", nMaterial);
        w.WriteIntAttribute("Count", static_cast<int>(vReferences.size()));
        const size_t n = vReferences.size();
        // Positions and rotations are worked out once per reference and kept, because the lists
        // below are written component by component and would otherwise repeat the matrix work for
        // each one.
        std::vector<EyeVec3> vPositions(n);
        std::vector<EyeAxisAngle> vRotations(n);
        for (size_t i = 0; i < n; ++i)
        {
            const SExportBatch& b = *vReferences[i];
            // The object's position is subtracted before the transform, so leaf positions are
            // relative to the object, as its points are.
            vPositions[i] = rContext.TransformPosition(b.m_vLeafPosition - o.m_vPosition);
            // R about the axis, then each of its columns (the image of one axis) through the export
            // transform. Points are row vectors, so the images are the rows of the matrix converted.
            const EyeVec3 a = b.m_vLeafRotationAxis;
            // The factor is pi / 180: the stored angle is in degrees, while cos and sin take
            // radians.
            const float t = b.m_fLeafRotationAngle * 0.017453292f;
            const float c = std::cos(t), sn = std::sin(t), k = 1.0f - c;
            // Axis-angle rotation matrix, which is a pure rotation only for an axis of unit
            // length. For 90 degrees about (0, 0, 1), c = 0, sn = 1 and k = 1, giving the columns
            // (0, 1, 0), (-1, 0, 0) and (0, 0, 1): X turns into Y, and Y into -X.
            const EyeVec3 avColumns[3] = {
                {a.x * a.x * k + c, a.x * a.y * k + a.z * sn, a.x * a.z * k - a.y * sn},
                {a.x * a.y * k - a.z * sn, a.y * a.y * k + c, a.y * a.z * k + a.x * sn},
                {a.x * a.z * k + a.y * sn, a.y * a.z * k - a.x * sn, a.z * a.z * k + c}};
            EyeMatrix3 m;
            for (int j = 0; j < 3; ++j)
                m.SetRow(j, rContext.TransformPosition(avColumns[j]));
            vRotations[i] = m.ToAxisAngle();
        }
        WriteList(w, "X", n, [&](size_t i) { return vPositions[i].x; });
        WriteList(w, "Y", n, [&](size_t i) { return vPositions[i].y; });
        WriteList(w, "Z", n, [&](size_t i) { return vPositions[i].z; });
        // The leaf's own scale is multiplied by the export scale: a leaf of scale 0.5 exported at
        // 100 is written as 50. The vertices in the Meshes section stay unscaled, so the size
        // change travels with the reference.
        WriteList(w, "Scale", n, [&](size_t i) { return vReferences[i]->m_fScale * s; });
        WriteList(w, "RotAxisX", n, [&](size_t i) { return vRotations[i].vAxis.x; });
        WriteList(w, "RotAxisY", n, [&](size_t i) { return vRotations[i].vAxis.y; });
        WriteList(w, "RotAxisZ", n, [&](size_t i) { return vRotations[i].vAxis.z; });
        WriteList(w, "RotAngle", n, [&](size_t i) { return vRotations[i].fAngle; });
        std::vector<int64_t> vMeshIds(n);
        std::vector<int64_t> vMeshLods(n);
        for (size_t i = 0; i < n; ++i)
        {
            // The table is keyed by mesh and material together, since the same mesh under two
            // materials has two entries. A pair that is not in the table gets 0, which cannot be
            // confused with a real entry because the table's ids start at 1.
            const auto it =
                rState.m_mapMeshIds.find({vReferences[i]->m_nMeshId, vReferences[i]->m_nMaterial});
            vMeshIds[i] = it != rState.m_mapMeshIds.end() ? it->second : 0;
            vMeshLods[i] = vReferences[i]->m_nMeshLod;
        }
        WriteIntList(w, "MeshID", vMeshIds);
        WriteIntList(w, "MeshLOD", vMeshLods);
        // A leaf takes the colour of the first vertex of its batch's first triangle. The colour is
        // packed with red in the lowest byte, so 0x00FF8040 gives red 64/255, green 128/255 and
        // blue 1. A batch without a usable triangle gives 0 for all three.
        auto Color = [&](size_t i, int nShift) -> double
        {
            const int64_t nVertex = FirstTriangleVertex(*vReferences[i]);
            if (nVertex < 0)
                return 0.0;
            return static_cast<double>((vReferences[i]->m_pSkin->m_pVertices[nVertex].m_uiColor >> nShift) &
                                       0xFFu) /
                   255.0;
        };
        WriteList(w, "VertexColorR", n, [&](size_t i) { return Color(i, 0); });
        WriteList(w, "VertexColorG", n, [&](size_t i) { return Color(i, 8); });
        WriteList(w, "VertexColorB", n, [&](size_t i) { return Color(i, 16); });
        if (bBoneIds)
        {
            // Bone ids are stored from 1 and written from 0, so a stored 0 becomes -1, the same
            // value a batch without a usable triangle gets. The cast to a signed 64-bit type
            // before the subtraction keeps 0 - 1 from wrapping around.
            std::vector<int64_t> vBones(n);
            for (size_t i = 0; i < n; ++i)
            {
                const int64_t nVertex = FirstTriangleVertex(*vReferences[i]);
                vBones[i] =
                    nVertex < 0
                        ? -1
                        : static_cast<int64_t>(vReferences[i]->m_pSkin->m_pVertexExtras[nVertex].m_uiBoneId) -
                              1;
            }
            WriteIntList(w, "BoneID", vBones);
        }
        w.EndElement();
    }
}

// Pack(x, y, z): a unit direction in one float, x in the integer part, y and z in four bits each.
double PackDirection(double x, double y, double z)
{
    // Each component is mapped from -1..1 to 0..1 and then cut to whole steps: 16 for x, 15 for y
    // and z, so that these two stay within 0..15 and do not spill into the next place. (1, 0, 0)
    // gives 16 + 7/16 + 7/256 = 16.46484375, and (-1, -1, -1) gives 0. The components must lie
    // within -1..1 for the places to stay apart.
    return std::floor(16.0 * (x / 2.0 + 0.5)) + std::floor(15.0 * (y / 2.0 + 0.5)) / 16.0 +
           std::floor(15.0 * (z / 2.0 + 0.5)) / 256.0;
}

// Splits a number whose digits hold three components in base 100, maps each fraction from 0..1 to
// -1..1 and normalises the result. For 75.505 the fractions are 0.75505, 0.505 and 0.5, giving
// (0.5101, 0.01, 0), about (0.9998, 0.0196, 0) after normalising. A zero vector is returned as it
// is, which avoids a division by zero.
EyeVec3 UnpackBase100(double w)
{
    auto Frac = [](double t) { return t - std::trunc(t); };
    EyeVec3 v(static_cast<float>(2.0 * Frac(w / 100.0) - 1.0), static_cast<float>(2.0 * Frac(w) - 1.0),
              static_cast<float>(2.0 * Frac(100.0 * w) - 1.0));
    const float fLength = v.Length();
    return fLength > 0.0f ? v * (1.0f / fLength) : v;
}
} // namespace

// Every value is followed by a space, the last one included, so readers should split on whitespace
// and ignore the empty end. Both the geometry lists and the wind curves go through here, which
// keeps their number format the same.
void AppendRawXmlListValue(std::string& rstrList, double dValue)
{
    AppendShortReal(rstrList, dValue, 7);
    rstrList += ' ';
}

// Writes one object and then, by recursion, its children. The children's elements follow the
// closed parent element instead of nesting in it; the tree is carried by ParentID alone. A cancel
// may return with elements still open, so both exporters ask CheckCancel again after the walk and
// drop the document.
void WriteRawXmlObject(SRawXmlState& rState, SExportHierarchy& rObject, const SExportHierarchy* pParent,
                       CExportContext& rContext, bool bGame, bool bBoneIds)
{
    CExportManager* pManager = CExportManager::Instance();
    if (pManager->CheckCancel())
        return;
    if (rState.m_bProgress)
    {
        // The progress is the share of objects started before this one: with 4 objects the calls
        // report 0, 0.25, 0.5 and 0.75. The test guards against dividing by an object count of 0.
        pManager->SetProgress("Exporting geometry", rContext.m_nNumObjects > 0
                                                        ? static_cast<float>(rState.m_nObjectsWritten) /
                                                              static_cast<float>(rContext.m_nNumObjects)
                                                        : 0.0f);
        ++rState.m_nObjectsWritten;
    }
    EyeXMLStreamWriter& w = rState.m_cWriter;
    const SExportHierarchy& o = rObject;
    const SExportOptions& opt = rContext.m_sOptions;
    w.BeginElement("Object");
    w.WriteIntAttribute("ID", static_cast<int>(o.m_nId));
    // The attribute is left out, not set to 0, for an object at the top. The game exporter passes
    // null for each child of the root, because it does not write the root itself.
    if (pParent != nullptr)
        w.WriteIntAttribute("ParentID", static_cast<int>(pParent->m_nId));
    w.WriteAttribute("Name", o.m_strName);
    WritePointAttributes(w, "Abs", rContext.TransformPosition(o.m_vPosition));
    WritePointAttributes(w, "Rel", rContext.TransformPosition(o.m_vRelativePosition));
    // An object without vertices, or an export without geometry, still gets its element with name
    // and positions, since its children name it as their parent.
    const bool bGeometry = opt.m_bInclude3dGeometry && !o.m_vVertices.empty();
    if (bGeometry)
    {
        WriteBoundsAttributes(w, rContext, o.m_sSubtreeBounds);
        // Points.
        const size_t nPoints = o.m_vIndices.size();
        // m_vIndices names for each point the vertex whose position it takes: {0, 2} makes two
        // points, at the places of vertices 0 and 2. Points and vertices are thus separate lists
        // with their own counts, and polygons index each of them on its own.
        std::vector<EyeVec3> vPoints(nPoints);
        std::vector<EyeVec3> vLodPoints(bGame ? nPoints : 0);
        for (size_t i = 0; i < nPoints; ++i)
        {
            const SExportVertex& v = o.m_vVertices[o.m_vIndices[i]];
            // A vertex position is an offset from its anchor. The object's position is taken off
            // before the transform, which makes the points relative to the object; the position
            // for the level-of-detail transition below is treated the same way, so both can be
            // blended directly.
            vPoints[i] = rContext.TransformPosition(v.m_vAnchor + v.m_vPosition - o.m_vPosition);
            if (bGame)
                vLodPoints[i] = rContext.TransformPosition(v.m_vAnchor + v.m_vLodPosition - o.m_vPosition);
        }
        w.BeginElement("Points");
        w.WriteIntAttribute("Count", static_cast<int>(nPoints));
        WriteList(w, "X", nPoints, [&](size_t i) { return vPoints[i].x; });
        WriteList(w, "Y", nPoints, [&](size_t i) { return vPoints[i].y; });
        WriteList(w, "Z", nPoints, [&](size_t i) { return vPoints[i].z; });
        if (bGame)
        {
            WriteList(w, "LodX", nPoints, [&](size_t i) { return vLodPoints[i].x; });
            WriteList(w, "LodY", nPoints, [&](size_t i) { return vLodPoints[i].y; });
            WriteList(w, "LodZ", nPoints, [&](size_t i) { return vLodPoints[i].z; });
        }
        w.EndElement();

        // Vertices.
        const size_t n = o.m_vVertices.size();
        const std::vector<SExportVertex>& vv = o.m_vVertices;
        std::vector<EyeVec3> vNormals(n);
        // Normals, like the binormals and tangents below, go through TransformDirection rather
        // than TransformPosition, which is kept for points.
        for (size_t i = 0; i < n; ++i)
            vNormals[i] = rContext.TransformDirection(vv[i].m_vNormal);
        w.BeginElement("Vertices");
        w.WriteIntAttribute("Count", static_cast<int>(n));
        WriteList(w, "NormalX", n, [&](size_t i) { return vNormals[i].x; });
        WriteList(w, "NormalY", n, [&](size_t i) { return vNormals[i].y; });
        WriteList(w, "NormalZ", n, [&](size_t i) { return vNormals[i].z; });
        if (bGame)
        {
            std::vector<EyeVec3> vFrame(n);
            for (size_t i = 0; i < n; ++i)
                vFrame[i] = rContext.TransformDirection(vv[i].m_vBinormal);
            WriteList(w, "BinormalX", n, [&](size_t i) { return vFrame[i].x; });
            WriteList(w, "BinormalY", n, [&](size_t i) { return vFrame[i].y; });
            WriteList(w, "BinormalZ", n, [&](size_t i) { return vFrame[i].z; });
            // The array is reused for the tangents. This is possible only because the three
            // binormal lists above are already written; moving those calls below this loop would
            // write tangents under the binormal names.
            for (size_t i = 0; i < n; ++i)
                vFrame[i] = rContext.TransformDirection(vv[i].m_vTangent);
            WriteList(w, "TangentX", n, [&](size_t i) { return vFrame[i].x; });
            WriteList(w, "TangentY", n, [&](size_t i) { return vFrame[i].y; });
            WriteList(w, "TangentZ", n, [&](size_t i) { return vFrame[i].z; });
        }
        WriteList(w, "TexcoordU", n, [&](size_t i) { return vv[i].m_vTexCoord.x; });
        WriteList(w, "TexcoordV", n, [&](size_t i) { return vv[i].m_vTexCoord.y; });
        if (bGame)
        {
            WriteList(w, "LightmapU", n, [&](size_t i) { return vv[i].m_vLightmapUV.x; });
            WriteList(w, "LightmapV", n, [&](size_t i) { return vv[i].m_vLightmapUV.y; });
        }
        WriteList(w, "AO", n, [&](size_t i) { return vv[i].m_fAmbientOcclusion; });
        WriteList(w, "Blend", n, [&](size_t i) { return vv[i].m_fBlend; });
        WriteList(w, "VertexColorR", n, [&](size_t i) { return vv[i].m_vColor.x; });
        WriteList(w, "VertexColorG", n, [&](size_t i) { return vv[i].m_vColor.y; });
        WriteList(w, "VertexColorB", n, [&](size_t i) { return vv[i].m_vColor.z; });
        std::vector<int64_t> vTypes(n);
        // The geometry type is written as the number of its enum value, so renumbering that enum
        // would change the meaning of the exported documents.
        for (size_t i = 0; i < n; ++i)
            vTypes[i] = vv[i].m_eGeometryType;
        WriteIntList(w, "GeometryType", vTypes);
        const int nWindMode = rContext.GetWindMode();
        if (bGame && nWindMode == 6)
        {
            // The slots of m_afWind mean different things by wind mode. In mode 6, slots 0 to 2
            // are a position, 3 to 5 a direction, 6 the branch weight and 14 the ripple weight. In
            // mode 7 neither branch runs and the vertices carry no wind lists.
            std::vector<EyeVec3> vPos(n), vDir(n);
            for (size_t i = 0; i < n; ++i)
            {
                const float* f = vv[i].m_afWind;
                vPos[i] = rContext.TransformPosition(EyeVec3(f[0], f[1], f[2]));
                vDir[i] = rContext.TransformDirection(EyeVec3(f[3], f[4], f[5]));
            }
            WriteList(w, "WindBranchPosX", n, [&](size_t i) { return vPos[i].x; });
            WriteList(w, "WindBranchPosY", n, [&](size_t i) { return vPos[i].y; });
            WriteList(w, "WindBranchPosZ", n, [&](size_t i) { return vPos[i].z; });
            WriteList(w, "WindBranchDirX", n, [&](size_t i) { return vDir[i].x; });
            WriteList(w, "WindBranchDirY", n, [&](size_t i) { return vDir[i].y; });
            WriteList(w, "WindBranchDirZ", n, [&](size_t i) { return vDir[i].z; });
            WriteList(w, "WindBranchWeight", n, [&](size_t i) { return vv[i].m_afWind[6]; });
            WriteList(w, "WindRippleWeight", n, [&](size_t i) { return vv[i].m_afWind[14]; });
        }
        else if (bGame && nWindMode != 7)
        {
            // In the remaining modes the wind data is an anchor, a branch part shared by all
            // geometry types and a second part that depends on the type. A vertex that is neither
            // leaf, frond nor node mesh leaves its vNonBranch entry as the vector created it.
            std::vector<EyeVec3> vAnchors(n);
            std::vector<EyeVec3> vNonBranch(n);
            for (size_t i = 0; i < n; ++i)
            {
                const SExportVertex& v = vv[i];
                const float* f = v.m_afWind;
                // The wind anchor is made relative to the object too, so that it lies in the same
                // space as the points.
                vAnchors[i] = rContext.TransformPosition(v.m_vAnchor - o.m_vPosition);
                // Leaves use slots 9 to 15: one plain number and two directions, each packed into
                // a single float so that all seven values fit in three components.
                if (v.m_eGeometryType == eExportLeaves || v.m_eGeometryType == eExportCameraFacingLeaves)
                    vNonBranch[i] = EyeVec3(f[9], static_cast<float>(PackDirection(f[10], f[11], f[12])),
                                            static_cast<float>(PackDirection(f[13], f[14], f[15])));
                // Fins (node meshes) carry the fronds' ripple data: direction key, distance along, ripple.
                else if (v.m_eGeometryType == eExportFronds ||
                         (v.m_eGeometryType == eExportMeshes && v.m_bNodeMesh != 0))
                    vNonBranch[i] = EyeVec3(static_cast<float>(PackDirection(f[4], f[5], f[6])), f[7], f[8]);
            }
            WriteList(w, "WindAnchorX", n, [&](size_t i) { return vAnchors[i].x; });
            WriteList(w, "WindAnchorY", n, [&](size_t i) { return vAnchors[i].y; });
            WriteList(w, "WindAnchorZ", n, [&](size_t i) { return vAnchors[i].z; });
            // The fraction is dropped before scaling, so a stored 250.4 is written as 0.25 and not
            // as 0.2504.
            WriteList(w, "WindBranchX", n, [&](size_t i) { return std::floor(vv[i].m_afWind[0]) * 0.001; });
            WriteList(w, "WindBranchY", n,
                      [&](size_t i)
                      {
                          // The stored direction is in the base-100 form and is written in the
                          // sixteenths form of PackDirection, the same one the leaf and frond
                          // directions use. A reader therefore needs only one way of unpacking.
                          const EyeVec3 d = UnpackBase100(vv[i].m_afWind[1]);
                          return PackDirection(d.x, d.y, d.z);
                      });
            WriteList(w, "WindNonBranchX", n, [&](size_t i) { return vNonBranch[i].x; });
            WriteList(w, "WindNonBranchY", n, [&](size_t i) { return vNonBranch[i].y; });
            WriteList(w, "WindNonBranchZ", n, [&](size_t i) { return vNonBranch[i].z; });
            std::vector<int64_t> vLeaf2(n);
            for (size_t i = 0; i < n; ++i)
                vLeaf2[i] = vv[i].m_bWindLeaf2 ? 1 : 0;
            WriteIntList(w, "WindLeaf2", vLeaf2);
        }
        if (bBoneIds)
        {
            std::vector<int64_t> vBones(n);
            // Vertex bone ids shift from a start of 1 to a start of 0, matching the ids
            // WriteRawXmlBones writes; a stored 0 comes out as -1.
            for (size_t i = 0; i < n; ++i)
                vBones[i] = vv[i].m_nBoneId - 1;
            WriteIntList(w, "BoneID", vBones);
        }
        w.EndElement();

        // Polygons by material: triangles, then quads.
        for (const auto& [nMaterial, vPolygons] : o.m_mapPolygons)
        {
            // Triangles and quads go into separate elements so that each index list has a fixed
            // number of corners per polygon. Two triangles and one quad of a material give a
            // Triangles element with Count 2 and 6 indices per list, and a Quads element with
            // Count 1 and 4.
            for (int nPass = 0; nPass < 2; ++nPass)
            {
                std::vector<int64_t> vPointIndices;
                std::vector<int64_t> vVertexIndices;
                int nCount = 0;
                for (const SExportPolygon& sPolygon : vPolygons)
                {
                    if (sPolygon.IsQuad() != (nPass == 1))
                        continue;
                    const int nCorners = nPass == 1 ? 4 : 3;
                    for (int k = 0; k < nCorners; ++k)
                    {
                        // The two lists are filled together and stay parallel: entry i of one
                        // gives the corner's point, entry i of the other its vertex with normal
                        // and texture coordinates.
                        vPointIndices.push_back(static_cast<int64_t>(sPolygon.m_anPoints[k]));
                        vVertexIndices.push_back(static_cast<int64_t>(sPolygon.m_anVertices[k]));
                    }
                    ++nCount;
                    if (pManager->CheckCancel())
                        return;
                }
                // A material without polygons of this kind writes no element at all, so a reader
                // cannot count on finding both kinds.
                if (nCount == 0)
                    continue;
                w.BeginElement(nPass == 0 ? "Triangles" : "Quads");
                w.WriteIntAttribute("Material", nMaterial);
                w.WriteIntAttribute("Count", nCount);
                WriteIntList(w, "PointIndices", vPointIndices);
                WriteIntList(w, "VertexIndices", vVertexIndices);
                w.EndElement();
            }
        }
    }
    // This stands outside the geometry block, so an object whose leaves are all references still
    // lists them, even when it has no vertices of its own.
    if (opt.m_bIncludeLeafReferences)
        WriteLeafReferences(rState, o, rContext, bBoneIds);
    if (opt.m_bIncludeBranchSpines && !o.m_vSpinePoints.empty())
    {
        const size_t n = o.m_vSpinePoints.size();
        std::vector<EyeVec3> vPoints(n);
        for (size_t i = 0; i < n; ++i)
        {
            // The first three floats of a spine point are its position, made relative to the
            // object here, and the one at index 6 is its radius.
            const float* p = o.m_vSpinePoints[i].m_af;
            vPoints[i] = rContext.TransformPosition(EyeVec3(p[0], p[1], p[2]) - o.m_vPosition);
        }
        w.BeginElement("Spine");
        w.WriteIntAttribute("Count", static_cast<int>(n));
        WriteList(w, "X", n, [&](size_t i) { return vPoints[i].x; });
        WriteList(w, "Y", n, [&](size_t i) { return vPoints[i].y; });
        WriteList(w, "Z", n, [&](size_t i) { return vPoints[i].z; });
        WriteList(w, "Radius", n, [&](size_t i) { return o.m_vSpinePoints[i].m_af[6]; });
        w.EndElement();
    }
    // The element is closed before the recursion; closing it after the loop would nest the
    // children inside their parent and change the format.
    w.EndElement();
    for (SExportHierarchy* pChild : rObject.m_vChildren)
    {
        // Without this test every remaining sibling would still be entered after a cancel, only to
        // return at once.
        if (pManager->CheckCancel())
            break;
        WriteRawXmlObject(rState, *pChild, &rObject, rContext, bGame, bBoneIds);
    }
}

// Bone ids and parent ids move from a start of 1 to a start of 0, as the BoneID lists of vertices
// and leaf references do; all of these have to change together. A parent id of 0 is written as -1.
void WriteRawXmlBones(EyeXMLStreamWriter& rWriter, CExportContext& rContext)
{
    rWriter.BeginElement("Bones");
    rWriter.WriteIntAttribute("Count", static_cast<int>(rContext.m_mapBones.size()));
    for (const auto& [uiId, rBone] : rContext.m_mapBones)
    {
        rWriter.BeginElement("Bone");
        rWriter.WriteIntAttribute("ID", static_cast<int>(rBone.m_nId) - 1);
        rWriter.WriteIntAttribute("ParentID", static_cast<int>(rBone.m_nParentId) - 1);
        rWriter.WriteFloatAttribute("Radius", rBone.m_fRadius);
        WritePointAttributes(rWriter, "Start", rBone.m_vStart);
        WritePointAttributes(rWriter, "End", rBone.m_vEnd);
        rWriter.WriteFloatAttribute("Mass", rBone.m_fMass);
        // A bone without a node, or whose node has no generator, gets an empty Generator attribute
        // instead of none, so every Bone element has the same attributes.
        CGenerator* pGenerator = rBone.m_pNode != nullptr ? rBone.m_pNode->GetGenerator() : nullptr;
        rWriter.WriteAttribute("Generator", pGenerator != nullptr ? pGenerator->GetName() : std::string());
        rWriter.EndElement();
    }
    rWriter.EndElement();
}

// Lists each distinct pair of mesh and material used by leaf references and gives it an id from 1
// upwards. WriteLeafReferences looks these ids up later. Without any leaf reference no Meshes
// element is written and the table stays empty.
void WriteRawXmlMeshes(SRawXmlState& rState, CExportContext& rContext, bool bBinormals)
{
    // The exporters are long-lived objects that serve one export after another, so ids left from
    // the previous run have to go first; otherwise the test in the loop below would skip their
    // meshes.
    rState.m_mapMeshIds.clear();
    auto TakesPart = [&rContext](const SExportBatch& b) { return rContext.IsLeafReference(b); };
    // The Count attribute has to be written before the first Mesh element, so the distinct pairs
    // are gathered in a pass of their own. Both passes use the same test, which makes the count
    // match the elements that follow.
    std::set<std::pair<int32_t, int32_t>> setPairs;
    for (const SExportBatch& b : rContext.m_vBatches)
        if (TakesPart(b))
            setPairs.insert({b.m_nMeshId, b.m_nMaterial});
    if (setPairs.empty())
        return;
    static const char* const s_aszOrient[] = {"XYZ", "XZY", "YXZ", "YZX", "ZXY",
                                              "ZYX", "RHZ", "RHY", "LHZ", "LHY"};
    static const char* const s_aszFlip[] = {"None", "X", "Y", "Z", "XY", "XZ", "YZ", "XYZ"};
    CAssets* pAssets = rContext.m_pModel != nullptr ? rContext.m_pModel->GetAssets() : nullptr;
    EyeXMLStreamWriter& w = rState.m_cWriter;
    w.BeginElement("Meshes");
    w.WriteIntAttribute("Count", static_cast<int>(setPairs.size()));
    for (const SExportBatch& b : rContext.m_vBatches)
    {
        // Only the first batch of each pair gets past this test. Batches with mesh and material
        // (7, 1), (7, 2) and (7, 1) give the ids 1 and 2, and the third is skipped.
        if (!TakesPart(b) || rState.m_mapMeshIds.count({b.m_nMeshId, b.m_nMaterial}) != 0)
            continue;
        // The id is read from the table's size before the new entry goes in, so ids run without
        // gaps in the order in which the batches first use them.
        const int32_t nId = static_cast<int32_t>(rState.m_mapMeshIds.size()) + 1;
        rState.m_mapMeshIds[{b.m_nMeshId, b.m_nMaterial}] = nId;
        const CAssets::SMesh* pMesh = nullptr;
        // The search runs through all meshes without stopping, so if two shared an id the last one
        // would be taken. A model without assets leaves the pointer null, which the test below
        // handles.
        if (pAssets != nullptr)
            for (const CAssets::SMesh& rMesh : pAssets->GetMeshes())
                if (rMesh.m_nID == b.m_nMeshId)
                    pMesh = &rMesh;
        // The unwrap group is looked up for the first batch of the pair, and that batch alone
        // decides the texture coordinates written for the mesh.
        const SUnwrapGroup* pUnwrap = FindUnwrapGroup(rContext, b);
        w.BeginElement("Mesh");
        w.WriteIntAttribute("ID", nId);
        // A mesh id the library does not hold is listed by its id alone, without levels.
        if (pMesh == nullptr)
        {
            w.EndElement();
            continue;
        }
        w.WriteAttribute("Name", pMesh->m_strName);
        // Orientation and flip are stored as indices into the two name tables above. An index
        // outside its table is written as an empty name instead of reading past the end.
        w.WriteAttribute("Orient",
                         pMesh->m_nOrient >= 0 && pMesh->m_nOrient < 10 ? s_aszOrient[pMesh->m_nOrient] : "");
        w.WriteAttribute("Flip", pMesh->m_nFlip >= 0 && pMesh->m_nFlip < 8 ? s_aszFlip[pMesh->m_nFlip] : "");
        w.WriteIntAttribute("FlipNormals", pMesh->m_bFlipNormals ? 1 : 0);
        w.WriteIntAttribute("FixWinding", pMesh->m_bFixWinding ? 1 : 0);
        for (size_t nLevel = 0; nLevel < pMesh->m_vLods.size(); ++nLevel)
        {
            const SMeshData& rLevel = pMesh->m_vLods[nLevel];
            w.BeginElement("LOD");
            w.WriteIntAttribute("Level", static_cast<int>(nLevel));
            // A level that is neither embedded nor has a file name is written with its number
            // only, so the later levels keep their position in the MeshLOD numbering.
            if (pMesh->m_bEmbedded || !rLevel.m_strFilename.empty())
            {
                w.WriteFloatAttribute("OriginalScale", rLevel.m_fOrigScale);
                if (!pMesh->m_bEmbedded)
                    w.WriteAttribute("Filename", rLevel.m_strFilename);
                const size_t n = rLevel.m_vVertices.size();
                if (n > 0)
                {
                    // The vertices are written in the mesh's own space, without the export
                    // transform. Placing them is left to the position, scale and rotation of each
                    // leaf reference.
                    const std::vector<SMeshVertex>& vv = rLevel.m_vVertices;
                    w.BeginElement("Vertices");
                    w.WriteIntAttribute("Count", static_cast<int>(n));
                    WriteList(w, "X", n, [&](size_t i) { return vv[i].m_vPosition.x; });
                    WriteList(w, "Y", n, [&](size_t i) { return vv[i].m_vPosition.y; });
                    WriteList(w, "Z", n, [&](size_t i) { return vv[i].m_vPosition.z; });
                    WriteList(w, "NormalX", n, [&](size_t i) { return vv[i].m_vNormal.x; });
                    WriteList(w, "NormalY", n, [&](size_t i) { return vv[i].m_vNormal.y; });
                    WriteList(w, "NormalZ", n, [&](size_t i) { return vv[i].m_vNormal.z; });
                    if (bBinormals)
                    {
                        WriteList(w, "BinormalX", n, [&](size_t i) { return vv[i].m_vBinormal.x; });
                        WriteList(w, "BinormalY", n, [&](size_t i) { return vv[i].m_vBinormal.y; });
                        WriteList(w, "BinormalZ", n, [&](size_t i) { return vv[i].m_vBinormal.z; });
                        WriteList(w, "TangentX", n, [&](size_t i) { return vv[i].m_vTangent.x; });
                        WriteList(w, "TangentY", n, [&](size_t i) { return vv[i].m_vTangent.y; });
                        WriteList(w, "TangentZ", n, [&](size_t i) { return vv[i].m_vTangent.z; });
                    }
                    // With an unwrap group the stored coordinates are mapped to their place in the
                    // unwrapped texture, otherwise they pass through unchanged. The mapping runs
                    // twice per vertex, once for U and once for V.
                    const auto Uv = [&](size_t i) {
                        return pUnwrap != nullptr ? MapLeafMeshUnwrappedUV(*pUnwrap, b, vv[i].m_vTexCoords)
                                                  : vv[i].m_vTexCoords;
                    };
                    WriteList(w, "TexcoordU", n, [&](size_t i) { return Uv(i).x; });
                    WriteList(w, "TexcoordV", n, [&](size_t i) { return Uv(i).y; });
                    WriteList(w, "VertexColorR", n, [&](size_t i) { return vv[i].m_vColor.x; });
                    WriteList(w, "VertexColorG", n, [&](size_t i) { return vv[i].m_vColor.y; });
                    WriteList(w, "VertexColorB", n, [&](size_t i) { return vv[i].m_vColor.z; });
                    w.EndElement();
                    // The index lists are written only when the level has vertices, since they
                    // would have nothing to refer to otherwise. The range constructor widens them
                    // to the 64-bit type WriteIntList takes.
                    WriteIntList(w, "TriangleIndices",
                                 std::vector<int64_t>(rLevel.m_vIndices.begin(), rLevel.m_vIndices.end()));
                    WriteIntList(
                        w, "QuadIndices",
                        std::vector<int64_t>(rLevel.m_vQuadIndices.begin(), rLevel.m_vQuadIndices.end()));
                }
            }
            w.EndElement();
        }
        w.EndElement();
    }
    w.EndElement();
}

// The object enters itself in the exporter registry under its extension, so creating an instance
// is all that is needed to offer the format. Within a constructor, GetExtension is resolved for
// this class and not for one derived from it.
CTreeGeometryRawExporter::CTreeGeometryRawExporter()
{
    RegisterExporter(GetExtension(), this);
}

// Takes the object out again under the same extension, so that the registry does not keep a
// pointer to a destroyed exporter.
CTreeGeometryRawExporter::~CTreeGeometryRawExporter()
{
    UnregisterExporter(GetExtension(), this);
}

// The context is kept as a plain pointer and dereferenced without a test, so it must not be null
// and must outlive the call. The exporter does not own it.
bool CTreeGeometryRawExporter::Export(CExportContext* pContext, const std::string& strPath)
{
    m_strFilename = strPath;
    m_pContext = pContext;
    return WriteRawXmlMesh();
}

// Writes materials, leaf meshes, objects and bones in that order, then puts the finished file in
// place. It returns false for a cancel as well as for a write error, and in both cases the
// textures recorded on the way are removed.
bool CTreeGeometryRawExporter::WriteRawXmlMesh()
{
    CExportContext& rContext = *m_pContext;
    CExportManager* pManager = CExportManager::Instance();
    // The counter is set back because the same exporter object serves several exports. With
    // progress switched on, WriteRawXmlObject reports per object.
    m_sState.m_bProgress = true;
    m_sState.m_nObjectsWritten = 0;
    EyeXMLStreamWriter& w = m_sState.m_cWriter;
    // The document takes the target's name only once it was written to its end.
    const std::string strTemporary = TemporaryPathFor(m_strFilename);
    // A header that cannot be written ends the export before any texture is made, so there is
    // nothing to clean up yet.
    if (!w.WriteHeader(strTemporary, "Generated using Grovix tools", false))
        return false;
    // Textures the document's material list made go with a document that fails.
    std::vector<std::string> vNewTextures;
    auto Abandon = [&]()
    {
        // The writer is ended before the temporary file is discarded, so that it is done with the
        // file by then. The lambda returns false, which lets the callers return its result
        // directly.
        w.EndAll();
        DiscardTemporaryFile(strTemporary);
        RemoveTextureFiles(vNewTextures);
        return false;
    };
    w.BeginElement("GrovixRaw");
    w.WriteIntAttribute("VersionMajor", 9);
    w.WriteIntAttribute("VersionMinor", 3);
    w.WriteAttribute("UserData",
                     rContext.m_pModel != nullptr ? rContext.m_pModel->GetTreeInfoText() : std::string());
    // The document that shows the exported tree, when there is one.
    if (CTreeDocument* pDocument = pManager->FindDocumentOfModel(rContext.m_pModel))
        w.WriteAttribute("Source", pDocument->GetFileName());
    // The material list goes into the open document through the writer passed here, while the
    // names of textures it creates are collected in vNewTextures. Without that list a later
    // failure could not remove them.
    WriteMaterialFile(rContext, m_strFilename, m_strFilename, true, &w, false, &vNewTextures);
    if (pManager->CheckCancel())
        return Abandon();
    // The meshes come before the objects because the object walk resolves its leaf references
    // through the id table filled here.
    if (rContext.m_sOptions.m_bIncludeLeafReferences)
        WriteRawXmlMeshes(m_sState, rContext, true);
    if (pManager->CheckCancel())
        return Abandon();
    pManager->SetProgress("Exporting geometry", 0.0f);
    w.BeginElement("Objects");
    w.WriteIntAttribute("Count", static_cast<int>(rContext.m_nNumObjects));
    WriteBoundsAttributes(w, rContext, rContext.m_sRoot.m_sBounds);
    // The walk starts at the root itself, without a parent. The false for the game flag leaves out
    // the level-of-detail points, binormals, tangents, lightmap coordinates and wind lists.
    WriteRawXmlObject(m_sState, rContext.m_sRoot, nullptr, rContext, false,
                      rContext.m_sOptions.m_bIncludeBones);
    w.EndElement();
    if (rContext.m_sOptions.m_bIncludeBones)
        WriteRawXmlBones(w, rContext);
    // A cancelled object walk left the document short: it is dropped, and the target keeps what it held.
    if (pManager->CheckCancel())
        return Abandon();
    // Abandon is not used from here on because it would end the writer a second time; the same
    // cleanup is written out instead.
    if (!w.EndAll())
    {
        DiscardTemporaryFile(strTemporary);
        RemoveTextureFiles(vNewTextures);
        return false;
    }
    // The textures belong to the document, so they are removed as well if the file cannot take the
    // target's name.
    if (!CommitTemporaryFile(strTemporary, m_strFilename))
    {
        RemoveTextureFiles(vNewTextures);
        return false;
    }
    return true;
}

namespace
{
// One wind curve: a "Curve" element named by its attribute, holding the samples as a list text.
void WriteWindCurve(EyeXMLStreamWriter& rWriter, const char* szName, const float* pSamples, int nCount,
                    float fScale)
{
    // The scale is multiplied into every sample: callers pass the export scale for curves that
    // hold lengths and 1 for ratios and other values without a length unit.
    std::string strText;
    strText.reserve(static_cast<size_t>(nCount) * 10);
    for (int i = 0; i < nCount; ++i)
        AppendRawXmlListValue(strText, pSamples[i] * fScale);
    rWriter.BeginElement("Curve");
    rWriter.WriteAttribute("Name", szName);
    rWriter.WriteText(strText);
    rWriter.EndElement();
}

// Kept apart from the gust attributes because the legacy format writes its anchor attributes
// between the two groups, while the newer one writes them back to back.
void WriteCommonWindAttributes(EyeXMLStreamWriter& w, const SWindCommonParams& c)
{
    w.WriteFloatAttribute("StrengthResponse", c.m_fStrengthResponse);
    w.WriteFloatAttribute("DirectionResponse", c.m_fDirectionResponse);
}

void WriteGustAttributes(EyeXMLStreamWriter& w, const SWindCommonParams& c)
{
    w.WriteFloatAttribute("GustFrequency", c.m_fGustFrequency);
    w.WriteFloatAttribute("GustStrengthMin", c.m_fGustStrengthMin);
    w.WriteFloatAttribute("GustStrengthMax", c.m_fGustStrengthMax);
    w.WriteFloatAttribute("GustDurationMin", c.m_fGustDurationMin);
    w.WriteFloatAttribute("GustDurationMax", c.m_fGustDurationMax);
    w.WriteFloatAttribute("GustRiseScalar", c.m_fGustRiseScalar);
    w.WriteFloatAttribute("GustFallScalar", c.m_fGustFallScalar);
}

// Fills an already open Wind element, so all plain attributes must be written before the first
// child element. nMode serves as an index into the preset names and has to be 0 to 5, which
// WriteRawXmlWind ensures.
void WriteLegacyWind(EyeXMLStreamWriter& w, const SLegacyWindParams& p, int nMode, float s)
{
    static const char* const c_aszPresets[6] = {"None", "Best", "Better", "Fast", "Fastest", "Palm"};
    // The names are matched to the oscillation curves by position, so this order must follow the
    // enum that eOscCount closes. An enum value added without a name here would leave a null
    // pointer at the end of the table.
    static const char* const c_aszOscillations[eOscCount] = {
        "Osc_Global",        "Osc_Branch_1",      "Osc_Branch_2",      "Osc_Leaf_1_Ripple",
        "Osc_Leaf_1_Tumble", "Osc_Leaf_1_Twitch", "Osc_Leaf_2_Ripple", "Osc_Leaf_2_Tumble",
        "Osc_Leaf_2_Twitch", "Osc_Frond_Ripple"};
    const int n = c_nLegacyWindSamples;
    w.WriteAttribute("Version", "7");
    WriteCommonWindAttributes(w, p.m_sCommon);
    w.WriteFloatAttribute("AnchorOffset", p.m_fAnchorOffset);
    w.WriteFloatAttribute("AnchorDistanceScale", p.m_fAnchorDistanceScale);
    WriteGustAttributes(w, p.m_sCommon);
    // Only lengths take the export scale. At a scale of 100 a global height of 12 becomes 1200,
    // while the height exponent next to it keeps its value.
    w.WriteFloatAttribute("GlobalHeight", p.m_fGlobalHeight * s);
    w.WriteFloatAttribute("GlobalHeightExponent", p.m_fGlobalHeightExponent);
    w.WriteFloatAttribute("MaxBranchLength", p.m_fMaxBranchLength * s);
    w.WriteFloatAttribute("FrondStyleBranchAnchorX", p.m_afFrondStyleBranchAnchor[0] * s);
    w.WriteFloatAttribute("FrondStyleBranchAnchorY", p.m_afFrondStyleBranchAnchor[1] * s);
    w.WriteFloatAttribute("FrondStyleBranchAnchorZ", p.m_afFrondStyleBranchAnchor[2] * s);
    w.WriteFloatAttribute("FrondRippleTile", p.m_fFrondRippleTile);
    w.WriteFloatAttribute("FrondRippleLightingScalar", p.m_fFrondRippleLightingScalar);

    w.BeginElement("Options");
    w.WriteAttribute("Preset", c_aszPresets[nMode]);
    // The option names come from a function and not from a table here, so a new option is written
    // as soon as it has a value and a name there.
    for (int i = 0; i < eWindOptionCount; ++i)
        w.WriteIntAttribute(GetLegacyWindOptionName(i), p.m_abOptions[i] ? 1 : 0);
    w.EndElement();

    WriteWindCurve(w, "GlobalDistance", p.m_afGlobalDistance, n, s);
    WriteWindCurve(w, "GlobalDirectionAdherence", p.m_afGlobalDirectionAdherence, n, 1.0f);
    WriteWindCurve(w, "FrondRippleDistance", p.m_afFrondRippleDistance, n, s);
    for (int i = 0; i < eOscCount; ++i)
        WriteWindCurve(w, c_aszOscillations[i], p.m_aafOscillation[i], n, 1.0f);
    // The branch level is written from 0 here, whereas the oscillation names above count their
    // branches from 1.
    for (int nLevel = 0; nLevel < 2; ++nLevel)
    {
        const SLegacyBranchWind& b = p.m_asBranches[nLevel];
        w.BeginElement("Branch");
        w.WriteIntAttribute("Level", nLevel);
        w.WriteFloatAttribute("Turbulence", b.m_fTurbulence);
        w.WriteFloatAttribute("Twitch", b.m_fTwitch);
        w.WriteFloatAttribute("TwitchFreqScale", b.m_fTwitchFreqScale);
        WriteWindCurve(w, "Distance", b.m_afDistance, n, s);
        WriteWindCurve(w, "DirectionAdherence", b.m_afDirectionAdherence, n, 1.0f);
        WriteWindCurve(w, "Whip", b.m_afWhip, n, 1.0f);
        w.EndElement();
    }
    for (int nGroup = 0; nGroup < 2; ++nGroup)
    {
        const SLegacyLeafWind& l = p.m_asLeaves[nGroup];
        w.BeginElement("Leaf");
        w.WriteIntAttribute("Group", nGroup);
        w.WriteFloatAttribute("TwitchSharpness", l.m_fTwitchSharpness);
        w.WriteFloatAttribute("LeewardScalar", l.m_fLeewardScalar);
        WriteWindCurve(w, "RippleDistance", l.m_afRippleDistance, n, s);
        WriteWindCurve(w, "TumbleFlip", l.m_afTumbleFlip, n, 1.0f);
        WriteWindCurve(w, "TumbleTwist", l.m_afTumbleTwist, n, 1.0f);
        WriteWindCurve(w, "TumbleDirectionAdherence", l.m_afTumbleDirectionAdherence, n, 1.0f);
        WriteWindCurve(w, "TwitchThrow", l.m_afTwitchThrow, n, 1.0f);
        w.EndElement();
    }
}

// The five curves of one runtime motion group: bend, oscillation and speed are lengths.
void WriteSdkMotionCurves(EyeXMLStreamWriter& w, const SSdkMotionWind& m, float s)
{
    // Shared by the Shared element and both branch elements. The ripple does not use it, because
    // its curves are a different set.
    const int n = c_nSdkWindSamples;
    WriteWindCurve(w, "Bend", m.m_afBend, n, s);
    WriteWindCurve(w, "Oscillation", m.m_afOscillation, n, s);
    WriteWindCurve(w, "Speed", m.m_afSpeed, n, s);
    WriteWindCurve(w, "Turbulence", m.m_afTurbulence, n, 1.0f);
    WriteWindCurve(w, "Flexibility", m.m_afFlexibility, n, 1.0f);
}

// Fills the open Wind element with child elements and has only the version as its own attribute.
// The common and gust values sit in a Common element here, not on Wind as in the legacy form.
void WriteSdkWind(EyeXMLStreamWriter& w, const SSdkWindParams& p, float s)
{
    const int n = c_nSdkWindSamples;
    w.WriteAttribute("Version", "9");
    w.BeginElement("Common");
    WriteCommonWindAttributes(w, p.m_sCommon);
    WriteGustAttributes(w, p.m_sCommon);
    w.EndElement();

    w.BeginElement("Shared");
    w.WriteIntAttribute("Enabled", p.m_bSharedEnabled ? 1 : 0);
    w.WriteFloatAttribute("Independence", p.m_sShared.m_fIndependence * s);
    w.WriteFloatAttribute("HeightStart", p.m_fHeightStart);
    WriteSdkMotionCurves(w, p.m_sShared, s);
    w.EndElement();

    for (int nLevel = 0; nLevel < 2; ++nLevel)
    {
        // The two levels differ by element name and not by a Level attribute. A disabled level is
        // still written in full with Enabled 0, so its settings survive the export.
        w.BeginElement(nLevel == 0 ? "Branch1" : "Branch2");
        w.WriteIntAttribute("Enabled", p.m_abBranchEnabled[nLevel] ? 1 : 0);
        w.WriteFloatAttribute("Independence", p.m_asBranches[nLevel].m_fIndependence * s);
        w.WriteFloatAttribute("StretchLimit", p.m_afStretchLimit[nLevel] * s);
        WriteSdkMotionCurves(w, p.m_asBranches[nLevel], s);
        w.EndElement();
    }

    // A scale of 0 would make the shimmer infinite: it is written unscaled then.
    w.BeginElement("Ripple");
    w.WriteIntAttribute("Enabled", p.m_bRippleEnabled ? 1 : 0);
    w.WriteIntAttribute("ShimmerEnabled", p.m_bShimmerEnabled ? 1 : 0);
    // The shimmer is divided by the scale where the lengths around it are multiplied: at a scale
    // of 100 a shimmer of 50 is written as 0.5 while a distance of 2 becomes 200.
    w.WriteFloatAttribute("Shimmer", s != 0.0f ? p.m_fShimmer / s : p.m_fShimmer);
    w.WriteFloatAttribute("Independence", p.m_sRipple.m_fIndependence * s);
    WriteWindCurve(w, "Planar", p.m_sRipple.m_afPlanar, n, s);
    WriteWindCurve(w, "Directional", p.m_sRipple.m_afDirectional, n, s);
    WriteWindCurve(w, "Speed", p.m_sRipple.m_afSpeed, n, s);
    WriteWindCurve(w, "Flexibility", p.m_sRipple.m_afFlexibility, n, 1.0f);
    w.EndElement();
}
} // namespace

// Always writes a Wind element and fills it according to the wind mode. The writers it calls add
// attributes to that element first, so nothing may be written between opening it and calling them.
void WriteRawXmlWind(EyeXMLStreamWriter& rWriter, CExportContext& rContext)
{
    rWriter.BeginElement("Wind");
    const int nMode = rContext.GetWindMode();
    if (rContext.m_pModel != nullptr && nMode >= 0)
    {
        SWindState& rState = rContext.m_pModel->m_sWindState;
        const float s = rContext.m_sOptions.m_fTransformScale;
        // Modes 0 to 5 all share the legacy parameters and differ here only in the preset name,
        // for which the mode itself is the index. Negative modes are already ruled out above, so
        // the index stays within the table.
        if (nMode <= 5)
            WriteLegacyWind(rWriter, rState.GetLegacyParams(), nMode, s);
        else if (nMode == c_nWindModeSdk)
            WriteSdkWind(rWriter, rState.GetSdkParams(), s);
        else if (nMode == c_nWindModeLumberyard)
        {
            const SLumberyardWindParams& p = rState.GetLumberyardParams();
            rWriter.WriteFloatAttribute("Bend", p.m_fBend);
            rWriter.WriteFloatAttribute("BranchAmplitude", p.m_fBranchAmplitude);
            rWriter.WriteFloatAttribute("LeafAmplitude", p.m_fLeafAmplitude);
            rWriter.WriteFloatAttribute("DetailFrequency", p.m_fDetailFrequency);
            rWriter.WriteFloatAttribute("GlobalHeight", p.m_fGlobalHeight);
        }
    }
    // Visual effects (7), no wind (9) and a negative mode leave the element empty.
    rWriter.EndElement();
}

// Registers in the same way as the mesh exporter, under the extension of this class.
CTreeGeometryRawExporterGame::CTreeGeometryRawExporterGame()
{
    RegisterExporter(GetExtension(), this);
}

// Undoes the registration, so the registry holds no pointer to this object after its end.
CTreeGeometryRawExporterGame::~CTreeGeometryRawExporterGame()
{
    UnregisterExporter(GetExtension(), this);
}

// The path and the context are kept in members for the duration of the export; the context must
// not be null and stays owned by the caller.
bool CTreeGeometryRawExporterGame::Export(CExportContext* pContext, const std::string& strPath)
{
    m_strFilename = strPath;
    m_pContext = pContext;
    return WriteRawXmlGame();
}

// Writes materials with packed textures, leaf meshes, wind, objects, collision objects, bones and
// spines. The context is changed first, by adding billboards and dropping levels that are not
// exported, so everything after that sees the reduced set.
bool CTreeGeometryRawExporterGame::WriteRawXmlGame()
{
    CExportContext& rContext = *m_pContext;
    const SExportOptions& o = rContext.m_sOptions;
    CExportManager* pManager = CExportManager::Instance();
    // Per-object progress is off because the loop over the root's children reports its own, and
    // the two would overwrite each other.
    m_sState.m_bProgress = false;
    m_sState.m_nObjectsWritten = 0;
    // A billboard is wanted: its images, material and cards join the export (every material map).
    if (o.m_eLodMode == 2 || o.m_eLodMode == 3)
        AddBillboardsToExport(rContext, BillboardBaseName(m_strFilename),
                              {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    // This comes after the billboards have joined, so that they are there when the levels are
    // sorted out, and before materials, meshes and objects are counted or written, so that the
    // document is consistent.
    rContext.KeepExportedLevelsOfDetail();

    EyeXMLStreamWriter& w = m_sState.m_cWriter;
    const std::string strTemporary = TemporaryPathFor(m_strFilename);
    if (!w.WriteHeader(strTemporary, "Generated using Grovix tools", false))
        return false;
    auto Abandon = [&]()
    {
        w.EndAll();
        DiscardTemporaryFile(strTemporary);
        return false;
    };
    pManager->SetProgress("Packing textures", 0.0f);
    w.BeginElement("GrovixRaw");
    w.WriteIntAttribute("VersionMajor", 9);
    w.WriteIntAttribute("VersionMinor", 3);
    w.WriteAttribute("UserData",
                     rContext.m_pModel != nullptr ? rContext.m_pModel->GetTreeInfoText() : std::string());
    // The active tree window's document; a batch run has none.
    if (g_pSysApp != nullptr)
        if (CTreeDocument* pDocument = dynamic_cast<CTreeDocument*>(g_pSysApp->GetActiveDisplaySystem()))
            w.WriteAttribute("Source", pDocument->GetFileName());

    // Materials: a counting pass, then the exported ones with their source maps. Packed textures
    // come with texture packing; until then a material has no "Map" of its own.
    int nCount = 0;
    // Counts the progress steps over all materials, including those that are not exported. The
    // division is only reached inside the loop, where the map has at least one entry.
    size_t n = 0;
    for (const auto& [nId, rMaterial] : rContext.m_mapMaterials)
    {
        pManager->SetProgress("Packing textures",
                              static_cast<float>(n++) / static_cast<float>(rContext.m_mapMaterials.size()));
        nCount += rContext.IsGameMaterialExported(rMaterial) ? 1 : 0;
    }
    w.BeginElement("Materials");
    w.WriteIntAttribute("Count", nCount);
    // Packing renders with the program's OpenGL context.
    if (nCount > 0 && g_pSysApp != nullptr)
        g_pSysApp->MakeGLContextCurrent();
    // A packer that cannot be used fails for one material after another, so the warning is shown
    // once per export.
    bool bPackingWarned = false;
    for (const auto& [nId, rMaterial] : rContext.m_mapMaterials)
    {
        if (!rContext.IsGameMaterialExported(rMaterial))
            continue;
        w.BeginElement("Material");
        // Ids of 0 and below are written as 0, so a material with id -1 gets ID 0.
        w.WriteIntAttribute("ID", nId > 0 ? nId : 0);
        w.WriteAttribute("Name", rMaterial.m_strName);
        w.WriteIntAttribute("TwoSided", rMaterial.m_bTwoSided ? 1 : 0);
        w.WriteAttribute("UserData", rMaterial.m_strUserData);
        // The value comes from the export options, not from the material, so it is the same for
        // every material of a document.
        w.WriteIntAttribute("VertexOpacity", o.m_nVertexBlends != 0 ? 1 : 0);
        // One "Map" per packed output: its file, or the single colour it stands for.
        std::vector<SPackedTexture> vPacked;
        // When packing fails the material is still written with its attributes and source maps,
        // only without Map elements, and the export goes on.
        if (PackMaterialTextures(rContext, rMaterial, m_strFilename, vPacked, false, nullptr))
        {
            for (size_t i = 0; i < vPacked.size(); ++i)
            {
                const SPackedTexture& rPacked = vPacked[i];
                if (!rPacked.m_bUsed)
                    continue;
                w.BeginElement("Map");
                // The index is the place among all packed outputs, counted with the unused ones,
                // so gaps are possible: if only outputs 0 and 2 are used, the indices are 0 and 2.
                w.WriteIntAttribute("Index", static_cast<int>(i));
                if (!rPacked.m_strFile.empty())
                    w.WriteAttribute("File", rPacked.m_strFile);
                else
                {
                    w.WriteFloatAttribute("ColorR", rPacked.m_vColor[0]);
                    w.WriteFloatAttribute("ColorG", rPacked.m_vColor[1]);
                    w.WriteFloatAttribute("ColorB", rPacked.m_vColor[2]);
                    w.WriteFloatAttribute("ColorA", rPacked.m_vColor[3]);
                }
                w.EndElement();
            }
        }
        else if (!bPackingWarned)
        {
            EyePrintf(
                g_pSysApp,
                "<warning> The texture packer \"%s\" could not be used: the game materials of %s name no "
                "packed textures.\n",
                o.m_strTexturePacking.c_str(),
                QFileInfo(QString::fromStdString(m_strFilename)).fileName().toUtf8().constData());
            bPackingWarned = true;
        }
        w.BeginElement("SourceAssets");
        for (int i = 0; i < CAssets::eMapCount; ++i)
        {
            const std::string strSource =
                StoredMapSource(rContext, rMaterial.m_astrSourceFiles[static_cast<size_t>(i)]);
            // Empty sources are skipped, so the source maps are told apart by name and their
            // number varies. A material without sources gets an empty SourceAssets element.
            if (strSource.empty())
                continue;
            w.BeginElement("Map");
            w.WriteAttribute("Name", GetMaterialMapName(i));
            w.WriteAttribute("Source", strSource);
            w.EndElement();
        }
        w.EndElement();
        w.EndElement();
        // Leaving the loop with break still closes the Materials element; the cancel test below
        // then drops the document.
        if (pManager->CheckCancel())
            break;
    }
    w.EndElement();
    if (o.m_bIncludeLeafReferences)
        WriteRawXmlMeshes(m_sState, rContext, true);
    if (pManager->CheckCancel())
        return Abandon();
    WriteRawXmlWind(w, rContext);
    if (pManager->CheckCancel())
        return Abandon();

    pManager->SetProgress("Exporting geometry", 0.0f);
    const EyeBounds& cBox = rContext.m_sRoot.m_sSubtreeBounds;
    // The diagonal is a length, so it does not matter if the transform flips an axis. A diagonal
    // of 10 gives a near distance of 20 and a far distance of 80.
    const float fDiagonal =
        (rContext.TransformPosition(cBox.vMax) - rContext.TransformPosition(cBox.vMin)).Length();
    w.BeginElement("Objects");
    w.WriteIntAttribute("Count", static_cast<int>(rContext.m_nNumObjects));
    w.WriteFloatAttribute("LodNear", 2.0f * fDiagonal);
    w.WriteFloatAttribute("LodFar", 8.0f * fDiagonal);
    WriteBoundsAttributes(w, rContext, cBox);
    // The root itself is not written, only the trees below it, each of them without a ParentID.
    const std::vector<SExportHierarchy*>& vLods = rContext.m_sRoot.m_vChildren;
    for (size_t i = 0; i < vLods.size(); ++i)
    {
        if (pManager->CheckCancel())
            break;
        pManager->SetProgress("Exporting geometry", static_cast<float>(i) / static_cast<float>(vLods.size()));
        // Bone ids are always asked for here, and the Bones element further down is written
        // regardless of the include option, so the ids have something to refer to.
        WriteRawXmlObject(m_sState, *vLods[i], nullptr, rContext, true, true);
    }
    w.EndElement();

    // Collision objects in model space.
    w.BeginElement("CollisionObjects");
    w.WriteIntAttribute("Count", static_cast<int>(rContext.m_vCollisionObjects.size()));
    for (const SExportCollisionObject& rObject : rContext.m_vCollisionObjects)
    {
        w.BeginElement("CollisionObject");
        // The squared distance is compared, so the limit corresponds to about 0.00316 units. Ends
        // 0.003 apart give 0.000009 and count as a sphere, while ends 0.004 apart give 0.000016
        // and make a capsule. Both positions are written in either case.
        w.WriteAttribute("Type",
                         (rObject.m_vPos1 - rObject.m_vPos2).LengthSquared() < 1e-5f ? "Sphere" : "Capsule");
        WritePointAttributes(w, "Pos1", rObject.m_vPos1);
        WritePointAttributes(w, "Pos2", rObject.m_vPos2);
        w.WriteFloatAttribute("Radius", rObject.m_fRadius);
        w.WriteAttribute("UserData", rObject.m_strName);
        w.EndElement();
    }
    w.EndElement();
    WriteRawXmlBones(w, rContext);

    // The spines of the branch batches of the first level of detail.
    const float s = o.m_fTransformScale;
    w.BeginElement("Spines");
    for (const SExportBatch& b : rContext.m_vBatches)
    {
        if (b.m_nLod != 0 || b.m_pLodGeometry == nullptr ||
            (b.m_eGeometryType != eExportBranches && b.m_eGeometryType != eExportSubDivBranches))
            continue;
        // static_cast checks nothing at run time: the geometry type tested above is what tells
        // that the pointer leads to a list of spine points. Letting another type through that test
        // would read foreign memory.
        const std::vector<SSpinePoint>& vSpine =
            *static_cast<const std::vector<SSpinePoint>*>(b.m_pLodGeometry);
        std::vector<EyeVec3> vPoints(vSpine.size());
        // These spines stand outside any Object element, so their points are not made relative to
        // an object as those in WriteRawXmlObject are.
        for (size_t i = 0; i < vSpine.size(); ++i)
            vPoints[i] = rContext.TransformPosition(vSpine[i].m_vPosition);
        w.BeginElement("Spine");
        w.WriteIntAttribute("Count", static_cast<int>(vSpine.size()));
        WriteList(w, "X", vSpine.size(), [&](size_t i) { return vPoints[i].x; });
        WriteList(w, "Y", vSpine.size(), [&](size_t i) { return vPoints[i].y; });
        WriteList(w, "Z", vSpine.size(), [&](size_t i) { return vPoints[i].z; });
        // TransformPosition handles only the points, so the radius gets the export scale by
        // itself.
        WriteList(w, "Radius", vSpine.size(), [&](size_t i) { return vSpine[i].m_fRadius * s; });
        w.EndElement();
    }
    w.EndElement();
    // A cancelled object walk left the document short: it is dropped, and the target keeps what it held.
    if (pManager->CheckCancel())
        return Abandon();
    // The writer has already been ended here, so the temporary file is discarded directly instead
    // of through Abandon.
    if (!w.EndAll())
    {
        DiscardTemporaryFile(strTemporary);
        return false;
    }
    // The export counts as successful only if the finished file could take the target's name.
    return CommitTemporaryFile(strTemporary, m_strFilename);
}

namespace
{
// Mesh registry first, then game registry, as static construction orders them.
CTreeGeometryRawExporter s_cRawExporter;
// Objects with static storage in one source file are constructed in the order of their definitions
// and destroyed in reverse, so swapping these two lines would change the order of registration.
// They live until the program ends, and their state carries over between exports.
CTreeGeometryRawExporterGame s_cRawGameExporter;
} // namespace

bool CTreeGeometryRawExporterGame::SetupGameDialog(CExportMeshDialogGame& rDialog)
{
    // Preselects a texture limit of 2048 and hides the rows on vertex packing and colour.
    // WriteRawXmlObject writes a fixed set of lists and consults no packing choice, so those rows
    // would have no effect on its vertex lists.
    rDialog.SelectTextureMaxSize(2048);
    rDialog.HideVertexPackingRows();
    rDialog.HideVertexColorRow();
    return true;
}
