/*
 * Writes a tree as a USD stage, once as a general export that may hold wind or growth animation
 * and once as a static game export with packed textures. Export stores the path and the context,
 * then ExportStage clears the state of the last run, numbers the hierarchy records, creates the
 * stage and sends the object tree through the recursive ExportObject, once per frame or once in
 * all. At the root, materials and leaf prototypes are written before any geometry, because
 * bindings and leaf instances look them up. Names, paths and indices chosen at the first visit are
 * kept in members, so later frames add samples to the same prims. The hierarchy arrays come last,
 * as the walk may still append to them; then the stage is saved, or discarded after a failure or a
 * cancel.
 */
#include "export/exporters/usd/UsdExporter.h"

#include "export/TexturePacking.h"

#include "export/ExportManager.h"
#include "export/billboard/Billboard.h"
#include "export/context/ExportContext.h"
#include "export/dialogs/ExportMeshDialogGame.h"
#include "export/materials/MaterialFile.h"
#include "eye/EyeDisplayObject.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLStreamWriter.h"
#include "eye/LengthUnits.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SpinePoint.h"
#include "model/tree/TreeModel.h"
#include "platform/usd/UsdStage.h"

#include <QCheckBox>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>

namespace
{
// A face stores its vertex's m_eGeometryType as an index into this list, so the order here has to
// follow the values of that type: index 4 reads as "Leaf". The whole list is written once per mesh
// as the values of the geom_type primvar.
const char* const s_aszGeometryTypes[7] = {"Branch", "SubDBranch", "Cap", "Frond",
                                           "Leaf",   "FacingLeaf", "Mesh"};
// The parameter block of the wind-frame computation of exported objects.
const float s_afInstance[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1};

// The address of the scene object wins; otherwise the part number is added to the address of the
// node. A node at 0x1000 gives 0x1000 for part 0 and 0x1002 for part 2. Part 0 therefore has the
// same key as the node itself in NodeKey, and both share one hierarchy record.
uintptr_t BatchKey(const SExportBatch& b)
{
    return b.m_pSceneObject != nullptr
               ? reinterpret_cast<uintptr_t>(b.m_pSceneObject)
               : reinterpret_cast<uintptr_t>(b.m_pNode) + static_cast<uintptr_t>(b.m_nPart);
}

// Has to stay equal to BatchKey for part 0: parents are looked up by node, while the batches that
// made their records are looked up by batch.
uintptr_t NodeKey(const CNode* pNode)
{
    return reinterpret_cast<uintptr_t>(pNode);
}

// The fallback word is not just for display: it becomes a component of hierarchy paths and is
// counted on like any other name.
std::string GeneratorName(const CGenerator* pGenerator)
{
    return pGenerator != nullptr ? pGenerator->GetName() : std::string("undefined");
}

// A missing list and an empty one both come back as null, so a caller that gets a pointer may call
// front() at once. The cast has no check at run time: m_pLodGeometry has to point to a vector of
// spine points wherever it is set.
const std::vector<SSpinePoint>* SpineSamplesOf(const SExportBatch& b)
{
    if (b.m_pLodGeometry == nullptr)
        return nullptr;
    const auto* p = static_cast<const std::vector<SSpinePoint>*>(b.m_pLodGeometry);
    return p->empty() ? nullptr : p;
}

// The components are copied into an array because Tuple takes a pointer and a count, whatever the
// layout of EyeVec3 is.
std::string Vec3Text(const EyeVec3& v)
{
    const float af[3] = {v.x, v.y, v.z};
    return CUsdText::Tuple(af, 3);
}

// The two-sided flag of a material of the export (false for an id it lacks).
bool IsTwoSided(const CExportContext& rContext, int nMaterial)
{
    auto it = rContext.m_mapMaterials.find(nMaterial);
    return it != rContext.m_mapMaterials.end() && it->second.m_bTwoSided;
}

// The file name alone decides whether an input becomes a texture connection or a constant value.
// Whether the file exists is not looked at.
bool IsTextured(const CAssets::SMaterialMap& rMap)
{
    return !rMap.m_strTexFilename.empty();
}

// Either kind of slash ends the directory part: "maps/oak.png" gives "oak.png". A name without a
// slash is returned as it is, and a path that ends in a slash gives an empty string.
std::string FileNameOf(const std::string& strPath)
{
    const size_t uiSlash = strPath.find_last_of("/\\");
    return uiSlash == std::string::npos ? strPath : strPath.substr(uiSlash + 1);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Helpers

std::string CTreeGeometryUSDExporter::SiblingFilePath(const std::string& strPath,
                                                      const std::string& strExtension)
{
    const size_t uiSlash = strPath.find_last_of("/\\");
    const size_t uiNameStart = uiSlash == std::string::npos ? 0 : uiSlash + 1;
    // A dot counts as the start of an extension when it lies in the file name. For "out.v2/tree"
    // the last dot is at 3 and the name starts at 7, so the new extension is appended; for
    // "out.v2/tree.usda" the old one is replaced.
    const size_t uiDot = strPath.rfind('.');
    if (uiDot == std::string::npos || uiDot < uiNameStart)
        return strPath + strExtension;
    return strPath.substr(0, uiDot) + strExtension;
}

// Turns any text into a USD identifier: "Oak 1" becomes "Oak_1", "2nd" becomes "_2nd" and an empty
// name becomes "_". Different names can end up the same, as "A B" and "A_B" do, so the callers
// that need distinct prims make the result unique themselves.
std::string CTreeGeometryUSDExporter::ValidPrimName(const std::string& strName)
{
    std::string s;
    for (char c : strName)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        // One "_" per character: the continuation bytes of a UTF-8 character add none.
        if ((u & 0xC0u) == 0x80u)
            continue;
        const bool bValid =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        s += bValid ? c : '_';
    }
    if (s.empty() || (s[0] >= '0' && s[0] <= '9'))
        s = "_" + s;
    return s;
}

// Turns whitespace into underscores, with one for a whole run: "Leaf  Big" gives "Leaf_Big".
// Whitespace after an underscore adds nothing, while underscores already in the name are all kept.
// The result may still hold characters that USD refuses, so ExportLeafMeshes passes it through
// ValidPrimName afterwards.
std::string CTreeGeometryUSDExporter::MeshAssetName(const std::string& strName)
{
    std::string s;
    for (char c : strName)
    {
        if (std::isspace(static_cast<unsigned char>(c)))
        {
            if (!s.empty() && s.back() == '_')
                continue;
            s += '_';
        }
        else
            s += c;
    }
    return s;
}

// Gives the nearest value that a 16-bit half float can hold, still as a float, because the leaf
// orientations are written as the half type quath. Zero, infinities and NaN come back unchanged,
// since they have no usable exponent here.
float CTreeGeometryUSDExporter::RoundToHalf(float f)
{
    if (!std::isfinite(f) || f == 0.0f)
        return f;
    // frexp gives a mantissa from 0.5 up to 1, so the leading bit has the exponent e - 1. For 0.3
    // that is 0.6 times 2^-1, so e is -1 and the step is 2^-12: 0.3 * 4096 = 1228.8 rounds to
    // 1229, which gives 0.30004883.
    int e = 0;
    std::frexp(f, &e);
    // Eleven significant bits for normal halves; subnormals have a fixed step of 2^-24.
    const int nStep = e - 1 < -14 ? -24 : e - 11;
    const double dScale = std::ldexp(1.0, -nStep);
    const double r = std::nearbyint(static_cast<double>(f) * dScale) / dScale;
    // 65504 is the largest finite half. The clamp also catches values that round past it: 65530
    // has a step of 32 and would become 65536.
    return static_cast<float>(std::clamp(r, -65504.0, 65504.0));
}

// Computes the leaf's rotation, followed by the export transform, as a quaternion in the order w,
// x, y, z. The axis has to be of unit length, as the rotation formula does not normalise it. Scale
// is taken out here on purpose of the caller's own scale array: WriteLeafReferences passes the
// size of the leaf separately.
void CTreeGeometryUSDExporter::LeafOrientation(const EyeVec3& vAxis, float fDegrees,
                                               const float afTransform[9], float aq[4])
{
    // The factor is pi / 180.
    const double a = static_cast<double>(fDegrees) * 0.017453292;
    const double c = std::cos(a), n = std::sin(a), t = 1.0 - c;
    const double x = vAxis.x, y = vAxis.y, z = vAxis.z;
    // The axis-angle formula written for row vectors, so each row is the image of one axis. For
    // the z axis and 90 degrees, c = 0, n = 1 and t = 1, and the first row becomes (0, 1, 0): x
    // turns to y.
    const double r[3][3] = {{t * x * x + c, t * x * y + n * z, t * x * z - n * y},
                            {t * x * y - n * z, t * y * y + c, t * y * z + n * x},
                            {t * x * z + n * y, t * y * z - n * x, t * z * z + c}};
    // With row vectors the left factor acts first: the leaf is turned in the tree's own space,
    // then brought into the exported space. Swapping the factors would turn the leaf about axes
    // that the export has already changed.
    double m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = r[i][0] * afTransform[j] + r[i][1] * afTransform[3 + j] + r[i][2] * afTransform[6 + j];
    // The rotation of the matrix: rows orthonormalised in order (scale and flips of the export
    // transform removed), a reflection turned back into a rotation.
    for (int i = 0; i < 3; ++i)
    {
        // Takes out the parts that lie along the rows already finished. Row 0 keeps its direction
        // and the later rows are bent to fit it.
        for (int k = 0; k < i; ++k)
        {
            const double d = m[i][0] * m[k][0] + m[i][1] * m[k][1] + m[i][2] * m[k][2];
            for (int j = 0; j < 3; ++j)
                m[i][j] -= d * m[k][j];
        }
        // A row that has no length left cannot be normalised; it is replaced by the matching row
        // of the identity, which avoids a division by zero.
        const double l = std::sqrt(m[i][0] * m[i][0] + m[i][1] * m[i][1] + m[i][2] * m[i][2]);
        for (int j = 0; j < 3; ++j)
            m[i][j] = l > 0.0 ? m[i][j] / l : (i == j ? 1.0 : 0.0);
    }
    const double dDet = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                        m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                        m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // A quaternion holds no mirroring, and a negative determinant means there is one. Turning the
    // third row round leaves a proper rotation: diag(1, 1, -1) becomes the identity.
    if (dDet < 0.0)
        for (int j = 0; j < 3; ++j)
            m[2][j] = -m[2][j];
    // Row vectors: the column-vector matrix is the transpose, R(i, j) = m[j][i].
    double w, qx, qy, qz;
    // The trace equals 4w² - 1, so a positive trace means that w is large enough to divide by. The
    // 90 degree turn about z has trace 1, hence s = 2.828, w = 0.7071 and qz = 2 / 2.828 = 0.7071.
    const double dTrace = m[0][0] + m[1][1] + m[2][2];
    if (dTrace > 0.0)
    {
        const double s = std::sqrt(dTrace + 1.0) * 2.0;
        w = 0.25 * s;
        qx = (m[1][2] - m[2][1]) / s;
        qy = (m[2][0] - m[0][2]) / s;
        qz = (m[0][1] - m[1][0]) / s;
    }
    else if (m[0][0] > m[1][1] && m[0][0] > m[2][2])
    {
        // With w near zero, the component with the largest diagonal element is worked out first
        // and the others are divided by it, which keeps the divisor away from zero. A half turn
        // about z, diag(-1, -1, 1), ends in the last branch with s = 4, w = 0 and qz = 1.
        const double s = std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 2.0;
        w = (m[1][2] - m[2][1]) / s;
        qx = 0.25 * s;
        qy = (m[1][0] + m[0][1]) / s;
        qz = (m[2][0] + m[0][2]) / s;
    }
    else if (m[1][1] > m[2][2])
    {
        const double s = std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]) * 2.0;
        w = (m[2][0] - m[0][2]) / s;
        qx = (m[1][0] + m[0][1]) / s;
        qy = 0.25 * s;
        qz = (m[2][1] + m[1][2]) / s;
    }
    else
    {
        const double s = std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]) * 2.0;
        w = (m[0][1] - m[1][0]) / s;
        qx = (m[2][0] + m[0][2]) / s;
        qy = (m[2][1] + m[1][2]) / s;
        qz = 0.25 * s;
    }
    // Rounding errors in the matrix can push w slightly past 1; the clamp brings it back before it
    // is reduced to a half.
    aq[0] = RoundToHalf(static_cast<float>(std::clamp(w, -1.0, 1.0)));
    aq[1] = RoundToHalf(static_cast<float>(qx));
    aq[2] = RoundToHalf(static_cast<float>(qy));
    aq[3] = RoundToHalf(static_cast<float>(qz));
}

// Formats one spine sample as text for the spine string of a hierarchy record, with six
// significant digits: (1.5, 0, -2) gives "{1.5, 0, -2}". to_chars ignores the locale, so the
// decimal sign stays a point whatever language the program runs in.
std::string CTreeGeometryUSDExporter::SpineItem(const EyeVec3& v)
{
    auto G = [](float f)
    {
        // to_chars writes no terminating zero; the string is built from the range up to the end
        // pointer it returns.
        char ac[32];
        const auto r =
            std::to_chars(ac, ac + sizeof(ac), static_cast<double>(f), std::chars_format::general, 6);
        return std::string(ac, r.ptr);
    };
    return "{" + G(v.x) + ", " + G(v.y) + ", " + G(v.z) + "}";
}

// ---------------------------------------------------------------------------------------------
// The exporter object

