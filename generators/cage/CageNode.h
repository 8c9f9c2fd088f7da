#pragma once
// CCageNode: subdivision cages, node kind "Cage". A cage has no geometry of its own: nodes below it
// whose skins are subdivision control polygons (SubD branches, their caps) register with it as
// sources while they build their geometry, and the cage joins their quads into one control mesh once
// every source has computed. The Tree node owns one more cage, the root cage, which collects the
// sources with no cage generator above them. CageNode.cpp holds the node and its place in the compute
// pass, CageNodeBuild.cpp the control mesh (weld, offsets, relaxation, validation) and
// CageNodeRefine.cpp the Catmull-Clark refinement and the output into the sources' skins.

#include "model/geometry/SkinVertex.h"
#include "model/graph/NodeValue.h"
#include "model/graph/PlainNodeKind.h"

#include <memory>
#include <vector>

// One corner of a control quad as the cage reads it from a source.
struct SCageCorner
{
    EyeVec3 m_vPosition;
    // Added to the control point after relaxation (averaged over the corners sharing the point).
    EyeVec3 m_vAfterOffset;
    // Added before relaxation; the zero vector means none.
    EyeVec3 m_vBeforeOffset;
    // How strongly relaxation may move the point.
    float m_fRelax = 0.0f;
    EyeVec2 m_vTexCoords;
    float m_afWind[4] = {};
    // Carried to the output vertex's side record (SSkinVertexExtra::m_fBoneParameter).
    float m_fSide = 0.0f;
};

// One control quad of a source: which of the source's two cage skins its surface goes to, whether the
// cage takes it at all, and its corners in winding order.
struct SCageQuad
{
    CNode* m_pSource = nullptr;
    int32_t m_nSkin = 0;
    bool m_bUsed = true;
    SCageCorner m_aCorners[4];
};

// One registered source of a cage: the node, its quads as read for this build, and per skin index the
// number of welded output vertices (identical vertices, word for word, are stored once; they are
// written straight into the source's skin) and four indices per output quad.
struct SCageSource
{
    CNode* m_pNode = nullptr;
    uint32_t m_uiUnused = 0;
    uint32_t m_auiVertexCounts[2] = {0, 0};
    std::vector<uint32_t> m_avIndices[2];
    std::vector<SCageQuad> m_vQuads;
};

// The refinement of the last build (OpenSubdiv's refiner and the refined positions of every level), and
// the refined layout the next build may use again.
struct SCageRefinement;
struct SCageTopology;
struct SCageOutputBuffers;

// A source's control quads in the cage's format: a branch's subdivision faces (skin 0; a face a child's
// attachment holds is not used), a cap's quads (skin 0 the lip, 1 the surface), or the list of
// SCageQuad any other source's GetPrepassSpine answers (none when it answers null).
void ReadCageQuads(CNode* pSource, std::vector<SCageQuad>& vQuads);
// Whether pSource, as it is now, would register with pCage when it computes: it feeds a cage and finds
// pCage, its generator's nodes are updated, and it holds control quads (a branch's or subdivision
// branch's attachment did not fail; a kind that hands no quad list is taken at its word).
bool StillFeedsCage(CNode* pSource, const CNode* pCage);

class CCageNode : public TPlainNodeKind<CCageNode>
{
  public:
    // Generators link below this kind's generators.
    bool AcceptsChildGenerators() override { return true; }
    enum ERecord : int32_t
    {
        eSubdivisionLevel = 0,
        eSubdivisionRelax = 1,
        eRecordCount = 2
    };

    CCageNode();
    ~CCageNode() override;
    CCageNode(const CCageNode&) = delete;
    CCageNode& operator=(const CCageNode&) = delete;

    // The kind's two records, "Subdivision:Level" and "Subdivision:Relax", shared by every cage; one
    // seed, "Random Seeds:Cage".
    const std::vector<std::string>& GetRandomSeedNames() override;
    TPropertyRecords& GetPropertyRecords() override;
    const std::vector<int32_t>& GetPropertyOrder() override;
    TPropertyRecordMap& GetPropertyRecordMap() override;
    uint32_t* GetSeedSlot(int32_t nSeedPosition) override;
    void BuildPropertyRecords() override;

    // The number of refinement levels the cage applies to its control mesh, never negative (a value
    // below 1 gives 0): the node's own "Subdivision:Level" with its edit's offset, or, for a cage that
    // reads its level from a generator property (the root cage: m_nLevelSource is the index of the
    // Tree generator's "Subdivision:Level"), that property's value.
    virtual int32_t GetSubdivisionLevel();

    // Registers pSource for this pass when it feeds a cage at the moment of the call (NeedsPrepass);
    // any other node is ignored. Safe from the compute threads: one process-wide lock guards every
    // cage's append.
    void AddCageSource(CNode* pSource);
    // pSource is being destroyed: it leaves the sources and the spare sources, and a control mesh
    // built with it is dropped for a rebuild. Called under the intake's lock.
    void DropSource(const CNode* pSource);
    // Drops the control mesh built from the sources and asks for a rebuild.
    void ForgetControlMesh();
    // Empties the sources, the control mesh and the quad records (they point into the sources' quad
    // lists), clears the has-skin flag and asks for a rebuild. The error point and the offending quad
    // stay until the next build.
    void ResetCage();

