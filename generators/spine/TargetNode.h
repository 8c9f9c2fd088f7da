#pragma once
// CTargetNode: node kind "Target". A target node sits beside its parent (moved and turned by the
// user through its anchor), finds a point on its parent's surface (by a laser along its local Z axis,
// the closest point, its own position, or a locked earlier point), aims and rolls a frame there, and
// hands that point and frame to its children: every generator linked below a target grows from the
// target point. It draws a small marker mesh and, while highlighted, a sphere and a line to the target.

#include "model/geometry/Skin.h"
#include "model/graph/Node.h"

#include <cstdint>
#include <string>
#include <vector>

struct SMeshData;
struct SSkinVertex;

class CTargetNode : public CNode
{
  public:
    enum ERecord : int32_t
    {
        eSize = 0,
        eStyle = 1,
        ePointAxis = 2,
        ePointTowards = 3,
        eAlignAxis = 4,
        eAlignWith = 5,
        eRecordCount = 6
    };
    enum EStyle : int32_t
    {
        eStyleLaser = 0,
        eStyleClosestPoint = 1,
        eStyleManual = 2,
        eStyleLocked = 3,
        eStyleDisabled = 4
    };

    CTargetNode();
    ~CTargetNode() override;
    CTargetNode(const CTargetNode&) = delete;
    CTargetNode& operator=(const CTargetNode&) = delete;

    // Fills the two shared marker meshes (laser and closest point) once, from "laser.obj" and
    // "closest.obj" in the application's data folder; later calls do nothing.
    static void LoadMarkerMeshes();
    // The built-in marker shapes: a slim spike along +Z (laser) or a small diamond (closest point).
    static void BuildMarkerShape(bool bLaser, SMeshData& rMesh);
    // Reads the triangles of a Wavefront OBJ file ("v", "vn" and "f" lines; polygons are fanned into
    // triangles, every corner its own vertex) into rMesh. False, with rMesh unchanged, when the file
    // cannot be read, names a vertex it does not hold or has no triangle.
    static bool ReadMarkerFile(const std::string& strPath, SMeshData& rMesh);
    // Writes rMesh's triangles as an OBJ file that ReadMarkerFile reads back unchanged.
    static bool WriteMarkerFile(const std::string& strPath, const SMeshData& rMesh);
    // rMesh from the file, or else the built-in shape with a warning.
    static void FillMarkerMesh(SMeshData& rMesh, const std::string& strPath, bool bLaser);

    // ---- Identity and schema ------------------------------------------------------------------
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;
    std::string GetTypeName() const override;
    EyeGuid GetKindGuid() const override;
    void GetKindColor(float afColor[4], const TGeneratorProperties* pGeneratorProperties) override;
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
    void GetPropertyTabs(std::vector<SPropertyTab>& vTabs,
                         const std::vector<EyeProperty*>* pContext) override;
    void SetSecondValueByRow(int32_t nRow, int32_t nValue) override;
    int32_t GetSecondValueByRow(int32_t nRow) override;
    void SetSecondValue(int32_t nPosition, int32_t nValue) override;
    int32_t GetSecondValue(int32_t nPosition) override;
    bool IsSecondValueEmpty(int32_t nPosition) override;
    // Nothing grows on the node by count: "Common:Number of children" is not shown.
    bool IsPropertyVisible(EyeProperty* pProperty) override;
    // Property changes are passed on only outside document loading and undo restores, so that values read
    // back do not set off edits.
    void OnPropertyChanged(EyeProperty* pProperty) override;
    // Rule scripts may set every generator property but the force bindings ("Forces:").
    bool IsGeneratorPropertyVisible(EyeProperty* pProperty, const TGeneratorProperties& vGeneratorProperties,
                                    bool bDisplay) override;

    // ---- Persistence and linking ----------------------------------------------------------------
    // The start offset and the target point, then the base record.
    void Save(EyeMasterXMLInterface* pXml) override;
    void Load(EyeMasterXMLInterface* pXml) override;
    // A target linked under a node stands beside it: half the parent's width plus 1.1 along the
    // parent's X axis, and its place among the parent's children along the parent's Z axis.
    void LinkTo(EyeDisplayObject* pParent, bool bLink) override;