CTreeGeometryUSDExporter::CTreeGeometryUSDExporter() : CTreeGeometryUSDExporter(true) {}

// The flag lets the derived exporter build this base without entering it in the registry. While a
// base constructor runs, the object is not yet of the derived type, so registering here would not
// use the derived class's extension.
CTreeGeometryUSDExporter::CTreeGeometryUSDExporter(bool bRegister) : m_bRegistered(bRegister)
{
    if (m_bRegistered)
        RegisterExporter(GetExtension(), this);
}

CTreeGeometryUSDExporter::~CTreeGeometryUSDExporter()
{
    if (m_bRegistered)
        UnregisterExporter(GetExtension(), this);
}

// The context is kept as a plain pointer and is both read and changed during the run, so it has to
// outlive this call. ResetExport leaves these three members alone, because ExportStage calls it
// right after they are set.
bool CTreeGeometryUSDExporter::Export(CExportContext* pContext, const std::string& strPath)
{
    m_strPath = strPath;
    m_strFilename = strPath;
    m_pContext = pContext;
    return ExportStage();
}

// The exporters are static objects that serve one export after another, so whatever is left here
// leaks into the next file. A path left in m_setPrims would make a new prim look already visited,
// and it would get no type; one left in m_setMeshes would lose its declarations. A new member that
// collects per-run state belongs in this list. m_bMaterialsFailed and m_bNoBillboard are not part
// of it and are set by the export itself.
void CTreeGeometryUSDExporter::ResetExport()
{
    m_vPositions.clear();
    m_vPrevious.clear();
    m_vSpinePositions.clear();
    m_vParentOrigin = EyeVec3();
    m_strSpineHome.clear();
    m_vSpineHomeOrigin = EyeVec3();
    m_setPrims.clear();
    m_setMeshes.clear();
    m_setVisited.clear();
    m_mapMeshSubsets.clear();
    m_mapHierarchy.clear();
    m_vHierarchyKeys.clear();
    m_vHierarchyPaths.clear();
    m_vGeometryTypeNames.clear();
    m_vAnchors.clear();
    m_vSpines.clear();
    // Negative means that the shared entry for portions without a record has not been made yet;
    // see RecordFor.
    m_nUnrecordedIndex = -1;
    m_setHierarchyPrims.clear();
    m_mapLeafMeshes.clear();
    m_mapLeafMeshIndices.clear();
    m_mapLeafMeshPaths.clear();
    m_setLeafMeshPaths.clear();
    m_setInstancers.clear();
    m_mapSpines.clear();
    m_mapMaterials.clear();
    m_mapMaterialNames.clear();
    m_setMaterialNames.clear();
    m_mapObjectNames.clear();
    m_setObjectPaths.clear();
    m_setMissingLeafMeshes.clear();
    // Lets go of the stage, so at the end of a run this has to come after Save or Discard.
    m_pStage.reset();
    m_nFrame = 0;
    m_nProgress = 0;
}

// The time code for values that move: the frame for wind and growth, or the default time for a
// single value without samples. Together with TopologyTime it splits a mesh in two: in a wind
// export at frame 5, points are written at time 5 while the face arrays stay at the default time.
double CTreeGeometryUSDExporter::PointTime()
{
    const SExportOptions& o = m_pContext->m_sOptions;
    return !IsGame() && (o.m_bAnimationGrowth || o.m_bAnimationWind) ? m_nFrame : c_dUsdDefaultTime;
}

// The time code for values that change when the geometry itself does, such as faces, normals and
// leaf instances. Wind bends the same geometry, so growth alone gives these a sample per frame.
double CTreeGeometryUSDExporter::TopologyTime()
{
    return !IsGame() && m_pContext->m_sOptions.m_bAnimationGrowth ? m_nFrame : c_dUsdDefaultTime;
}

// Without growth, the face data of frame 0 sits at the default time and holds for the whole
// animation. Writing it again at later frames would cost time and change nothing.
bool CTreeGeometryUSDExporter::TopologySkipped() const
{
    return !m_pContext->m_sOptions.m_bAnimationGrowth && m_nFrame >= 1;
}

// bTime is false for the game export, which has no samples and so needs no time range.
void CTreeGeometryUSDExporter::WriteStageMetadata(bool bTime)
{
    const CExportContext& rContext = *m_pContext;
    const SExportOptions& o = rContext.m_sOptions;
    // The tree information goes into the layer's custom data, which every USD reader keeps.
    if (rContext.m_pModel != nullptr)
        if (const std::map<std::string, std::string>* pInfo = rContext.m_pModel->GetTreeInfo())
            for (const char* szKey : {"Names", "ScientificNames", "SpeciesCategories", "FileCategories",
                                      "Biome", "Size", "Tags", "Description"})
            {
                // A key that the model does not have is left out rather than written empty.
                auto it = pInfo->find(szKey);
                if (it != pInfo->end())
                    m_pStage->SetCustomLayerString(szKey, it->second);
            }
    // This has to agree with the geometry: swapping Y and Z in the transform turns the tree's Z up
    // into Y up.
    m_pStage->SetMetadata("upAxis", CUsdText::Quoted(o.m_bTransformSwapYZ ? "Y" : "Z"));
    // The option counts from 1, with 0 for no conversion: a value of 3 means unit 2. Without a
    // conversion the unit is chosen from the size indicator of the application, or from 6.0 when
    // there is no application object.
    const int nUnit = o.m_nConvertUnit != 0
                          ? o.m_nConvertUnit - 1
                          : FindClosestUnit(g_pSysApp != nullptr ? g_pSysApp->GetSizeIndicator() : 6.0f);
    m_pStage->SetMetadata("metersPerUnit", CUsdText::Number(GetUnitScaleInMeters(nUnit)));
    if (bTime && (o.m_bAnimationWind || o.m_bAnimationGrowth))
    {
        // Time codes are frames: players take their rate from framesPerSecond (24 when missing).
        m_pStage->SetMetadata("timeCodesPerSecond", CUsdText::Number(o.m_fAnimationFPS));
        m_pStage->SetMetadata("framesPerSecond", CUsdText::Number(o.m_fAnimationFPS));
        m_pStage->SetMetadata("startTimeCode", "0");
        // The range is the animation's length times its rate, for wind and growth alike (24 for one
        // second at 24 frames per second: the frame after the last is where a wind loop closes).
        m_pStage->SetMetadata("endTimeCode", CUsdText::Number(o.m_fAnimationLength * o.m_fAnimationFPS));
    }
}

// Runs the general export. Every way out leaves the collected state empty, and a stage that was
// created is either saved or discarded. Errors in the material file or in creating the stage end
// the run before any object is visited.
bool CTreeGeometryUSDExporter::ExportStage()
{
    CExportContext& rContext = *m_pContext;
    const SExportOptions& o = rContext.m_sOptions;
    CExportManager* pExportManager = CExportManager::Instance();
    ResetExport();

    // This comes before the stage is created, so a failure here leaves nothing of the stage to be
    // discarded.
    if (!WriteMaterialFile(rContext, SiblingFilePath(m_strPath, ".gxmat"), m_strPath, true, nullptr, false))
    {
        EyePrintf(g_pSysApp, "<error> Unable to write the material file of [%s].\n", m_strPath.c_str());
        return false;
    }
    pExportManager->SetProgress("Exporting geometry", 0.0f);
    m_vGeometryTypeNames.assign(std::begin(s_aszGeometryTypes), std::end(s_aszGeometryTypes));
    // The records are wanted when the extra attributes are on; ExportObject and WriteSpine test
    // the same option before they refer to them.
    if (o.m_bCacheAlembicExtraAttributes)
        BuildHierarchyRecords();
    m_pStage = CUsdStage::CreateNew(m_strPath);
    if (m_pStage == nullptr)
    {
        EyePrintf(g_pSysApp, "<error> Unable to create the USD stage [%s].\n", m_strPath.c_str());
        ResetExport();
        return false;
    }
    WriteStageMetadata(true);

    bool bCancelled = false;
    bool bFailed = false;
    rContext.BeginWindAnimation(0.0f, 10.0f);
    // At least one, since a still export also passes through the loop once and the progress below
    // divides by this number.
    const int nFrames = std::max(rContext.m_nNumFrames, 1);
    // A wind animation has its number of frames; a growth animation runs to the timeline's end.
    const bool bCounted = o.m_bAnimationWind && !o.m_bAnimationGrowth;
    for (;;)
    {
        // The frame that the last step collects is written too: the step answers whether another
        // one follows it.
        const bool bMore = rContext.AdvanceAnimationFrame();
        // Tested after the step and before anything is written for it, so a cancel does not start
        // another frame.
        if (pExportManager->CheckCancel())
        {
            bCancelled = true;
            break;
        }
        pExportManager->SetProgress(
            m_nFrame == 0 ? "Exporting geometry" : "Exporting animation",
            std::min(1.0f, static_cast<float>(m_nFrame) / static_cast<float>(nFrames)));
        // ExportObject returns nothing, so a failure of the materials deep in the walk is reported
        // through this flag.
        m_bMaterialsFailed = false;
        // ExportObject enters each object it reaches in this set. The three loops after the walk
        // compare it with the meshes, leaf instancers and spines of earlier frames to find the
        // ones that are gone, so it has to start empty at each frame.
        m_setVisited.clear();
        ExportObject(rContext.m_sRoot, std::string());
        if (m_bMaterialsFailed)
        {
            bFailed = true;
            break;
        }
        // A mesh whose object a growth frame no longer holds is empty from that frame on, instead of
        // keeping the geometry of the frame before.
        for (const std::string& strMesh : m_setMeshes)
            if (m_setVisited.count(strMesh) == 0)
                WriteEmptyFrame(*m_pStage->DefinePrim(strMesh), strMesh);
        // An instancer lies directly under its object, so cutting the path at the last slash gives
        // the object: "/Tree/Leaves/LeafReferences" is looked up as "/Tree/Leaves".
        for (const std::string& strInstancer : m_setInstancers)
            if (m_setVisited.count(strInstancer.substr(0, strInstancer.rfind('/'))) == 0)
                WriteEmptyLeafReferences(strInstancer);
        for (const auto& [strObject, strSpine] : m_mapSpines)
            if (m_setVisited.count(strObject) == 0)
                WriteEmptySpine(strSpine);
        // Raised after the clean-up loops, because they write their empty samples at the time of
        // the current frame.
        ++m_nFrame;
        if (!bMore || (bCounted && m_nFrame >= nFrames))
            break;
    }
    // A cancelled walk may have left objects out of the last frame.
    bCancelled = bCancelled || pExportManager->CheckCancel();
    // Cancelled and failed runs skip the save and go to Discard below, as does a save that fails.
    bool bResult = false;
    if (!bCancelled && !bFailed)
    {
        // The tree's prim is what a reference without a prim path brings in.
        m_pStage->SetMetadata("defaultPrim",
                              CUsdText::Quoted(ObjectPrimName(std::string(), rContext.m_sRoot.m_strName)));
        // Has to wait until the last frame is done: RecordFor can still add the shared entry
        // during the walk, and the arrays written here have to contain it.
        WriteHierarchyArrays();
        bResult = m_pStage->Save();
        if (!bResult)
            EyePrintf(g_pSysApp, "<error> Unable to write the USD stage [%s].\n", m_strPath.c_str());
    }
    if (!bResult)
        m_pStage->Discard();
    ResetExport();
    return bResult;
}

// ---------------------------------------------------------------------------------------------
// Hierarchy records

SUsdHierarchyRecord& CTreeGeometryUSDExporter::RecordFor(uintptr_t uiKey)
{
    // An unknown key gets a record here, so a caller receives a usable index and level for any
    // vertex or batch.
    SUsdHierarchyRecord& r = m_mapHierarchy[uiKey];
    // A portion without a record of its own (a billboard card, a node that a later growth frame made)
    // names one shared entry with an empty path: every index of the indexed primvars names an entry.
    if (r.m_nIndex < 0)
    {
        // Path, anchor and spine are appended together, as entry k of one list belongs to entry k
        // of the others. With five records the shared entry gets index 5, and the anchors grow
        // from 80 to 96 numbers, 16 for each matrix.
        if (m_nUnrecordedIndex < 0)
        {
            m_nUnrecordedIndex = static_cast<int>(m_vHierarchyPaths.size());
            const SUsdHierarchyRecord sEmpty;
            m_vHierarchyPaths.emplace_back();
            m_vAnchors.insert(m_vAnchors.end(), sEmpty.m_adAnchor, sEmpty.m_adAnchor + 16);
            m_vSpines.emplace_back();
        }
        r.m_nIndex = m_nUnrecordedIndex;
    }
    return r;
}

void CTreeGeometryUSDExporter::WriteHierarchyArrays()
{
    for (const std::string& strPath : m_setHierarchyPrims)
    {
        // The prims were given these primvars without values, along with indices into them. Now
        // each receives the same lists for the whole run. The lookups may find nothing: a spine
        // curve has a hierarchy primvar but neither an anchor nor a spine.
        CUsdPrim* pPrim = m_pStage->DefinePrim(strPath);
        if (CUsdAttribute* p = pPrim->FindAttribute("primvars:hierarchy"))
            p->Set(CUsdText::StringArray(m_vHierarchyPaths));
        if (CUsdAttribute* p = pPrim->FindAttribute("primvars:anchor"))
            p->Set(CUsdText::Matrix4Array(m_vAnchors));
        if (CUsdAttribute* p = pPrim->FindAttribute("primvars:spine"))
            p->Set(CUsdText::StringArray(m_vSpines));
    }
}