    // A new pass: no valid position until the cage is placed on its parent; the sources register again.
    void ComputeNode() override;
    void ComputeGeometry() override;
    // After every source has computed: the build runs while a rebuild is asked for and some source
    // registered; without sources the request stays for a later pass.
    void RebuildCage() override;
    // The build: joins the sources' quads into one welded control mesh, applies the offsets and the
    // relaxation, validates it (generation messages 87 to 91; 92 when the refinement itself fails) and
    // refines it to the level, or hands the sources the unrefined quads at level 0 and after a failure.
    void BuildSurface();
    // The outputs: the refined surface, or the control quads themselves; both end in WriteSourceSkins.
    void WriteRefinedSkins();
    void WriteCageSkins();
    // Cuts a surface back into the skins of the sources: positions (three floats each), four position
    // indices per face, each face's control quad, and per face corner the number of its values in
    // pValues (seven each: u, v, four wind values, side value). With bSharedValues corners with one
    // number carry the same values; else the numbers only say where to read them. pPositionStarts and
    // pCornersByPosition, when given, list the corners of each position in corner order (else they
    // are found here).
    void WriteSourceSkins(const float* pPositions, size_t nPositions,
                          const std::vector<uint32_t>& vQuadIndices, const int32_t* pFaceQuads,
                          const float* pValues, const int* pCornerValues, bool bSharedValues,
                          const uint32_t* pPositionStarts = nullptr,
                          const uint32_t* pCornersByPosition = nullptr);
    // The level the build will use once the generator budget is asked: the largest level at most
    // nLevel whose refined surface fits in what the generator may still take.
    int32_t BoundLevelByBudget(int32_t nLevel);
    // Uniform Catmull-Clark refinement of the validated faces (four control points each; vFaceQuads
    // names each face's control quad) to nLevel, kept in m_pRefinement.
    void RefineControlMesh(const std::vector<int32_t>& vFaces, const std::vector<int32_t>& vFaceQuads,
                           int32_t nLevel);
    // The kind's icon, "generator_cage.tga" in the application's data folder.
    EyeTexture* GetIconTexture() override;
    // A cage is the cage its sources find, and it computes before the main walk.
    CNode* GetCageNode() override;
    bool ComputesBeforeWalk(int32_t nPass) override;
    // The number of control quads of the last build.
    float GetCageSize() override;
    // Children sit on the cage's parent as if the cage were not there; nothing without a valid position.
    bool AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                     EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                     float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                     bool bFlag) override;
    float GetLength() override;
    // Selectable without a skin of its own: placed, present, and neither it nor its generator hidden.
    bool IsSelectable(bool bWithAncestors) override;
    // Force rows are not offered, nor the node's "Common:Number of children".
    bool IsPropertyVisible(EyeProperty* pProperty) override;
    bool IsGeneratorPropertyVisible(EyeProperty* pProperty, const TGeneratorProperties& vGeneratorProperties,
                                    bool bDisplay) override;
    // The control quads as a wireframe coloured by their source (marked by the build: yellow when the
    // source is selected, else red; other sources cyan when selected, else pale cyan) and the error
    // point, when the cage or its generator is selected or "Cages" is on while a prepass generator is
    // selected; then the children.
    void DrawNode(bool bChildren, int32_t nPass, int32_t nLod, void* pDrawContext) override;

    int32_t m_nLevelSource = 0;
    int32_t m_nRelaxSource = 1;
    bool m_bRebuildRequested = false;
    // Set when the source list starts over (ResetCage; a new cage's empty list too) and cleared by the
    // pass's build step (RebuildCage), where the sources that did not register again rejoin it.
    bool m_bSourcesRestarted = true;
    // The level the last build was asked for (-1 before the first).
    int32_t m_nBuiltLevel = -1;
    int32_t m_nOffendingQuad = -1;
    std::vector<EyeVec3> m_vControlPoints;
    std::vector<int32_t> m_vQuadCorners;
    std::vector<uint32_t> m_vQuadSources;
    std::vector<SCageSource> m_vSources;
    std::vector<const SCageQuad*> m_vQuadRecords;
    std::unique_ptr<SCageRefinement> m_pRefinement;
    std::shared_ptr<const SCageTopology> m_pTopology;
    bool m_bErrorPointSet = false;
    EyeVec3 m_vErrorPoint;
    SEditableValue m_aDerivedValues[eRecordCount];
    std::vector<uint32_t> m_aSeedValues;
    // The sources of the last build, whose quad and index buffers the same sources take again.
    std::vector<SCageSource> m_vSpareSources;
    // The output's working buffers of the last build, for the next.
    std::unique_ptr<SCageOutputBuffers> m_pOutputBuffers;
    // The level the budget last bounded and the level it gave (-1 while none is bounded), so that the
    // warning is printed once.
    int32_t m_nBoundLevel = -1;
    int32_t m_nBoundFit = -1;

  protected:
    const SNodeKindIdentity& GetIdentity() const override;
};
