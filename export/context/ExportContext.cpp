#include "export/context/ExportContext.h"

#include "eye/EyeSysApp.h"
#include "eye/LengthUnits.h"
#include "model/file/BoneRecords.h"
#include "model/geometry/Skin.h"
#include "model/tree/TreeModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cctype>
#include <cmath>

const char* GetExportGeometryTypeName(int32_t eType)
{
    static const char* const s_aszNames[] = {"Branches", "SubDivBranches",     "Caps",  "Fronds",
                                             "Leaves",   "CameraFacingLeaves", "Meshes"};
    return eType >= 0 && eType < 7 ? s_aszNames[eType] : "";
}

CExportContext::CExportContext(CTreeModel* pModel, const SExportOptions& sOptions)
    : m_sOptions(sOptions), m_pModel(pModel)
{
    // Swapping Y and Z is the rotation by -90 degrees about X: (x, y, z) becomes (x, z, -y).
    EyeMatrix3 mTransform;
    if (m_sOptions.m_bTransformSwapYZ)
        mTransform =
            EyeMatrix3(EyeVec3(1.0f, 0.0f, 0.0f), EyeVec3(0.0f, 0.0f, -1.0f), EyeVec3(0.0f, 1.0f, 0.0f));
    // Column j gives output component j of a row vector: a flip negates the column.
    const bool abFlip[3] = {m_sOptions.m_bTransformFlipX, m_sOptions.m_bTransformFlipY,
                            m_sOptions.m_bTransformFlipZ};
    for (int nColumn = 0; nColumn < 3; ++nColumn)
        if (abFlip[nColumn])
            for (int nRow = 0; nRow < 3; ++nRow)
                mTransform(nRow, nColumn) = -mTransform(nRow, nColumn);
    if (m_sOptions.m_nConvertUnit > 0)
    {
        // The scene's unit is the one in which the size indicator is closest to a six-foot height.
        const float fIndicator = g_pSysApp != nullptr ? g_pSysApp->GetSizeIndicator() : 6.0f;
        m_sOptions.m_fTransformScale *= GetReferenceHeightInUnit(m_sOptions.m_nConvertUnit - 1) /
                                        GetReferenceHeightInUnit(FindClosestUnit(fIndicator));
    }
    for (int i = 0; i < 9; ++i)
        m_afTransform[i] = mTransform[i] * m_sOptions.m_fTransformScale;
    // The wind of the exported tree is its own: in a combined export each tree keeps its mode, whatever
    // the active window shows. A context without a model (writer tests) takes the application's.
    if (m_pModel != nullptr)
        m_nWindMode = CTreeModel::GetWindMode(m_pModel);
    else if (g_pSysApp != nullptr)
        m_nWindMode = g_pSysApp->GetWindMode();
    InitWindState(m_sWindRunning, m_nWindMode);
    InitWindState(m_sWindLoop, c_nWindModeSdk);
}

CExportContext::~CExportContext()
{
    Reset(true);
}