// Makes the record of one node or one batch, with its path and level, after making those of its
// parents. Just one of the two pointers may be set; the map of names is shared by the whole run,
// so a name is unique in the tree and not just under its parent.
void CTreeGeometryUSDExporter::AddHierarchyRecord(CNode* pNode, const SExportBatch* pBatch,
                                                  std::map<std::string, int>& rmapNames)
{
    // True when both pointers are null or both are set, which leaves it open whose record is
    // meant.
    if ((pNode == nullptr) == (pBatch == nullptr))
        return;
    const uintptr_t uiKey = pBatch != nullptr ? BatchKey(*pBatch) : NodeKey(pNode);
    // Several batches can share a key, and a parent is reached from each of its children; the
    // first one makes the record.
    if (m_mapHierarchy.count(uiKey) != 0)
        return;
    std::string strName;
    CNode* pParent = nullptr;
    if (pBatch != nullptr && pBatch->m_pSceneObject != nullptr)
        strName = pBatch->m_pSceneObject->GetName();
    else if (pBatch != nullptr)
    {
        // The batch's own generator comes before that of its node. A scene object, handled above,
        // uses its own name and has no parent, so it stands at the top level.
        strName = GeneratorName(pBatch->m_pGenerator != nullptr
                                    ? pBatch->m_pGenerator
                                    : (pBatch->m_pNode != nullptr ? pBatch->m_pNode->m_pGenerator : nullptr));
        // A parent named by the batch takes precedence over the node's place in the graph.
        pParent = pBatch->m_pHierarchyParent != nullptr
                      ? pBatch->m_pHierarchyParent
                      : (pBatch->m_pNode != nullptr ? pBatch->m_pNode->GetParentNode() : nullptr);
    }
    else
    {
        strName = GeneratorName(pNode->m_pGenerator);
        pParent = pNode->GetParentNode();
    }
    std::string strPrefix;
    int nParentLevel = 0;
    const CNode* pRoot = m_pContext->m_pModel != nullptr ? m_pContext->m_pModel->m_pRootNode : nullptr;
    // The model's root node does not appear in paths: what hangs directly on it is at level 1 with
    // no prefix.
    if (pParent != nullptr && pParent != pRoot)
    {
        // The parent goes first, for its path is the prefix and its key has to precede this one in
        // the numbering. A parent "Trunk" at level 1 gives its child the path "Trunk/Branches" at
        // level 2.
        AddHierarchyRecord(pParent, nullptr, rmapNames);
        const SUsdHierarchyRecord& rParent = m_mapHierarchy[NodeKey(pParent)];
        strPrefix = rParent.m_strPath + "/";
        nParentLevel = rParent.m_nLevel;
    }
    // These paths are text in a primvar and not prim names, so other characters may stay.
    std::replace(strName.begin(), strName.end(), ' ', '_');
    // A later use of a name is counted on (Leaves, Leaves_2 ...); a counted name is taken as well, so
    // that a generator named "Leaves 2" does not give a second Leaves_2.
    int& rnCount = rmapNames[strName];
    if (rnCount++ > 0)
    {
        const std::string strBase = strName;
        do
            strName = strBase + "_" + std::to_string(rnCount++);
        while (rmapNames.count(strName) != 0);
        // The loop leaves the count one past the number it used, and this step takes it back. For
        // three "Leaves": the first sets the count to 1, the second takes Leaves_2 and leaves 2,
        // and the third raises that to 3 and takes Leaves_3.
        --rnCount;
        rmapNames[strName] = 1;
    }
    // The index stays open until BuildHierarchyRecords has met all portions and numbers them in
    // one go.
    SUsdHierarchyRecord& r = m_mapHierarchy[uiKey];
    m_vHierarchyKeys.push_back(uiKey);
    r.m_nIndex = -1;
    r.m_nLevel = nParentLevel + 1;
    r.m_strPath = strPrefix + strName;
}

// Works in three passes: names and levels from the flat list of batches, then anchors and spines
// from the object tree, then the numbering. The anchors need the second pass because they are
// relative to the object that holds the batch, which the flat list does not tell.
void CTreeGeometryUSDExporter::BuildHierarchyRecords()
{
    CExportContext& rContext = *m_pContext;
    std::map<std::string, int> mapNames;
    // A batch with neither a scene object nor a node has nothing to be keyed by; its faces fall
    // back to the shared entry.
    for (const SExportBatch& b : rContext.m_vBatches)
        if (b.m_pSceneObject != nullptr || b.m_pNode != nullptr)
            AddHierarchyRecord(nullptr, &b, mapNames);

    // Walks the objects level by level with a queue instead of recursion. The queue holds pointers
    // into the context's tree, which has to stay unchanged meanwhile.
    std::deque<const SExportHierarchy*> dqQueue = {&rContext.m_sRoot};
    while (!dqQueue.empty())
    {
        const SExportHierarchy& O = *dqQueue.front();
        dqQueue.pop_front();
        for (const SExportHierarchy* pChild : O.m_vChildren)
            dqQueue.push_back(pChild);
        for (const SExportBatch* pBatch : O.m_vBatches)
        {
            if (pBatch->m_pNode != nullptr)
            {
                // The first spine sample gives the place and frame of the portion; without samples
                // the start of the node does.
                const std::vector<SSpinePoint>* pSpine = SpineSamplesOf(*pBatch);
                EyeVec3 p = pSpine != nullptr ? pSpine->front().m_vPosition : pBatch->m_pNode->m_vecStart;
                const EyeMatrix3 mFrame =
                    pSpine != nullptr ? pSpine->front().m_mOrientation : pBatch->m_pNode->m_matStartFrame;
                // Relative to the object first and transformed second, the same order in which
                // ExportObject prepares the points of a mesh.
                p = rContext.TransformPosition(p - O.m_vPosition);
                // The axes go through the same transform as positions, which can bring in its
                // scale; orthonormalising afterwards leaves pure directions.
                EyeMatrix3 mAxes(rContext.TransformPosition(mFrame.GetRow(0)),
                                 rContext.TransformPosition(mFrame.GetRow(1)),
                                 rContext.TransformPosition(mFrame.GetRow(2)));
                mAxes.Orthonormalize();
                // Anchor and spine belong to the node, so they are filed under the node's key and
                // not under that of the batch's part. A node that the first pass did not name gets
                // a record with an empty path, and its key is noted so that it is numbered too.
                auto it = m_mapHierarchy.find(NodeKey(pBatch->m_pNode));
                if (it == m_mapHierarchy.end())
                {
                    it = m_mapHierarchy.emplace(NodeKey(pBatch->m_pNode), SUsdHierarchyRecord()).first;
                    m_vHierarchyKeys.push_back(it->first);
                }
                SUsdHierarchyRecord& r = it->second;
                // The matrix is laid out for row vectors, as USD has it: three rows of axes ending
                // in 0, then the position in elements 12 to 14 with a 1 at the end.
                for (int i = 0; i < 3; ++i)
                {
                    const EyeVec3 a = mAxes.GetRow(i);
                    const double ad[4] = {a.x, a.y, a.z, 0.0};
                    std::copy(ad, ad + 4, r.m_adAnchor + 4 * i);
                }
                const double adPosition[4] = {p.x, p.y, p.z, 1.0};
                std::copy(adPosition, adPosition + 4, r.m_adAnchor + 12);
                // Several batches may add to the spine of one node, so the separator depends on
                // what the string already holds and not on the position in this loop.
                if (pSpine != nullptr)
                    for (const SSpinePoint& s : *pSpine)
                    {
                        if (!r.m_strSpine.empty())
                            r.m_strSpine += ", ";
                        r.m_strSpine += SpineItem(rContext.TransformPosition(s.m_vPosition - O.m_vPosition));
                    }
            }
            else if (pBatch->m_pSceneObject != nullptr)
            {
                EyeMatrix4 mExport(EyeMatrix3(rContext.m_afTransform));
                const EyeMatrix4 m = mExport.Multiply(pBatch->m_pSceneObject->GetLocalMatrix());
                const uintptr_t uiKey = BatchKey(*pBatch);
                // The key is noted just when it is new. A key listed twice would be numbered twice
                // and leave an entry that nothing points to.
                if (m_mapHierarchy.count(uiKey) == 0)
                    m_vHierarchyKeys.push_back(uiKey);
                SUsdHierarchyRecord& r = m_mapHierarchy[uiKey];
                for (int i = 0; i < 16; ++i)
                    r.m_adAnchor[i] = m[i];
            }
        }
    }
    // Numbered in the order the portions were met (batch order, parents first), not by their keys, which
    // are addresses: the same model writes the same stage.
    for (const uintptr_t uiKey : m_vHierarchyKeys)
    {
        // The size of the path list before the append is the index, which is how the three lists
        // stay in step.
        SUsdHierarchyRecord& r = m_mapHierarchy[uiKey];
        r.m_nIndex = static_cast<int>(m_vHierarchyPaths.size());
        m_vHierarchyPaths.push_back(r.m_strPath);
        m_vAnchors.insert(m_vAnchors.end(), r.m_adAnchor, r.m_adAnchor + 16);
        m_vSpines.push_back(r.m_strSpine);
    }
}

// ---------------------------------------------------------------------------------------------
// Names

std::string CTreeGeometryUSDExporter::MaterialPrimName(int nId)
{
    // The name is fixed at the first request and found by id from then on, so the material prim,
    // its shader, the face subsets and the game material file agree.
    auto it = m_mapMaterialNames.find(nId);
    if (it != m_mapMaterialNames.end())
        return it->second;
    // An id that the export does not know still gets a usable name: 7 becomes "Material_7".
    auto itMaterial = m_pContext->m_mapMaterials.find(nId);
    const std::string strBase =
        ValidPrimName(itMaterial != m_pContext->m_mapMaterials.end() ? itMaterial->second.m_strName
                                                                     : "Material_" + std::to_string(nId));
    // The export names are unique already; names that become one prim name are counted on as well.
    const bool bMat = strBase.size() > 4 && strBase.compare(strBase.size() - 4, 4, "_Mat") == 0;
    // The ending "_Mat" is handed over apart from the base, so the base is what gets told apart. A
    // name that is nothing but "_Mat" is not split, as its base would be empty.
    const std::string strName = TakeUniqueExportName(bMat ? strBase.substr(0, strBase.size() - 4) : strBase,
                                                     bMat ? "_Mat" : "", m_setMaterialNames);
    m_mapMaterialNames[nId] = strName;
    return strName;
}

std::string CTreeGeometryUSDExporter::ObjectPrimName(const std::string& strParentPath,
                                                     const std::string& strName)
{
    // The key uses the name before it was cleaned, so an object finds the same prim in each frame
    // while siblings whose names merely look alike as prims stay apart.
    const std::string strKey = strParentPath + "/" + strName;
    auto it = m_mapObjectNames.find(strKey);
    if (it != m_mapObjectNames.end())
        return it->second;
    const std::string strBase = ValidPrimName(strName);
    std::string strChosen = strBase;
    // The insertion both tests and reserves the path. With "A B" already holding "A_B", a sibling
    // named "A_B" fails once and becomes "A_B_2". Spine curves reserve their paths in the same
    // set, so an object and a curve cannot meet either.
    for (int n = 2; !m_setObjectPaths.insert(strParentPath + "/" + strChosen).second; ++n)
        strChosen = strBase + "_" + std::to_string(n);
    m_mapObjectNames[strKey] = strChosen;
    return strChosen;
}

void CTreeGeometryUSDExporter::BindMaterial(CUsdPrim& rPrim, int nMaterialId)
{
    // A material that was not written (a game export's left-out material) binds nothing.
    auto it = m_mapMaterials.find(nMaterialId);
    if (it == m_mapMaterials.end())
        return;
    // Readers look for a binding on prims that have this schema applied. The path comes from
    // m_mapMaterials, so the materials have to be written before anything is bound.
    rPrim.ApplyApiSchema("MaterialBindingAPI");
    CUsdRelationship& rBinding = rPrim.CreateRelationship("material:binding");
    rBinding.SetTargets({it->second});
    // Lets the binding of a face subset win over that of the mesh above it, which carries just the
    // first material.
    rBinding.SetMetadata("bindMaterialAs", CUsdText::Quoted("weakerThanDescendants"));
}

// ---------------------------------------------------------------------------------------------
// Objects

