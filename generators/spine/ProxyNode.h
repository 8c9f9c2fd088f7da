#pragma once
// CProxyNode: node kind "Proxy", a legacy kind that stands for a whole object placed on its parent:
// a small three-sided spike or a mesh asset chosen from a weighted list. It draws that placeholder,
// takes part in the tree model's proxy culling with a collision sphere and a weight, and reports its
// placement for the world-building export. Nothing grows on a proxy.

#include "model/geometry/Skin.h"
#include "model/graph/Node.h"
#include "model/tree/WorldBuilding.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct SManipulator;

class CProxyNode : public CNode
{
  public:
    enum ERecord : int32_t
    {
        eSpikeHeight = 0,
        eSpikeRadius = 1,
        eMesh = 2,
        eRotationUp = 3,
        eRotationOut = 4,
        eRotationRight = 5,
        eCollisionGlobalScale = 6,
        eCollisionSelfScale = 7,
        eCollisionWeightScale = 8,
        eCollisionAllow = 9,
        eRecordCount = 10
    };
    static constexpr int32_t c_nManipulatorCount = 6;

    CProxyNode();
    ~CProxyNode() override;
    CProxyNode(const CProxyNode&) = delete;
    CProxyNode& operator=(const CProxyNode&) = delete;

    // ---- Identity and schema ------------------------------------------------------------------
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    std::string GetTypeName() const override;
    EyeGuid GetKindGuid() const override;
    CNode* CreateInstance(int32_t nCountHint, CGenerator* pGenerator) override;
    CNode** CreateInstanceArray(int32_t nCount) override;
    size_t GetInstanceSize() override;
    EyeTexture* GetIconTexture() override;
    const std::vector<std::string>& GetRandomSeedNames() override;
    TPropertyRecords& GetPropertyRecords() override;
    const std::vector<int32_t>& GetPropertyOrder() override;
    TPropertyRecordMap& GetPropertyRecordMap() override;
    uint32_t* GetSeedSlot(int32_t nSeedPosition) override;
    void BuildPropertyRecords() override;
    void GetPropertyTabs(std::vector<SPropertyTab>& vTabs, const std::vector<EyeProperty*>* pContext) override;
    // Slot 0 of the list choice: the geometry (0 spike, else a mesh asset id) and its per-node override.
    void SetSecondValueByRow(int32_t nRow, int32_t nValue) override;
    int32_t GetSecondValueByRow(int32_t nRow) override;
    void SetSecondValue(int32_t nPosition, int32_t nValue) override;
    int32_t GetSecondValue(int32_t nPosition) override;
    bool IsSecondValueEmpty(int32_t nPosition) override;
    // Nothing grows on the node by count: "Common:Number of children" is not shown.
    bool IsPropertyVisible(EyeProperty* pProperty) override;

    // ---- Persistence ----------------------------------------------------------------------------
    // "AltOffset" only when an override is set, then the base record.
    void Save(EyeMasterXMLInterface* pXml) override;
    void Load(EyeMasterXMLInterface* pXml) override;

    // ---- Compute and geometry -------------------------------------------------------------------
    // A node-level change of one of the kind's rows redoes only what that row feeds: every changed row
    // is visited (ProxyNodeChanges.cpp).
    bool HasRecordChangeEffects() const override;
    void Compute() override;
    void ComputeNode() override;
    void ComputeGeometry() override;
    bool AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                     EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                     float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                     bool bFlag) override;
    float GetLength() override;
    // The geometry choice in effect: the list's choice unless the node overrides it (-1: the spike).
    int32_t GetGeometryChoice() const;

    // ---- Proxy culling --------------------------------------------------------------------------
    bool HasProxyGeometry() override;
    // The collision radius.
    float GetProxyFirstValue() override;
    // The collision weight.
    float GetProxySecondValue() override;
    // Culled only while "Collision:Allow" is on.
    void SetCulled(bool bCulled) override;
    bool IsSecondaryGeometry() override;
    bool IsSelectable(bool bWithAncestors) override;

    // ---- Drawing and manipulators ----------------------------------------------------------------
    void UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                        bool bForce) override;
    // The proxy skin; a hidden proxy (or one of a hidden generator) only with bIncludeHidden.
    void CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden = false) override;
    void DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext) override;
    void AddManipulators(std::vector<void*>& vManipulators) override;
    // Three rotation dials and three offset arrows (each slot an SManipulator record) from the node's
    // first manipulator index on; a slot past the list's end or without a record stops the filling with
    // a warning and leaves the recomputed mark set.
    void PlaceManipulators(std::vector<void*>& vManipulators) override;

    // ---- World-building export --------------------------------------------------------------------
    // Adds this node's record under its name (when it is collected and its parent counts as placed),
    // then passes the call on to its children.
    void CollectWorldBuilding(SWorldBuildingData& rData, int32_t nNameSource,
                              const std::string& strFolder) override;

    SEditableValue m_aDerivedValues[eRecordCount];
    int32_t m_nAssetSlotValue = 0;
    int32_t m_nAltOffset = 0;
    std::vector<uint32_t> m_aSeedValues;
    float m_fSpikeHeight = 0.0f;
    float m_fSpikeRadius = 0.0f;
    CSkin m_cProxySkin;
    float m_fProxyRadius = 0.0f;
    float m_fProxyWeight = 0.0f;
    float m_fGlobalScale = 1.0f;

  private:
    float GetValueFloat(int32_t nRecord) const;
    // Builds the spike or the mesh and the collision sphere.
    void BuildProxyGeometry();
    void BuildSpike();
    // False (nothing built) when the asset is missing or has no triangles at its first level.
    bool BuildMesh(int32_t nMeshId);
    void StoreSkinBounds();
    // The instance's name for the name source (EWorldBuildingNameSource); the generator name when the
    // proxy has no such asset. Empty for none.
    std::string GetInstanceKey(int32_t nNameSource, const std::string& strFolder);
};