    // ---- Placement and the target ---------------------------------------------------------------
    bool PlacesOnParentObject() override;
    // A laser or closest-point target finds its hit on the parent's skin in its compute: a rebuilt skin
    // computes it again (its children stand at the hit).
    bool ReadsParentSkinAtPlacement() override;
    EyeVec3 GetParentObjectOffset() override;
    void ComputeNode() override;
    void ComputeGeometry() override;
    // The target point and frame, whatever placement the child asked for; false without a target.
    bool AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                     EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                     float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                     bool bFlag) override;
    // Surface queries and the attachment radius go to the parent, so that a target's children behave as
    // if attached to the target's parent.
    CNode* GetSpineOwner() override;
    CNode* FindBranchAncestor() override;
    float GetLength() override;
    bool IntersectRay(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rVertex,
                      SSkinVertexExtra& rExtra, float fAccept, int32_t nHintIndex,
                      float fHintDistance) override;
    // The weld query goes to the surface of the target's parent (its spine owner).
    bool IntersectSkin(const EyeVec3& vOrigin, const EyeVec3& vDirection, SSkinVertex& rsVertex,
                       SSkinVertexExtra& rsExtra, uint32_t uiSeedId, float fSize, void* pWeldCache) override;
    bool IsConversionOrTargetKind() override;
    // The colour children take from their parent: the target's parent's answer at the same place.
    EyeVec3 GetReferencePoint(float fPosition, int32_t nAnchor, bool bFromExtension,
                              const EyeVec3* pPoint = nullptr) override;
    // A target drawn with the freehand tools: the node moves to the drawn point, pulled back toward the
    // viewer by a tenth of the parent's attachment radius, its Z axis along the view direction.
    void CreateHandDrawnFromPoints(const EyeVec3& vAimPoint, float fScale,
                                   const EyeVec3& vTargetPoint) override;
    bool IsSecondaryGeometry() override;
    bool AcceptsChildGenerators() override;
    bool UsesAnchorHandles() override;

    // ---- Drawing ----------------------------------------------------------------------------------
    void UploadGeometry(int32_t nNodeIndex, int32_t nRow, int32_t nBucket, int32_t nBucketCount,
                        bool bForce) override;
    // The marker skin; the marker is no surface: a list that includes hidden nodes (for ray casts and
    // mesh edits) gets nothing from the target.
    void CollectSkins(int32_t nLod, std::vector<CSkin*>& vSkins, bool bIncludeHidden = false) override;
    void DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext) override;

    // Turns m_mTargetFrame so that its axis "Settings:Point:Axis" points along the direction chosen by
    // "Settings:Point:Towards" (pHit: the surface attributes at the target, null for none); answers the
    // direction, which the alignment rolls about.
    EyeVec3 PointFrame(const SSkinVertex* pHit);
    // Rolls m_mTargetFrame about vPointed so that its axis "Settings:Align:Axis" comes as near as it can
    // to the direction "Settings:Align:With".
    void AlignFrame(const SSkinVertex* pHit, const EyeVec3& vPointed);

    SEditableValue m_aDerivedValues[eRecordCount];
    int32_t m_nAssetSlotValue = 0;
    int32_t m_nAssetSlotOverride = 0;
    uint32_t m_uiTargetSeed = 0;
    int32_t m_eStyle = eStyleClosestPoint;
    CSkin m_cMarkerSkin;
    EyeVec3 m_fGizmoOffset;
    EyeVec3 m_fTarget;
    EyeVec3 m_vLaserEnd;
    EyeMatrix3 m_mTargetFrame;
    bool m_bTargetValid = false;

  private:
    // The direction a choice of the "Towards"/"With" lists names.
    EyeVec3 ChoiceDirection(int32_t nChoice, const SSkinVertex* pHit) const;
    float GetValueFloat(int32_t nRecord) const;
    int32_t GetValueInt(int32_t nRecord) const;
};

// The unit axis of an axis choice: 0..2 +X, +Y, +Z, 3..5 -X, -Y, -Z, anything else +Z.
EyeVec3 TargetAxisOfChoice(int32_t nChoice);