void CTreeGeometryUSDExporter::ExportObject(const SExportHierarchy& O, const std::string& strParentPath)
{
    // Writes one object for the current frame and then its children. The origin and the place for
    // spine curves are passed down in members, set before the children and restored after them. An
    // object keeps its prim for the whole run; the sets of visited paths decide whether this call
    // declares it or just adds samples.
    CExportManager* pExportManager = CExportManager::Instance();
    if (pExportManager->CheckCancel())
        return;
    CExportContext& rContext = *m_pContext;
    const SExportOptions& o = rContext.m_sOptions;
    const bool bGame = IsGame();
    if (bGame)
    {
        // The game export has a single pass, so its progress counts objects; in the general export
        // the frame loop reports it.
        const uint32_t nTotal = std::max<uint32_t>(rContext.m_nNumObjects, 1);
        pExportManager->SetProgress("Exporting geometry",
                                    static_cast<float>(m_nProgress) / static_cast<float>(nTotal));
        ++m_nProgress;
    }
    const std::string strPath = strParentPath + "/" + ObjectPrimName(strParentPath, O.m_strName);
    // The game export writes geometry whatever the option says.
    const bool bMesh = (o.m_bInclude3dGeometry || bGame) && !O.m_vVertices.empty();
    const bool bExtras = bGame || o.m_bCacheAlembicExtraAttributes;
    const bool bColors = rContext.m_pModel == nullptr || rContext.m_pModel->m_bComputeVertexColors;
    // The insertion answers whether the path is new. An empty type is passed below for a prim that
    // already has its kind, so a later frame does not turn a mesh back into a scope.
    const bool bFirstVisit = m_setPrims.insert(strPath).second;
    m_setVisited.insert(strPath);
    // The kind is decided once: a scope at the first visit without geometry, a mesh from the first
    // frame with geometry on (a growing object that starts empty becomes a mesh then, empty before).
    // Later frames keep it; a mesh whose object has no geometry in a frame is empty at that time.
    const bool bNewMesh = bMesh && m_setMeshes.insert(strPath).second;
    CUsdPrim* pPrim =
        m_pStage->DefinePrim(strPath, bNewMesh ? "Mesh" : (bFirstVisit ? "Scope" : std::string()));
    if (pPrim == nullptr)
        return;
    if (bNewMesh)
    {
        // The flag holds for the whole mesh, so a single two-sided material makes all of it
        // two-sided.
        bool bTwoSided = false;
        for (const auto& [nMaterial, vPolygons] : O.m_mapPolygons)
            bTwoSided = bTwoSided || IsTwoSided(rContext, nMaterial);
        pPrim->CreateAttribute("doubleSided", "bool", true).Set(CUsdText::Bool(bTwoSided));
        // Polygons as they are: readers would otherwise subdivide them and drop the normals.
        pPrim->CreateAttribute("subdivisionScheme", "token", true).Set(CUsdText::Quoted("none"));
        // Declared here without values; the frames below fill them. Colours have a fourth channel,
        // the alpha, in the game export, and the type has to match the number of components
        // written there.
        pPrim->CreatePrimvar("st", "texCoord2f[]", "faceVarying");
        pPrim->CreatePrimvar("blend_ao", "color3f[]", "vertex");
        if (bColors)
            pPrim->CreatePrimvar("color", bGame ? "color4f[]" : "color3f[]", "vertex");
        if (bExtras)
        {
            // The names are the same for all frames, so they are set once, and the faces refer to
            // them by index.
            pPrim->CreatePrimvar("geom_type", "string[]", "uniform")
                .Set(CUsdText::StringArray(m_vGeometryTypeNames));
            // The record arrays are written before the save: a face without a record adds an entry.
            pPrim->CreatePrimvar("hierarchy", "string[]", "uniform");
            pPrim->CreatePrimvar("hierarchy_level", "int[]", "uniform");
            pPrim->CreatePrimvar("anchor", "matrix4d[]", "uniform");
            pPrim->CreatePrimvar("spine", "string[]", "uniform");
            m_setHierarchyPrims.insert(strPath);
        }
        // USD applies the translation because the order list names it; the attribute alone would
        // have no effect.
        pPrim->CreateAttribute("xformOp:translate", "float3");
        pPrim->CreateAttribute("xformOpOrder", "token[]", true)
            .Set(CUsdText::StringArray({"xformOp:translate"}));
        // An object that first appears at a later frame is empty before.
        for (int m = 0; m < m_nFrame; ++m)
        {
            // USD holds the first sample for all times before it. A mesh that appears at frame 3
            // gets empty samples at 0, 1 and 2, since it would otherwise be seen from the start.
            // At frame 0 the loop does nothing.
            pPrim->CreateAttribute("xformOp:translate", "float3").Set("(0, 0, 0)", m);
            pPrim->CreateAttribute("points", "point3f[]").Set("[]", m);
            pPrim->CreateAttribute("faceVertexCounts", "int[]").Set("[]", m);
            pPrim->CreateAttribute("faceVertexIndices", "int[]").Set("[]", m);
        }
    }

    // A mesh holds its points, spine and leaves relative to its own position and its translate puts it
    // there; a scope moves nothing, so what it holds stays in the frame of the prim above it. A growth
    // animation writes no translate: everything is absolute.
    const bool bGrowth = !bGame && o.m_bAnimationGrowth;
    const EyeVec3 vParentOrigin = m_vParentOrigin;
    // Looks at whether the prim is a mesh and not at whether it has geometry now, so the frame of
    // reference does not jump when an object is empty. Without growth, a mesh at height 10 inside
    // one at height 4 gets a translation of 6, and a point at height 12 is stored as 2, all before
    // the export transform.
    const EyeVec3 vOrigin = !bGrowth && m_setMeshes.count(strPath) != 0 ? O.m_vPosition : vParentOrigin;

    if (&O == &rContext.m_sRoot)
    {
        // Has to precede the geometry, as BindMaterial skips materials that are not yet in the
        // map. The root is visited at each frame, so this runs again then; the kept names lead it
        // to the same prims. On failure the frame loop reads the flag and stops.
        if (!ExportMaterials(strPath))
        {
            m_bMaterialsFailed = true;
            return;
        }
        // The instancers below need the prototype indices, and a growing tree can bring new leaf
        // meshes at a later frame.
        if (o.m_bIncludeLeafReferences)
            ExportLeafMeshes(strPath);
    }

    if (bMesh)
    {
        const double dPointTime = PointTime();
        const double dTopologyTime = TopologyTime();
        // Relative to the prim above, because USD adds up the translations on the way down.
        if (!bGrowth)
            pPrim->CreateAttribute("xformOp:translate", "float3")
                .Set(Vec3Text(rContext.TransformPosition(O.m_vPosition - vParentOrigin)), dTopologyTime);
        const bool bVelocities = !bGame && o.m_bAnimationVelocities;
        // Fills m_vPositions with three floats for each point as the wind has moved it in this
        // frame. The positions of the frame before are requested just when velocities are written.
        rContext.ComputeWindFrame(1, O, 0, s_afInstance, m_vPositions, bVelocities ? &m_vPrevious : nullptr);
        // A point needs both a position and an entry in m_vIndices, which names the export vertex
        // that supplies its other attributes. The smaller of the two counts keeps both lookups in
        // range.
        const int nPoints = static_cast<int>(std::min(m_vPositions.size() / 3, O.m_vIndices.size()));
        // Used for the current and the previous position alike, so the origin cancels out in their
        // difference.
        auto Prepare = [&](const float* p)
        { return rContext.TransformPosition(EyeVec3(p[0], p[1], p[2]) - vOrigin); };
        std::vector<float> vPoints(static_cast<size_t>(nPoints) * 3);
        std::vector<float> vVelocities(bVelocities ? vPoints.size() : 0);
        const float fFps = o.m_fAnimationFPS;
#pragma omp parallel for schedule(static)
        for (int i = 0; i < nPoints; ++i)
        {
            const EyeVec3 p = Prepare(&m_vPositions[3 * static_cast<size_t>(i)]);
            vPoints[3 * i] = p.x;
            vPoints[3 * i + 1] = p.y;
            vPoints[3 * i + 2] = p.z;
            // A point without a previous position keeps the zero velocity that the array starts
            // with.
            if (bVelocities && m_vPrevious.size() >= 3 * static_cast<size_t>(i) + 3)
            {
                EyeVec3 d = p - Prepare(&m_vPrevious[3 * static_cast<size_t>(i)]);
                if (bGrowth)
                    d = d + rContext.TransformPosition(O.m_vVertices[O.m_vIndices[i]].m_vMotion);
                // The difference covers one frame, while USD expects velocities per second: a move
                // of 0.5 in a frame at 24 frames per second gives 12.
                d = d * fFps;
                vVelocities[3 * i] = d.x;
                vVelocities[3 * i + 1] = d.y;
                vVelocities[3 * i + 2] = d.z;
            }
        }
        pPrim->CreateAttribute("points", "point3f[]")
            .Set(CUsdText::FloatArray(vPoints.data(), nPoints, 3), dPointTime);
        if (bVelocities)
            pPrim->CreateAttribute("velocities", "vector3f[]")
                .Set(CUsdText::FloatArray(vVelocities.data(), nPoints, 3), dPointTime);

        // The rest of the mesh depends on the faces and not on the wind, so one pass serves all
        // frames unless the tree grows.
        if (bGame || !TopologySkipped())
        {
            std::vector<float> vBlend(vPoints.size()),
                vColors(static_cast<size_t>(nPoints) * (bGame ? 4 : 3));
            const int nColor = bGame ? 4 : 3;
#pragma omp parallel for schedule(static)
            for (int i = 0; i < nPoints; ++i)
            {
                // Point attributes come from the vertex that m_vIndices names for the point. Red
                // holds the blend, green the ambient occlusion, and blue stays 0.
                const SExportVertex& v = O.m_vVertices[O.m_vIndices[i]];
                const float afB[3] = {v.m_fBlend, v.m_fAmbientOcclusion, 0.0f};
                const float afC[4] = {v.m_vColor.x, v.m_vColor.y, v.m_vColor.z, v.m_fColorAlpha};
                std::copy(afB, afB + 3, &vBlend[3 * static_cast<size_t>(i)]);
                // nColor decides whether the alpha in the fourth place is copied: four values for
                // the game export, three otherwise.
                std::copy(afC, afC + nColor, &vColors[static_cast<size_t>(nColor) * i]);
            }
            const int nVertices = static_cast<int>(O.m_vVertices.size());
            std::vector<float> vSt(static_cast<size_t>(nVertices) * 2),
                vVertexNormals(static_cast<size_t>(nVertices) * 3);
#pragma omp parallel for schedule(static)
            for (int i = 0; i < nVertices; ++i)
            {
                const SExportVertex& v = O.m_vVertices[static_cast<size_t>(i)];
                // Texture coordinates and normals are gathered for each export vertex and not for
                // each point, since several vertices can share a point and still differ in them.
                vSt[2 * static_cast<size_t>(i)] = v.m_vTexCoord.x;
                vSt[2 * static_cast<size_t>(i) + 1] = v.m_vTexCoord.y;
                const EyeVec3 n = rContext.TransformDirection(v.m_vNormal);
                vVertexNormals[3 * static_cast<size_t>(i)] = n.x;
                vVertexNormals[3 * static_cast<size_t>(i) + 1] = n.y;
                vVertexNormals[3 * static_cast<size_t>(i) + 2] = n.z;
            }
            const size_t uiFaces = O.CountPolygons();
            std::vector<int> vCounts, vFaceIndices, vStIndices, vTypes, vHierarchy, vLevels;
            vCounts.reserve(uiFaces);
            vFaceIndices.reserve(3 * static_cast<size_t>(O.m_nNumTriangles) +
                                 4 * static_cast<size_t>(O.m_nNumQuads));
            vStIndices.reserve(vFaceIndices.capacity());
            // Faces are laid down material by material. The subsets further down number the faces
            // by going through the same map in the same order, so both loops have to be changed
            // together.
            for (const auto& [nMaterial, vPolygons] : O.m_mapPolygons)
                for (const SExportPolygon& f : vPolygons)
                {
                    const int nCorners = f.IsQuad() ? 4 : 3;
                    vCounts.push_back(nCorners);
                    for (int c = 0; c < nCorners; ++c)
                    {
                        // A corner has two indices: one into the points, where the surface is
                        // joined, and one into the export vertices, which hold the texture
                        // coordinates and normals.
                        vFaceIndices.push_back(static_cast<int>(f.m_anPoints[c]));
                        vStIndices.push_back(static_cast<int>(f.m_anVertices[c]));
                    }
                    if (bExtras)
                    {
                        // A face takes its type and its hierarchy record from its first corner, so
                        // all corners are taken to belong to the same portion.
                        const SExportVertex& v = O.m_vVertices[f.m_anVertices[0]];
                        vTypes.push_back(v.m_eGeometryType);
                        const SUsdHierarchyRecord& r = RecordFor(v.m_pInstance);
                        vHierarchy.push_back(r.m_nIndex);
                        vLevels.push_back(r.m_nLevel);
                    }
                }
            // Normals per face corner, from the corner's export vertex: points that share a position
            // keep the normals of their faces (hard edges, the two sides of a leaf).
            std::vector<float> vNormals(3 * vStIndices.size());
            // Spreads the vertex normals over the face corners, in the order of the corner
            // indices: corner k gets the three floats of vertex vStIndices[k].
            for (size_t k = 0; k < vStIndices.size(); ++k)
                std::copy_n(&vVertexNormals[3 * static_cast<size_t>(vStIndices[k])], 3, &vNormals[3 * k]);
            pPrim->CreateAttribute("faceVertexIndices", "int[]")
                .Set(CUsdText::IntArray(vFaceIndices), dTopologyTime);
            pPrim->CreateAttribute("faceVertexCounts", "int[]")
                .Set(CUsdText::IntArray(vCounts), dTopologyTime);
            CUsdAttribute& rNormals = pPrim->CreateAttribute("normals", "normal3f[]");
            rNormals.SetMetadata("interpolation", CUsdText::Quoted("faceVarying"));
            rNormals.Set(CUsdText::FloatArray(vNormals.data(), vStIndices.size(), 3), dTopologyTime);
            pPrim->CreatePrimvar("st", "texCoord2f[]", "faceVarying")
                .Set(CUsdText::FloatArray(vSt.data(), static_cast<size_t>(nVertices), 2), dTopologyTime);
            // The coordinates are stored once per export vertex and picked per corner by these
            // indices.
            pPrim->PrimvarIndices("st").Set(CUsdText::IntArray(vStIndices), dTopologyTime);
            pPrim->CreatePrimvar("blend_ao", "color3f[]", "vertex")
                .Set(CUsdText::FloatArray(vBlend.data(), nPoints, 3), dTopologyTime);
            if (bColors)
                pPrim->CreatePrimvar("color", bGame ? "color4f[]" : "color3f[]", "vertex")
                    .Set(CUsdText::FloatArray(vColors.data(), nPoints, nColor), dTopologyTime);
            if (bExtras)
            {
                // One index list serves hierarchy, anchor and spine, as a record has the same
                // position in all three arrays.
                const std::string strHierarchy = CUsdText::IntArray(vHierarchy);
                pPrim->PrimvarIndices("geom_type").Set(CUsdText::IntArray(vTypes), dTopologyTime);
                pPrim->PrimvarIndices("hierarchy").Set(strHierarchy, dTopologyTime);
                pPrim->CreatePrimvar("hierarchy_level", "int[]", "uniform")
                    .Set(CUsdText::IntArray(vLevels), dTopologyTime);
                pPrim->PrimvarIndices("anchor").Set(strHierarchy, dTopologyTime);
                pPrim->PrimvarIndices("spine").Set(strHierarchy, dTopologyTime);
            }

            // The number of the first face of the current material. With 10 faces of one material
            // and 4 of the next, the subsets hold 0 to 9 and 10 to 13, and every face is in
            // exactly one of them.
            int r = 0;
            bool bFirst = true;
            std::set<std::string> setSubsets;
            for (const auto& [nMaterial, vPolygons] : O.m_mapPolygons)
            {
                const int n = static_cast<int>(vPolygons.size());
                std::vector<int> vFaces(static_cast<size_t>(n));
                for (int k = 0; k < n; ++k)
                    vFaces[static_cast<size_t>(k)] = r + k;
                const std::string strSubset = strPath + "/" + MaterialPrimName(nMaterial) + "SG";
                const bool bNewSubset = m_setPrims.insert(strSubset).second;
                setSubsets.insert(strSubset);
                CUsdPrim* pSubset = m_pStage->DefinePrim(strSubset, "GeomSubset");
                if (bNewSubset)
                {
                    pSubset->CreateAttribute("elementType", "token", true).Set(CUsdText::Quoted("face"));
                    pSubset->CreateAttribute("familyName", "token", true)
                        .Set(CUsdText::Quoted("materialBind"));
                    // The same filling of earlier frames as for the mesh: a material first used at
                    // frame 3 has no faces at 0, 1 and 2.
                    for (int m = 0; m < m_nFrame; ++m)
                        pSubset->CreateAttribute("indices", "int[]").Set("[]", m);
                }
                pSubset->CreateAttribute("indices", "int[]").Set(CUsdText::IntArray(vFaces), dTopologyTime);
                BindMaterial(*pSubset, nMaterial);
                // The mesh as a whole is bound to the material that comes first in the map; the
                // subsets override it.
                if (bFirst)
                {
                    BindMaterial(*pPrim, nMaterial);
                    bFirst = false;
                }
                r += n;
            }
            // Promises readers that no face is in two subsets, which holds because the face
            // numbers run on from one material to the next.
            if (!O.m_mapPolygons.empty())
                pPrim->CreateAttribute("subsetFamily:materialBind:familyType", "token", true)
                    .Set(CUsdText::Quoted("nonOverlapping"));
            // A material that a growing mesh no longer uses has no faces at this time.
            std::set<std::string>& rsetSubsets = m_mapMeshSubsets[strPath];
            // At the default time there is nothing to empty, as no earlier frame left a sample.
            // With growth, subsets known from earlier frames but absent from setSubsets get an
            // empty sample, or their old faces would go on being shown.
            if (dTopologyTime != c_dUsdDefaultTime)
                for (const std::string& strSubset : rsetSubsets)
                    if (setSubsets.count(strSubset) == 0)
                        m_pStage->DefinePrim(strSubset)
                            ->CreateAttribute("indices", "int[]")
                            .Set("[]", dTopologyTime);
            rsetSubsets.insert(setSubsets.begin(), setSubsets.end());
        }
    }
    else if (m_setMeshes.count(strPath) != 0)
        WriteEmptyFrame(*pPrim, strPath);

    // A spine that this frame gives no samples is empty at this time, as when its object is gone.
    // The curve stands beside the object's prim, or, when that lies in a mesh (hierarchy grouping
    // puts children under their parent's prim), beside the outermost mesh above it: a curve is never
    // inside a mesh. Its points are in the frame of the prim that holds it.
    const std::string strHome = m_strSpineHome;
    // Copied before the members change for the children, as the curve below and the restoring at
    // the end both need the value this object was called with.
    const EyeVec3 vHomeOrigin = m_vSpineHomeOrigin;
    if (!bGame && o.m_bIncludeBranchSpines && !O.m_vSpinePoints.empty())
    {
        // The path of a curve is chosen at its first appearance and kept, so later frames add
        // samples to the same curve. For an object at the top the home is empty, and the curve
        // stands at the top level of the stage.
        auto itSpine = m_mapSpines.find(strPath);
        if (itSpine == m_mapSpines.end())
        {
            const std::string strBase = ValidPrimName(O.m_strName + "_Spine");
            std::string strName = strBase;
            for (int n = 2; !m_setObjectPaths.insert(strHome + "/" + strName).second; ++n)
                strName = strBase + "_" + std::to_string(n);
            itSpine = m_mapSpines.emplace(strPath, strHome + "/" + strName).first;
        }
        WriteSpine(O, itSpine->second, vHomeOrigin);
    }
    else if (auto itSpine = m_mapSpines.find(strPath); itSpine != m_mapSpines.end())
        WriteEmptySpine(itSpine->second);
    if (o.m_bIncludeLeafReferences)
        WriteLeafReferences(O, strPath, vOrigin);

    // From here on the members describe what the children see.
    m_vParentOrigin = vOrigin;
    // A scope becomes the new home for the curves of its children. A mesh leaves the home as it
    // is, which keeps them outside even when meshes are nested several levels deep.
    if (m_setMeshes.count(strPath) == 0)
    {
        m_strSpineHome = strPath;
        m_vSpineHomeOrigin = vOrigin;
    }
    for (const SExportHierarchy* pChild : O.m_vChildren)
    {
        if (pExportManager->CheckCancel())
            break;
        ExportObject(*pChild, strPath);
        if (m_bMaterialsFailed)
            break;
    }
    // Without this the next sibling would be placed relative to this object. The early returns
    // above happen before the members are changed and need no restoring.
    m_vParentOrigin = vParentOrigin;
    m_strSpineHome = strHome;
    m_vSpineHomeOrigin = vHomeOrigin;
}