std::string CExportContext::GetTextureExtension() const
{
    std::string strExtension = "." + m_sOptions.m_strTextureSaveFormat;
    for (char& c : strExtension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return strExtension;
}

void CExportContext::AddBatch(const SExportBatch& sBatch)
{
    m_vBatches.push_back(sBatch);
    SExportBatch* pStored = &m_vBatches.back();
    pStored->m_nLod = m_sOptions.m_nCurrentLod;
    if (pStored->m_pSkin != nullptr)
    {
        if (pStored->m_nFirstTriangleIndex == -1)
        {
            pStored->m_nFirstTriangleIndex = 0;
            pStored->m_nEndTriangleIndex = static_cast<int32_t>(pStored->m_pSkin->m_uiNumIndices);
        }
        if (pStored->m_nFirstQuadIndex == -1)
        {
            pStored->m_nFirstQuadIndex = 0;
            pStored->m_nEndQuadIndex = static_cast<int32_t>(pStored->m_pSkin->m_uiNumQuadIndices);
        }
    }
    // Quads alone do not keep a batch.
    if (pStored->m_nEndTriangleIndex - pStored->m_nFirstTriangleIndex < 3)
    {
        m_vBatches.pop_back();
        pStored = nullptr;
    }
    if (sBatch.m_pBlendSkin == nullptr)
        return;
    if (m_sOptions.m_nVertexBlends == 0)
    {
        if (pStored != nullptr)
        {
            pStored->m_nBlendMaterial = -1;
            pStored->m_pBlendSkin = nullptr;
        }
        return;
    }
    // A mesh export that unwraps its textures draws the blend skin with its branch (one object); a
    // bake blends it over the node's own texels, so it stays with its batch too.
    if ((!m_sOptions.m_bGame && m_sOptions.m_bTextureUnwrapUVs) || m_bBakeSingleNode)
        return;
    if (pStored != nullptr)
    {
        pStored->m_nBlendMaterial = -1;
        pStored->m_pBlendSkin = nullptr;
    }
    SExportBatch sBlend = sBatch;
    sBlend.m_nMaterial = sBatch.m_nBlendMaterial;
    sBlend.m_pSkin = sBatch.m_pBlendSkin;
    sBlend.m_nPart = -1;
    sBlend.m_nFirstTriangleIndex = sBlend.m_nEndTriangleIndex = -1;
    sBlend.m_nFirstQuadIndex = sBlend.m_nEndQuadIndex = -1;
    sBlend.m_pBlendSkin = nullptr;
    sBlend.m_nBlendMaterial = -1;
    sBlend.m_pLodGeometry = nullptr;
    sBlend.m_pLightmapScalarValue = nullptr;
    sBlend.m_pLightmapScalarCurve = nullptr;
    sBlend.m_bBlendCopy = 1;
    AddBatch(sBlend);
}

void CExportContext::AddBone(const SBone& sBone, CNode* pNode)
{
    SExportBone& rBone = m_mapBones[static_cast<uint32_t>(sBone.m_nId)];
    rBone.m_nId = static_cast<uint32_t>(sBone.m_nId);
    rBone.m_nParentId = static_cast<uint32_t>(sBone.m_nParentId);
    rBone.m_pNode = pNode;
    rBone.m_vStart = sBone.m_vStart;
    rBone.m_vEnd = sBone.m_vEnd;
    rBone.m_fRadius = sBone.m_fRadius;
    rBone.m_fMass = sBone.m_fMass;
    rBone.m_vChildren.clear();
}

void CExportContext::AddCollisionObject(const SExportCollisionObject& sObject)
{
    m_vCollisionObjects.push_back(sObject);
}

void CExportContext::Reset(bool bFull)
{
    m_sRoot.Reset();
    if (bFull)
    {
        m_mapMaterialsByName.clear();
        m_mapMaterials.clear();
        m_mapUnwrapMaterials.clear();
    }
    m_mapBones.clear();
    m_vCollisionObjects.clear();
    m_vBatches.clear();
    m_mapSavedResolutions.clear();
    m_mapUnwrapGroups.clear();
    // Files first, then the folders that held them (listed before their files).
    for (auto it = m_vTemporaryFiles.rbegin(); it != m_vTemporaryFiles.rend(); ++it)
    {
        const QString strPath = QString::fromStdString(*it);
        if (QFileInfo(strPath).isDir())
            QDir().rmdir(strPath);
        else
            QFile::remove(strPath);
    }
    m_vTemporaryFiles.clear();
    m_strUnwrapName.clear();
}

EyeVec3 CExportContext::TransformPosition(const EyeVec3& v) const
{
    const float* m = m_afTransform;
    return {v.x * m[0] + v.y * m[3] + v.z * m[6], v.x * m[1] + v.y * m[4] + v.z * m[7],
            v.x * m[2] + v.y * m[5] + v.z * m[8]};
}

EyeVec3 CExportContext::TransformDirection(const EyeVec3& v) const
{
    const EyeVec3 vOut = TransformPosition(v);
    const float fLength = std::sqrt(vOut.x * vOut.x + vOut.y * vOut.y + vOut.z * vOut.z);
    return fLength > 0.0f ? vOut * (1.0f / fLength) : vOut;
}