void CTreeGeometryUSDExporter::WriteEmptyFrame(CUsdPrim& rMesh, const std::string& strPath)
{
    // Only a growth animation changes an object's geometry between frames: every sampled array of the
    // mesh and of its subsets is empty at this time, so that nothing of an earlier frame is held.
    const double dTime = TopologyTime();
    // Setting an empty value at the default time would wipe out the static geometry instead of
    // adding a sample.
    if (dTime == c_dUsdDefaultTime)
        return;
    // Attributes are looked up and not created, so those that the options left out stay out. A new
    // array that ExportObject samples per frame has to be added to this list.
    for (const char* szName :
         {"points", "velocities", "faceVertexCounts", "faceVertexIndices", "normals", "primvars:st",
          "primvars:st:indices", "primvars:blend_ao", "primvars:color", "primvars:geom_type:indices",
          "primvars:hierarchy:indices", "primvars:hierarchy_level", "primvars:anchor:indices",
          "primvars:spine:indices"})
        if (CUsdAttribute* pAttribute = rMesh.FindAttribute(szName))
            pAttribute->Set("[]", dTime);
    for (const std::string& strSubset : m_mapMeshSubsets[strPath])
        m_pStage->DefinePrim(strSubset)->CreateAttribute("indices", "int[]").Set("[]", dTime);
}

void CTreeGeometryUSDExporter::WriteEmptySpine(const std::string& strSpine)
{
    // Only a growth animation changes a spine between frames: a curve without samples at this time
    // holds nothing of an earlier frame.
    const double dTime = TopologyTime();
    if (dTime == c_dUsdDefaultTime)
        return;
    CUsdPrim* pCurve = m_pStage->DefinePrim(strSpine);
    for (const char* szName : {"points", "widths", "curveVertexCounts"})
        if (CUsdAttribute* pAttribute = pCurve->FindAttribute(szName))
            pAttribute->Set("[]", dTime);
}

// Writes the spine of one object as a single linear curve. What depends on the samples themselves
// is written at the first visit, or at each frame of a growth animation; the points are written at
// each call, as wind moves them too.
void CTreeGeometryUSDExporter::WriteSpine(const SExportHierarchy& O, const std::string& strSpine,
                                          const EyeVec3& vOrigin)
{
    CExportContext& rContext = *m_pContext;
    const SExportOptions& o = rContext.m_sOptions;
    CUsdPrim* pCurve = m_pStage->DefinePrim(strSpine, "BasisCurves");
    const size_t uiSamples = O.m_vSpinePoints.size();
    const bool bFirstVisit = m_setPrims.insert(strSpine).second;
    // The samples of a spine change only with a growth animation, whose every frame has its own
    // widths and vertex count beside its points.
    const double dTopologyTime = TopologyTime();
    if (bFirstVisit)
    {
        pCurve->CreateAttribute("type", "token", true).Set(CUsdText::Quoted("linear"));
        pCurve->CreateAttribute("basis", "token", true).Set(CUsdText::Quoted("bspline"));
    }
    if (bFirstVisit || dTopologyTime != c_dUsdDefaultTime)
    {
        std::vector<float> vWidths(uiSamples);
        const int nSamples = static_cast<int>(uiSamples);
#pragma omp parallel for schedule(static)
        // Widths are lengths, so they take the scale of the export like the points do.
        for (int i = 0; i < nSamples; ++i)
            vWidths[static_cast<size_t>(i)] =
                O.m_vSpinePoints[static_cast<size_t>(i)].m_af[6] * o.m_fTransformScale;
        CUsdAttribute& rWidths = pCurve->CreateAttribute("widths", "float[]");
        rWidths.SetMetadata("interpolation", CUsdText::Quoted("vertex"));
        rWidths.Set(CUsdText::FloatArray(vWidths.data(), uiSamples, 1), dTopologyTime);
        // One curve, so the list has one entry: the number of its samples.
        pCurve->CreateAttribute("curveVertexCounts", "int[]")
            .Set(CUsdText::IntArray({static_cast<int>(uiSamples)}), dTopologyTime);
    }
    if (bFirstVisit)
    {
        if (o.m_bCacheAlembicExtraAttributes)
        {
            // The curve belongs to one portion, found through the object's first vertex or else
            // its first batch. Without either, the key stays 0 and RecordFor answers with the
            // shared empty entry.
            uintptr_t uiKey = 0;
            if (!O.m_vVertices.empty())
                uiKey = O.m_vVertices.front().m_pInstance;
            else if (!O.m_vBatches.empty())
                uiKey = BatchKey(*O.m_vBatches.front());
            const SUsdHierarchyRecord& r = RecordFor(uiKey);
            pCurve->CreatePrimvar("hierarchy", "string[]", "constant");
            m_setHierarchyPrims.insert(pCurve->GetPath());
            // The names themselves follow in WriteHierarchyArrays, for which the path of the curve
            // was entered in the set above.
            pCurve->PrimvarIndices("hierarchy").Set(CUsdText::IntArray({r.m_nIndex}));
            pCurve->CreatePrimvar("hierarchy_level", "int[]", "constant")
                .Set(CUsdText::IntArray({r.m_nLevel}));
        }
        // A curve that first appears at a later frame is empty before.
        for (int m = 0; m < m_nFrame; ++m)
        {
            // As with meshes, USD would otherwise hold the first sample back to the start of the
            // animation.
            pCurve->CreateAttribute("points", "point3f[]").Set("[]", m);
            pCurve->CreateAttribute("widths", "float[]").Set("[]", m);
            pCurve->CreateAttribute("curveVertexCounts", "int[]").Set("[]", m);
        }
    }
    // The first argument is 2 for spine samples where ExportObject passes 1 for the points of the
    // mesh. No previous positions are requested, as the curve has no velocities.
    rContext.ComputeWindFrame(2, O, 0, s_afInstance, m_vSpinePositions, nullptr);
    const int n = static_cast<int>(std::min(m_vSpinePositions.size() / 3, uiSamples));
    std::vector<float> vPoints(static_cast<size_t>(n) * 3);
#pragma omp parallel for schedule(static)
    for (int i = 0; i < n; ++i)
    {
        const float* p = &m_vSpinePositions[3 * static_cast<size_t>(i)];
        // Taken relative to the prim that holds the curve, which is not always the origin of the
        // object itself.
        const EyeVec3 v = rContext.TransformPosition(EyeVec3(p[0], p[1], p[2]) - vOrigin);
        vPoints[3 * static_cast<size_t>(i)] = v.x;
        vPoints[3 * static_cast<size_t>(i) + 1] = v.y;
        vPoints[3 * static_cast<size_t>(i) + 2] = v.z;
    }
    pCurve->CreateAttribute("points", "point3f[]")
        .Set(CUsdText::FloatArray(vPoints.data(), static_cast<size_t>(n), 3), PointTime());
}

// Collects the leaf references of an object into one point instancer below it. The prototypes have
// to be known by then, which ExportLeafMeshes sees to at the root.
void CTreeGeometryUSDExporter::WriteLeafReferences(const SExportHierarchy& O, const std::string& strPath,
                                                   const EyeVec3& vOrigin)
{
    CExportContext& rContext = *m_pContext;
    const SExportOptions& o = rContext.m_sOptions;
    std::vector<float> vPositions, vScales, vOrientations;
    std::vector<int> vIndices;
    size_t uiWithoutPrototype = 0;
    for (const auto& [nMaterial, vBatches] : O.m_mapLeafReferences)
        for (const SExportBatch* b : vBatches)
        {
            auto it = m_mapLeafMeshIndices.find(TUsdLeafMeshKey(b->m_nMaterial, b->m_nMeshId, b->m_nMeshLod));
            // A reference without a prototype would show another leaf: it is left out.
            if (it == m_mapLeafMeshIndices.end())
            {
                ++uiWithoutPrototype;
                continue;
            }
            // From here on all four arrays grow together, one entry per leaf: ten leaves give 10
            // indices, 30 position values, 30 scales and 40 orientation values. Leaving a
            // reference out has to happen before this point.
            vIndices.push_back(it->second);
            const EyeVec3 p = rContext.TransformPosition(b->m_vLeafPosition - vOrigin);
            vPositions.insert(vPositions.end(), {p.x, p.y, p.z});
            // The prototypes are in the units of the mesh asset, and the orientation carries no
            // scale, so the scale of the export has to come in here.
            const float s = b->m_fScale * o.m_fTransformScale;
            vScales.insert(vScales.end(), {s, s, s});
            float aq[4];
            LeafOrientation(b->m_vLeafRotationAxis, b->m_fLeafRotationAngle, rContext.m_afTransform, aq);
            vOrientations.insert(vOrientations.end(), aq, aq + 4);
        }
    // Said at the first frame alone, so that an animation does not repeat it for each frame.
    if (uiWithoutPrototype > 0 && m_nFrame == 0)
        EyePrintf(g_pSysApp, "<warning> %zu leaf references of [%s] have no leaf mesh and are left out.\n",
                  uiWithoutPrototype, O.m_strName.c_str());
    const std::string strInstancer = strPath + "/LeafReferences";
    // Only a growth animation changes the leaves between frames: each frame has its own sample.
    const double dTime = TopologyTime();
    if (vIndices.empty())
    {
        // An instancer from an earlier frame gets an empty sample. One that was never made is not
        // created just to be empty.
        if (m_setInstancers.count(strInstancer) != 0)
            WriteEmptyLeafReferences(strInstancer);
        return;
    }
    CUsdPrim* pInstancer = m_pStage->DefinePrim(strInstancer, "PointInstancer");
    m_setPrims.insert(strInstancer);
    // An instancer that first appears at a later frame is empty before.
    if (m_setInstancers.insert(strInstancer).second)
        for (int m = 0; m < m_nFrame; ++m)
            WriteLeafReferenceArrays(*pInstancer, "[]", "[]", "[]", "[]", m);
    // Every prototype of the run, in the order of its index.
    std::vector<std::string> vPrototypes(m_mapLeafMeshIndices.size());
    // The indices run from 0 without gaps, so each place in the list is filled. The relationship
    // has no samples: each frame writes the longer list over the old one, and the indices of
    // earlier frames stay right because known prototypes do not move.
    for (const auto& [sKey, nIndex] : m_mapLeafMeshIndices)
        vPrototypes[static_cast<size_t>(nIndex)] = m_mapLeafMeshPaths[sKey];
    pInstancer->CreateRelationship("prototypes").SetTargets(vPrototypes);
    const size_t n = vIndices.size();
    WriteLeafReferenceArrays(*pInstancer, CUsdText::FloatArray(vPositions.data(), n, 3),
                             CUsdText::FloatArray(vScales.data(), n, 3),
                             CUsdText::FloatArray(vOrientations.data(), n, 4), CUsdText::IntArray(vIndices),
                             dTime);
}

// Writes the four arrays at one time code. They describe the same instances and have to agree in
// length, which is why they are set together.
void CTreeGeometryUSDExporter::WriteLeafReferenceArrays(CUsdPrim& rInstancer, const std::string& strPositions,
                                                        const std::string& strScales,
                                                        const std::string& strOrientations,
                                                        const std::string& strIndices, double dTime)
{
    rInstancer.CreateAttribute("positions", "point3f[]").Set(strPositions, dTime);
    rInstancer.CreateAttribute("scales", "float3[]").Set(strScales, dTime);
    rInstancer.CreateAttribute("orientations", "quath[]").Set(strOrientations, dTime);
    rInstancer.CreateAttribute("protoIndices", "int[]").Set(strIndices, dTime);
}

void CTreeGeometryUSDExporter::WriteEmptyLeafReferences(const std::string& strInstancer)
{
    const double dTime = TopologyTime();
    // Without growth the arrays sit at the default time, and emptying them would remove the leaves
    // altogether.
    if (dTime != c_dUsdDefaultTime)
        WriteLeafReferenceArrays(*m_pStage->DefinePrim(strInstancer), "[]", "[]", "[]", "[]", dTime);
}

// Writes a mesh for each combination of material, mesh asset and level that the leaf batches use,
// and gives it its prototype index. It is called at each frame; paths and indices persist over the
// run, while m_mapLeafMeshes lists what the current frame uses.
void CTreeGeometryUSDExporter::ExportLeafMeshes(const std::string& strRoot)
{
    CExportContext& rContext = *m_pContext;
    const bool bGame = IsGame();
    const bool bColors = rContext.m_pModel == nullptr || rContext.m_pModel->m_bComputeVertexColors;
    const std::string strFolder = strRoot + "/LeafMeshes";
    // The prototypes are defined (readers skip what an "over" holds); hidden, they show through the
    // instancers.
    CUsdPrim* pFolder = m_pStage->DefinePrim(strFolder, "Scope");
    pFolder->SetMetadata("hidden", "true");
    m_mapLeafMeshes.clear();
    CAssets* pAssets = rContext.m_pModel != nullptr ? rContext.m_pModel->GetAssets() : nullptr;
    for (const SExportBatch& b : rContext.m_vBatches)
    {
        if (!rContext.IsLeafReference(b))
            continue;
        const TUsdLeafMeshKey sKey(b.m_nMaterial, b.m_nMeshId, b.m_nMeshLod);
        // Handled already in this call, or found missing earlier in the run, which also keeps the
        // warning below from being repeated.
        if (m_mapLeafMeshes.count(sKey) != 0 || m_setMissingLeafMeshes.count(sKey) != 0)
            continue;
        SMeshInfo* pMesh = pAssets != nullptr ? pAssets->GetMeshInfo(b.m_nMeshId) : nullptr;
        if (pMesh == nullptr || b.m_nMeshLod < 0 || b.m_nMeshLod >= static_cast<int>(pMesh->m_vLods.size()) ||
            pMesh->m_vLods[static_cast<size_t>(b.m_nMeshLod)].m_vVertices.empty())
        {
            m_setMissingLeafMeshes.insert(sKey);
            EyePrintf(g_pSysApp,
                      "<warning> The mesh asset %d (level %d) of a leaf batch is missing: its leaf "
                      "references are not written.\n",
                      b.m_nMeshId, b.m_nMeshLod);
            continue;
        }
        const SMeshData& rLevel = pMesh->m_vLods[static_cast<size_t>(b.m_nMeshLod)];
        const std::string strMaterial = MaterialPrimName(b.m_nMaterial);
        char acLod[16];
        // The level is not negative here, so the text has at most 14 characters and fits with its
        // terminating zero.
        std::snprintf(acLod, sizeof(acLod), "_lod%d", b.m_nMeshLod);
        // Assets whose names become one prim name are counted on; a key keeps its path for the run.
        std::string& rstrMeshPath = m_mapLeafMeshPaths[sKey];
        // Empty means that the key is new. A key met at an earlier frame writes to its old path,
        // which the instancers already point to.
        if (rstrMeshPath.empty())
        {
            const std::string strBase =
                strFolder + "/" + ValidPrimName(strMaterial + "_" + MeshAssetName(pMesh->m_strName) + acLod);
            rstrMeshPath = strBase;
            for (int n = 2; !m_setLeafMeshPaths.insert(rstrMeshPath).second; ++n)
                rstrMeshPath = strBase + "_" + std::to_string(n);
        }
        const std::string strMeshPath = rstrMeshPath;
        CUsdPrim* pPrim = m_pStage->DefinePrim(strMeshPath, "Mesh");
        pPrim->SetMetadata("instanceable", "true");
        pPrim->SetMetadata("hidden", "true");
        // Two-sided as the object meshes of its material are: a leaf card shows from behind.
        pPrim->CreateAttribute("doubleSided", "bool", true)
            .Set(CUsdText::Bool(IsTwoSided(rContext, b.m_nMaterial)));
        // Polygons as they are: readers would otherwise subdivide them and drop the normals.
        pPrim->CreateAttribute("subdivisionScheme", "token", true).Set(CUsdText::Quoted("none"));
        m_mapLeafMeshes[sKey] = strMeshPath;

        const SUnwrapGroup* pUnwrap = FindUnwrapGroup(rContext, b);
        const int nVertices = static_cast<int>(rLevel.m_vVertices.size());
        std::vector<float> vPoints(3 * static_cast<size_t>(nVertices)), vNormals(vPoints.size()),
            vColors(vPoints.size()), vSt(2 * static_cast<size_t>(nVertices));
#pragma omp parallel for schedule(static)
        for (int i = 0; i < nVertices; ++i)
        {
            const SMeshVertex& v = rLevel.m_vVertices[static_cast<size_t>(i)];
            const size_t k = static_cast<size_t>(i);
            // Points and normals stay in the coordinates of the asset: position, rotation and
            // scale are applied by the instancer, and the export transform is part of those.
            vPoints[3 * k] = v.m_vPosition.x;
            vPoints[3 * k + 1] = v.m_vPosition.y;
            vPoints[3 * k + 2] = v.m_vPosition.z;
            vNormals[3 * k] = v.m_vNormal.x;
            vNormals[3 * k + 1] = v.m_vNormal.y;
            vNormals[3 * k + 2] = v.m_vNormal.z;
            vColors[3 * k] = v.m_vColor.x;
            vColors[3 * k + 1] = v.m_vColor.y;
            vColors[3 * k + 2] = v.m_vColor.z;
            // With an unwrap group the coordinates are mapped into its layout; otherwise the
            // texture offset of the batch is added.
            const EyeVec2 vUv = pUnwrap != nullptr ? MapLeafMeshUnwrappedUV(*pUnwrap, b, v.m_vTexCoords)
                                                   : v.m_vTexCoords + b.m_vTexCoordOffset;
            vSt[2 * k] = vUv.x;
            vSt[2 * k + 1] = vUv.y;
        }
        const size_t n = static_cast<size_t>(nVertices);
        pPrim->CreateAttribute("points", "point3f[]").Set(CUsdText::FloatArray(vPoints.data(), n, 3));
        pPrim->CreateAttribute("normals", "normal3f[]").Set(CUsdText::FloatArray(vNormals.data(), n, 3));
        pPrim->CreatePrimvar("st", "texCoord2f[]", "vertex").Set(CUsdText::FloatArray(vSt.data(), n, 2));
        if (bColors)
            pPrim->CreatePrimvar("color", "color3f[]", "vertex")
                .Set(CUsdText::FloatArray(vColors.data(), n, 3));
        // The division drops an incomplete triangle at the end of the index list.
        const int nTriangles = static_cast<int>(rLevel.m_vIndices.size() / 3);
        std::vector<int> vCounts(static_cast<size_t>(nTriangles), 3),
            vIndices(3 * static_cast<size_t>(nTriangles)), vFaces(static_cast<size_t>(nTriangles));
#pragma omp parallel for schedule(static)
        for (int i = 0; i < nTriangles; ++i)
        {
            for (int c = 0; c < 3; ++c)
                vIndices[3 * static_cast<size_t>(i) + c] =
                    static_cast<int>(rLevel.m_vIndices[3 * static_cast<size_t>(i) + c]);
            vFaces[static_cast<size_t>(i)] = i;
        }
        pPrim->CreateAttribute("faceVertexCounts", "int[]").Set(CUsdText::IntArray(vCounts));
        pPrim->CreateAttribute("faceVertexIndices", "int[]").Set(CUsdText::IntArray(vIndices));
        if (!bGame)
        {
            CUsdPrim* pSubset = m_pStage->DefinePrim(strMeshPath + "/" + strMaterial + "SG", "GeomSubset");
            pSubset->CreateAttribute("elementType", "token", true).Set(CUsdText::Quoted("face"));
            pSubset->CreateAttribute("familyName", "token", true).Set(CUsdText::Quoted("materialBind"));
            pSubset->CreateAttribute("indices", "int[]").Set(CUsdText::IntArray(vFaces));
            BindMaterial(*pSubset, b.m_nMaterial);
        }
    }
    // A key keeps the index it got first, so that the samples of earlier frames keep showing their
    // leaves; keys new to the run follow the earlier ones, in key order among themselves.
    int nIndex = static_cast<int>(m_mapLeafMeshIndices.size());
    // emplace leaves a known key as it is, and the counter moves just for a new one. If frame 0
    // has A and C at 0 and 1 and a later frame adds B, then B gets 2 and the others keep theirs.
    for (const auto& [sKey, strMesh] : m_mapLeafMeshes)
        if (m_mapLeafMeshIndices.emplace(sKey, nIndex).second)
            ++nIndex;
}

// ---------------------------------------------------------------------------------------------
// Materials

bool CTreeGeometryUSDExporter::ExportMaterials(const std::string& strRoot)
{
    // Builds the shader network of each material: a reader for the coordinates feeds the textures,
    // these feed the surface, and the material's output is connected to that. Nothing here can
    // fail, so the answer is true; the game variant can answer false.
    CExportContext& rContext = *m_pContext;
    m_pStage->DefinePrim(strRoot + "/Materials", "Scope");
    for (const auto& [nId, rMaterial] : rContext.m_mapMaterials)
    {
        const std::string strName = MaterialPrimName(nId);
        const std::string M = strRoot + "/Materials/" + strName;
        CUsdPrim* pMaterial = m_pStage->DefinePrim(M, "Material");
        CUsdPrim* pReader = m_pStage->DefinePrim(M + "/stReader", "Shader");
        pReader->CreateAttribute("info:id", "token", true).Set(CUsdText::Quoted("UsdPrimvarReader_float2"));
        // Has to match the name of the primvar that the meshes and the leaf prototypes are given.
        pReader->CreateAttribute("inputs:varname", "string").Set(CUsdText::Quoted("st"));
        pReader->CreateAttribute("outputs:result", "float2");
        CUsdPrim* pSurface = m_pStage->DefinePrim(M + "/" + strName + "Shader", "Shader");
        pSurface->CreateAttribute("info:id", "token", true).Set(CUsdText::Quoted("UsdPreviewSurface"));
        // Zero selects the workflow with metallic instead of a specular colour.
        pSurface->CreateAttribute("inputs:useSpecularWorkflow", "int").Set("0");
        // A threshold above zero makes the opacity a cut-out: what lies below it disappears, and
        // the rest is drawn solid instead of blended.
        if (rMaterial.m_bTwoSided)
            pSurface->CreateAttribute("inputs:opacityThreshold", "float").Set("0.1");
        // The slot number also tells ExportTextureInput how to treat the map. Slot 3 holds gloss,
        // which is turned round on its way to roughness.
        ExportTextureInput(rMaterial, 0, M, "diffuseColor", *pSurface, *pReader);
        ExportTextureInput(rMaterial, 1, M, "opacity", *pSurface, *pReader);
        ExportTextureInput(rMaterial, 2, M, "normal", *pSurface, *pReader);
        ExportTextureInput(rMaterial, 3, M, "roughness", *pSurface, *pReader);
        pSurface->CreateAttribute("outputs:surface", "token");
        pMaterial->CreateAttribute("outputs:surface", "token")
            .ConnectTo(pSurface->GetPath() + ".outputs:surface");
        // From now on BindMaterial finds the material.
        m_mapMaterials[nId] = M;
    }
    return true;
}

void CTreeGeometryUSDExporter::ExportTextureInput(const SExportMaterial& rMaterial, int nSlot,
                                                  const std::string& strMaterialPath,
                                                  const std::string& strInput, CUsdPrim& rSurface,
                                                  CUsdPrim& rReader)
{
    const CAssets::SMaterialMap& rMap = rMaterial.m_aMaps[nSlot];
    // The colour and the normal use three channels, opacity and gloss just the red one.
    const bool bColor = nSlot == 0 || nSlot == 2;
    const std::string strType = nSlot == 2 ? "normal3f" : (bColor ? "color3f" : "float");
    if (!IsTextured(rMap))
    {
        // A normal without a map is the surface's own; a gloss value is turned into roughness as the
        // gloss map is.
        if (nSlot == 2)
            return;
        CUsdAttribute& rValue = rSurface.CreateAttribute("inputs:" + strInput, strType);
        // Gloss and roughness are opposites: a gloss of 0.8 is written as a roughness of 0.2.
        if (nSlot == 3)
            rValue.Set(CUsdText::Number(1.0f - rMap.m_vColor.x));
        else
            rValue.Set(bColor ? Vec3Text(rMap.m_vColor) : CUsdText::Number(rMap.m_vColor.x));
        return;
    }
    CUsdAttribute& rInput = rSurface.CreateAttribute("inputs:" + strInput, strType);
    CUsdPrim* pTexture = m_pStage->DefinePrim(strMaterialPath + "/" + strInput + "Texture", "Shader");
    pTexture->CreateAttribute("info:id", "token", true).Set(CUsdText::Quoted("UsdUVTexture"));
    pTexture->CreateAttribute("inputs:file", "asset").Set(CUsdText::Asset(rMap.m_strTexFilename));
    pTexture->CreateAttribute("inputs:st", "float2").ConnectTo(rReader.GetPath() + ".outputs:result");
    if (nSlot == 2 || nSlot == 3)
    {
        // The first row is for normals and maps stored values from 0..1 to -1..1, so 0.5 gives 0.5
        // * 2 - 1 = 0. The second inverts gloss: 0.8 * -1 + 1 = 0.2. Both leave the alpha as it
        // is.
        const float afScale[2][4] = {{2, 2, 2, 1}, {-1, -1, -1, 1}};
        const float afBias[2][4] = {{-1, -1, -1, 0}, {1, 1, 1, 0}};
        pTexture->CreateAttribute("inputs:scale", "float4").Set(CUsdText::Tuple(afScale[nSlot - 2], 4));
        pTexture->CreateAttribute("inputs:bias", "float4").Set(CUsdText::Tuple(afBias[nSlot - 2], 4));
    }
    // Colour data is read as sRGB, the other maps as plain values.
    if (nSlot != 0)
        pTexture->CreateAttribute("inputs:sourceColorSpace", "token").Set(CUsdText::Quoted("raw"));
    // The name of the output and its type have to fit the input that is connected to it at the
    // end.
    const std::string strOutput = bColor ? "outputs:rgb" : "outputs:r";
    pTexture->CreateAttribute(strOutput, bColor ? "float3" : "float");
    rInput.ConnectTo(pTexture->GetPath() + "." + strOutput);
}

// Writes one packed texture and connects its channels to the surface inputs that the suffix names.
// rsetWired is shared by all textures of a material and rvUnwired receives the words without an
// input, so the caller can report them.
void CTreeGeometryUSDExporter::ExportPackedTexture(const std::string& strMaterialPath,
                                                   const std::string& strName, const std::string& strSuffix,
                                                   int nMipmapMode, const SPackedTexture& rTexture,
                                                   CUsdPrim& rSurface, CUsdPrim& rReader,
                                                   std::set<std::string>& rsetWired,
                                                   std::vector<std::string>& rvUnwired)
{
    CUsdPrim* pTexture =
        m_pStage->DefinePrim(strMaterialPath + "/" + ValidPrimName(strName + strSuffix), "Shader");
    pTexture->CreateAttribute("info:id", "token", true).Set(CUsdText::Quoted("UsdUVTexture"));
    // The file name alone, as the packed textures are written beside the stage.
    pTexture->CreateAttribute("inputs:file", "asset").Set(CUsdText::Asset(FileNameOf(rTexture.m_strFile)));
    pTexture->CreateAttribute("inputs:st", "float2").ConnectTo(rReader.GetPath() + ".outputs:result");
    pTexture->CreateAttribute("outputs:rgba", "float4");
    std::vector<SUsdPackedChannel> vChannels =
        CTreeGeometryUSDGameExporter::PackedChannels(strSuffix, nMipmapMode, rvUnwired);
    // An input that an earlier output of the material feeds keeps that texture.
    vChannels.erase(std::remove_if(vChannels.begin(), vChannels.end(),
                                   [&rsetWired](const SUsdPackedChannel& c)
                                   { return rsetWired.count(c.m_strInput) != 0; }),
                    vChannels.end());
    // Looked at after the fed inputs were removed, so the texture is set up for the connections it
    // really gets.
    bool bColor = false, bNormal = false;
    for (const SUsdPackedChannel& c : vChannels)
    {
        bNormal = bNormal || c.m_strInput == "normal";
        bColor = bColor || c.m_strInput == "diffuseColor" || c.m_strInput == "emissiveColor" ||
                 c.m_strInput == "specularColor";
    }
    if (bNormal)
    {
        // Unpacks normals from 0..1 to -1..1. The alpha keeps scale 1 and bias 0, so a value
        // packed beside the normal arrives unchanged.
        const float afScale[4] = {2, 2, 2, 1}, afBias[4] = {-1, -1, -1, 0};
        pTexture->CreateAttribute("inputs:scale", "float4").Set(CUsdText::Tuple(afScale, 4));
        pTexture->CreateAttribute("inputs:bias", "float4").Set(CUsdText::Tuple(afBias, 4));
    }
    // Colour is stored in sRGB; data channels (and the alpha of a colour texture, which readers never
    // convert) are plain values.
    if (!bColor)
        pTexture->CreateAttribute("inputs:sourceColorSpace", "token").Set(CUsdText::Quoted("raw"));
    for (const SUsdPackedChannel& c : vChannels)
    {
        const std::string strOutput = "outputs:" + c.m_strChannel;
        pTexture->CreateAttribute(strOutput, c.m_strChannel == "rgb" ? "float3" : "float");
        rSurface.CreateAttribute("inputs:" + c.m_strInput, c.m_strType)
            .ConnectTo(pTexture->GetPath() + "." + strOutput);
        // Entered at once, so that the next texture of the material leaves this input alone.
        rsetWired.insert(c.m_strInput);
    }
}

// ---------------------------------------------------------------------------------------------
// The game variant

CTreeGeometryUSDGameExporter::CTreeGeometryUSDGameExporter() : CTreeGeometryUSDGameExporter(true) {}

// The base is told not to register; this class does it itself, now that the object is of its own
// type and GetExtension gives its own answer.
CTreeGeometryUSDGameExporter::CTreeGeometryUSDGameExporter(bool bRegister) : CTreeGeometryUSDExporter(false)
{
    m_bRegistered = bRegister;
    if (m_bRegistered)
        RegisterExporter(GetExtension(), this);
}

CTreeGeometryUSDGameExporter::~CTreeGeometryUSDGameExporter()
{
    if (m_bRegistered)
        UnregisterExporter(GetExtension(), this);
    // The base destructor runs next and tests the same flag. Clearing it keeps the exporter from
    // being unregistered a second time under the extension of the base.
    m_bRegistered = false;
}

bool CTreeGeometryUSDGameExporter::SetupGameDialog(CExportMeshDialogGame& rDialog)
{
    Ui_CExportMeshDialogGame& u = *rDialog.m_pUi;
    // Fits the dialog to this format: the stage holds neither bones nor lightmap coordinates, so
    // their rows are hidden along with those for vertex packing.
    rDialog.SelectTextureMaxSize(1024);
    rDialog.HideVertexPackingRows();
    CExportMeshDialogGame::HideRow(u.m_pIncludeBones);
    CExportMeshDialogGame::HideRow(u.m_pIncludeLightmapUVs);
    return true;
}

std::pair<std::string, std::string>
CTreeGeometryUSDGameExporter::SurfaceInputOfSuffix(const std::string& strSuffix)
{
    // The input names and types of UsdPreviewSurface, and the words packers use for them. A height map
    // of a game texture is for parallax, not a displacement of the surface: it feeds nothing.
    static const std::vector<std::tuple<std::string, std::string, std::vector<std::string>>> s_vInputs = {
        {"diffuseColor", "color3f", {"diffusecolor", "diffuse", "color", "albedo", "basecolor", "colour"}},
        {"emissiveColor", "color3f", {"emissivecolor", "emissive", "emission"}},
        {"specularColor", "color3f", {"specularcolor", "specular"}},
        {"metallic", "float", {"metallic", "metalness", "metal"}},
        {"roughness", "float", {"roughness", "rough"}},
        {"clearcoat", "float", {"clearcoat"}},
        {"clearcoatRoughness", "float", {"clearcoatroughness"}},
        {"opacity", "float", {"opacity", "alpha", "transparency"}},
        {"normal", "normal3f", {"normal", "normalmap", "normals"}},
        {"displacement", "float", {"displacement"}},
        {"occlusion", "float", {"occlusion", "ao", "ambientocclusion"}}};
    // Case and separators are dropped, then the whole word has to match: "_Base_Color" becomes
    // "basecolor" and gives diffuseColor with color3f. A suffix such as "_NormalAO" matches
    // nothing, and the pair comes back empty, which callers test by its first part.
    std::string s;
    for (char c : strSuffix)
        if (std::isalnum(static_cast<unsigned char>(c)))
            s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& [strInput, strType, vWords] : s_vInputs)
        if (std::find(vWords.begin(), vWords.end(), s) != vWords.end())
            return {strInput, strType};
    return {};
}

// Works out which channel of a packed texture feeds which input, from the words of its suffix.
// "_AO_Roughness_Metallic" gives occlusion from r, roughness from g and metallic from b;
// "_Normal_AO" gives the normal from rgb and occlusion from a.
std::vector<SUsdPackedChannel>
CTreeGeometryUSDGameExporter::PackedChannels(const std::string& strSuffix, int nMipmapMode,
                                             std::vector<std::string>& rvUnwired)
{
    static const char* const s_aszChannels[4] = {"r", "g", "b", "a"};
    std::vector<SUsdPackedChannel> vChannels;
    // Channels 0 to 3 that a word has claimed.
    int nNext = 0;
    auto Claim = [&](const std::string& strWord)
    {
        const auto [strInput, strType] = SurfaceInputOfSuffix(strWord);
        const bool bTriple = strType == "color3f" || strType == "normal3f";
        // A word that names no input still holds its channel.
        if (strInput.empty() || (bTriple && nNext != 0) || nNext > 3)
        {
            // Three cases end here: an unknown word, a colour or normal that does not start at
            // red, and a word after the alpha. In "_Metallic_Color" the metallic takes r, and the
            // colour cannot have rgb any more. The count still rises, so that later words keep
            // their channels.
            rvUnwired.push_back(strWord);
            ++nNext;
            return;
        }
        if (bTriple)
        {
            vChannels.push_back({strInput, strType, "rgb"});
            // Red, green and blue are gone; what is left is the alpha.
            nNext = 3;
            return;
        }
        vChannels.push_back({strInput, strType, s_aszChannels[nNext++]});
    };
    std::vector<std::string> vWords;
    std::string strWord;
    // The underscore added at the end closes the last word, which would otherwise stay in strWord.
    for (char c : strSuffix + "_")
        if (std::isalnum(static_cast<unsigned char>(c)))
            strWord += c;
        else if (!strWord.empty())
        {
            vWords.push_back(strWord);
            strWord.clear();
        }
    // A suffix that names one input as a whole ("_Base_Color") feeds it from all its colour channels
    // (or from red, for a single value); otherwise each word takes the next channel, in the order red,
    // green, blue, alpha, and a colour or normal word takes the first three.
    if (!SurfaceInputOfSuffix(strSuffix).first.empty())
        Claim(strSuffix);
    else
        for (const std::string& w : vWords)
            Claim(w);
    // Without a word of its own the alpha of a colour-and-opacity texture is the opacity.
    const bool bOpacity = std::any_of(vChannels.begin(), vChannels.end(),
                                      [](const SUsdPackedChannel& c) { return c.m_strInput == "opacity"; });
    // Holds for an output of mode 1 whose alpha is still free: "_Color" then gives diffuseColor
    // from rgb and opacity from a. With four words all channels are taken and nothing is added.
    if (nMipmapMode == 1 && nNext <= 3 && !bOpacity)
        vChannels.push_back({"opacity", "float", "a"});
    return vChannels;
}

bool CTreeGeometryUSDGameExporter::PackMaterialTextures(SExportMaterial& rMaterial,
                                                        std::vector<SPackedTexture>& rvTextures,
                                                        std::vector<std::string>& rvSuffixes)
{
    // The options' packing definition renders the material's maps into texture files beside the stage;
    // the suffixes name the outputs, so that each becomes the shader input it feeds.
    rvSuffixes.clear();
    // The leading colons call the free function; without them the name would mean this method.
    if (!::PackMaterialTextures(*m_pContext, rMaterial, m_strPath, rvTextures, true, &rvSuffixes))
        return false;
    // Filled up with empty suffixes to at least 16, so an output without a suffix is an empty
    // string rather than a missing entry.
    rvSuffixes.resize(std::max<size_t>(rvSuffixes.size(), 16));
    return true;
}

bool CTreeGeometryUSDGameExporter::ExportMaterials(const std::string& strRoot)
{
    // Works in two passes: the first packs the textures and finds out which materials succeed, the
    // second writes those. The material file states their number before the first of them, so it
    // has to be known by then.
    CExportContext& rContext = *m_pContext;
    CExportManager* pExportManager = CExportManager::Instance();
    pExportManager->SetProgress("Packing textures", 0.0f);
    m_pStage->DefinePrim(strRoot + "/Materials", "Scope");

    struct SPacked
    {
        // The pointer leads into the context's map of materials, so no material may be removed
        // between the two passes.
        int m_nId;
        SExportMaterial* m_pMaterial;
        std::vector<SPackedTexture> m_vTextures;
        std::vector<std::string> m_vSuffixes;
        bool m_bBillboard;
    };
    // The game material file is opened first: when it cannot be written, no texture is packed either.
    EyeXMLStreamWriter cFile;
    const std::string strFile = SiblingFilePath(m_strPath, ".gxgmat");
    if (!cFile.WriteHeader(strFile, "Generated using Grovix tools", false))
    {
        EyePrintf(g_pSysApp, "<error> Unable to write the game material file [%s].\n", strFile.c_str());
        return false;
    }
    std::vector<SPacked> vWritten;
    const size_t uiCount = std::max<size_t>(rContext.m_mapMaterials.size(), 1);
    size_t n = 0;
    for (auto& [nId, rMaterial] : rContext.m_mapMaterials)
    {
        // The prim name is the material's name for the rest of the run (game material file, subsets).
        rMaterial.m_strName = MaterialPrimName(nId);
        pExportManager->SetProgress("Packing textures",
                                    static_cast<float>(n++) / static_cast<float>(uiCount));
        // Without a billboard the level that stands in for it keeps its materials.
        const bool bBillboardMaterial = rMaterial.m_strName.find("_Billboard_Mat") != std::string::npos;
        // A material is packed if the context exports it, or if no billboard was made and it is
        // not a billboard material itself.
        if (!rContext.IsGameMaterialExported(rMaterial) && !(m_bNoBillboard && !bBillboardMaterial))
            continue;
        SPacked sPacked{
            nId, &rMaterial, {}, {}, rMaterial.m_strName.find("_Billboard_Mat") != std::string::npos};
        // A material whose textures fail is left out without ending the export. It does not enter
        // m_mapMaterials, so the faces that use it are written without a binding.
        if (!PackMaterialTextures(rMaterial, sPacked.m_vTextures, sPacked.m_vSuffixes))
        {
            EyePrintf(g_pSysApp,
                      "<warning> The textures of material \"%s\" could not be packed: it is not written.\n",
                      rMaterial.m_strName.c_str());
            continue;
        }
        vWritten.push_back(std::move(sPacked));
    }

    // The definition tells which outputs hold the opacity in their alpha.
    STexturePackingDefinition sDefinition;
    // Without a definition the outputs count as mode 0 below, and no alpha is taken for opacity on
    // its account.
    const bool bDefinition =
        FindTexturePackingDefinition(rContext.m_sOptions.m_strTexturePacking, sDefinition);
    // Suffix and word of the packed channels that feed no surface input, each said once per run.
    std::vector<std::pair<std::string, std::string>> vUnwiredNotes;
    cFile.BeginElement("Materials");
    cFile.WriteIntAttribute("Count", static_cast<int>(vWritten.size()));
    cFile.WriteAttribute("Packer", rContext.m_sOptions.m_strTexturePacking);
    for (SPacked& s : vWritten)
    {
        SExportMaterial& rMaterial = *s.m_pMaterial;
        rContext.WriteGameMaterial(cFile, rMaterial, s.m_vTextures, s.m_bBillboard);
        const std::string strName = rMaterial.m_strName;
        const std::string M = strRoot + "/Materials/" + strName;
        CUsdPrim* pMaterial = m_pStage->DefinePrim(M, "Material");
        CUsdPrim* pReader = m_pStage->DefinePrim(M + "/stReader", "Shader");
        pReader->CreateAttribute("info:id", "token", true).Set(CUsdText::Quoted("UsdPrimvarReader_float2"));
        pReader->CreateAttribute("inputs:varname", "string").Set(CUsdText::Quoted("st"));
        pReader->CreateAttribute("outputs:result", "float2");
        CUsdPrim* pSurface = m_pStage->DefinePrim(M + "/" + strName + "Shader", "Shader");
        pSurface->CreateAttribute("info:id", "token", true).Set(CUsdText::Quoted("UsdPreviewSurface"));
        pSurface->CreateAttribute("inputs:useSpecularWorkflow", "int").Set("0");
        if (rMaterial.m_bTwoSided)
            pSurface->CreateAttribute("inputs:opacityThreshold", "float").Set("0.1");
        // Starts empty for each material: of two textures that name the same input, the one with
        // the lower index gets it.
        std::set<std::string> setWired;
        for (size_t i = 0; i < s.m_vTextures.size(); ++i)
            if (s.m_vTextures[i].m_bUsed)
            {
                // The index i is shared by textures, suffixes and the outputs of the definition.
                // Unused textures are therefore skipped in place and not removed.
                const std::string strSuffix = i < s.m_vSuffixes.size() ? s.m_vSuffixes[i] : std::string();
                const int nMipmapMode = i < sDefinition.m_aOutputs.size() && bDefinition
                                            ? sDefinition.m_aOutputs[i].m_nMipmapMode
                                            : 0;
                std::vector<std::string> vUnwired;
                ExportPackedTexture(M, strName, strSuffix, nMipmapMode, s.m_vTextures[i], *pSurface, *pReader,
                                    setWired, vUnwired);
                // The same packing repeats its words for each material, so a pair of suffix and
                // word is kept once and reported after the loop.
                for (const std::string& w : vUnwired)
                    if (std::find(vUnwiredNotes.begin(), vUnwiredNotes.end(), std::make_pair(strSuffix, w)) ==
                        vUnwiredNotes.end())
                        vUnwiredNotes.emplace_back(strSuffix, w);
            }
        pSurface->CreateAttribute("outputs:surface", "token");
        pMaterial->CreateAttribute("outputs:surface", "token")
            .ConnectTo(pSurface->GetPath() + ".outputs:surface");
        m_mapMaterials[s.m_nId] = M;
    }
    for (const auto& [strSuffix, strWord] : vUnwiredNotes)
        EyePrintf(g_pSysApp,
                  "<warning> The packed texture \"%s\" holds \"%s\", which no input of the preview "
                  "surface takes: that part of it is written unconnected.\n",
                  strSuffix.c_str(), strWord.c_str());
    // An error while writing can show as late as here. The false answer makes the caller discard
    // the stage as well.
    if (!cFile.EndAll())
    {
        EyePrintf(g_pSysApp, "<error> Unable to write the game material file [%s].\n", strFile.c_str());
        return false;
    }
    return true;
}

// Runs the game export as a single pass without time samples; m_nFrame stays 0 throughout. It
// follows the general export, with billboards and the choice of levels added before the walk.
bool CTreeGeometryUSDGameExporter::ExportStage()
{
    CExportContext& rContext = *m_pContext;
    const SExportOptions& o = rContext.m_sOptions;
    CExportManager* pExportManager = CExportManager::Instance();
    ResetExport();
    m_vGeometryTypeNames.assign(std::begin(s_aszGeometryTypes), std::end(s_aszGeometryTypes));
    // Needed whatever the options say, because game meshes get the hierarchy primvars in any case.
    // The billboards are added later and so have no records of their own.
    BuildHierarchyRecords();
    m_pStage = CUsdStage::CreateNew(m_strPath);
    if (m_pStage == nullptr)
    {
        EyePrintf(g_pSysApp, "<error> Unable to create the USD stage [%s].\n", m_strPath.c_str());
        ResetExport();
        return false;
    }
    WriteStageMetadata(false);
    // Set here because ResetExport does not touch it, and an earlier export may have left it true.
    m_bNoBillboard = false;
    const int nLodMode = o.m_eLodMode;
    // In the two modes that include a billboard it is rendered and added to the tree now, before
    // the walk, so that it is exported like any other object.
    if (nLodMode == 2 || nLodMode == 3)
    {
        AddBillboardsToExport(rContext, BillboardBaseName(m_strPath), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
        if (rContext.m_bRenderingFailed)
        {
            EyePrintf(g_pSysApp, "<error> The billboard images of [%s] could not be rendered.\n",
                      m_strPath.c_str());
            m_pStage->Discard();
            ResetExport();
            return false;
        }
        // Success is read from the result: a billboard that was made is the last child of the root
        // and bears this name.
        const bool bBillboard = !rContext.m_sRoot.m_vChildren.empty() &&
                                rContext.m_sRoot.m_vChildren.back()->m_strName == "Billboard";
        // In mode 3 the billboard takes the place of the last level. Without one that level is
        // exported after all, and this flag makes ExportMaterials keep its materials.
        m_bNoBillboard = !bBillboard && nLodMode == 3;
        if (!bBillboard)
            EyePrintf(g_pSysApp, "<warning> No billboard was made for [%s]: %s.\n", m_strPath.c_str(),
                      nLodMode == 3 ? "the last level of detail is exported in its place"
                                    : "the levels of detail are exported without it");
    }
    rContext.KeepExportedLevelsOfDetail();
    m_nProgress = 0;
    m_bMaterialsFailed = false;
    ExportObject(rContext.m_sRoot, std::string());
    // The walk simply returns when it is cancelled, so the tree may be incomplete; asking again
    // here keeps such a stage from being saved.
    bool bResult = !m_bMaterialsFailed && !pExportManager->CheckCancel();
    if (bResult)
    {
        // The tree's prim is what a reference without a prim path brings in.
        m_pStage->SetMetadata("defaultPrim",
                              CUsdText::Quoted(ObjectPrimName(std::string(), rContext.m_sRoot.m_strName)));
        // After the walk, as faces without a record may have added the shared entry.
        WriteHierarchyArrays();
        bResult = m_pStage->Save();
        if (!bResult)
            EyePrintf(g_pSysApp, "<error> Unable to write the USD stage [%s].\n", m_strPath.c_str());
    }
    if (!bResult)
        m_pStage->Discard();
    ResetExport();
    return bResult;
}

namespace
{
// Their constructors enter both exporters in the registry while the program starts. They live
// until it ends, so each run has to clear what the one before collected.
CTreeGeometryUSDExporter s_cUsdExporter;
CTreeGeometryUSDGameExporter s_cUsdGameExporter;
} // namespace

// Names the files that a game export puts beside the stage, without writing any. It has to be kept
// in step with ExportMaterials, which writes the packed textures and the material file with this
// extension.
std::vector<std::string> CTreeGeometryUSDGameExporter::CompanionFiles(CExportContext& rContext,
                                                                      const std::string& strPath)
{
    std::vector<std::string> vFiles = PlannedPackedTextureFiles(rContext, strPath);
    vFiles.push_back(BesideTarget(strPath, ".gxgmat"));
    return vFiles;
}
