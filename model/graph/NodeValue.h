#pragma once
// Per-node values of the generator properties a node kind declares, the user's per-node edits and the
// records that declare the properties.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class EyeBezierSpline;
class CNode;

// One user edit of a node, addressed by its position in the node's edit list. Exactly one owner
// refers to it: a node value, a force binding or one of the node's fifteen common edit indices.
struct SNodeEdit
{
    SNodeEdit() = default;
    // Copies offset and override and deep-copies the profile curve.
    SNodeEdit(const SNodeEdit& other);
    SNodeEdit(SNodeEdit&& other) noexcept;
    // Copies offset and override; the profile becomes an own copy of the source's curve (created when
    // missing), or is deleted when the source has none.
    SNodeEdit& operator=(const SNodeEdit& other);
    SNodeEdit& operator=(SNodeEdit&& other) noexcept;
    ~SNodeEdit();

    float GetOffsetFloat() const;
    int32_t GetOffsetInt() const;
    void SetOffsetFloat(float fOffset);
    void SetOffsetInt(int32_t nOffset);

    // A float added to the generated value, or a stored code (Boolean, choice, asset id).
    uint32_t m_uOffset = 0;
    // Curve added to the property's curve for this node; owned, may be null.
    EyeBezierSpline* m_pProfile = nullptr;
    // Override code; for force edits the enabled choice (0 default, 1 on, 2 off).
    int16_t m_nOverride = 0;
};

using TNodeEdits = std::vector<SNodeEdit>;

// The value the generator produced for one property record of a node, and the index of the node's
// edit of it (-1: unedited). Every getter treats an index outside the edit list as no edit.
struct SEditableValue
{
    void Reset();
    void ResetEdit() { m_nEditIndex = -1; }
    // Copies the value only, not the edit index.
    void CopyValue(const SEditableValue& other);
    bool IsUnedited() const { return m_nEditIndex == -1; }
    // The edit this value refers to, null when unedited or when the index lies outside the list.
    const SNodeEdit* GetEdit(const TNodeEdits& vEdits) const;

    float GetRawFloat() const;
    int32_t GetRawInt() const { return static_cast<int32_t>(m_uValue); }
    bool GetRawBool() const { return (m_uValue & 0xFFu) != 0; }
    void SetFloat(float fValue);
    void SetInt(int32_t nValue) { m_uValue = static_cast<uint32_t>(nValue); }
    void SetBool(bool bValue) { m_uValue = bValue ? 1u : 0u; }

    // Own value plus the edit's float offset.
    float GetFloat(const TNodeEdits& vEdits) const;
    // Own value plus the edit's integer offset.
    int32_t GetIntPlusOffset(const TNodeEdits& vEdits) const;
    // Edit code 0: own value; 1: true; anything else: false.
    bool GetBool(const TNodeEdits& vEdits) const;
    // Raw: the edit's value, -1 meaning the own value. Not raw: the edit's code minus one, 0 meaning
    // the own value.
    int32_t GetChoice(const TNodeEdits& vEdits, bool bRaw) const;
    // Edit code -1: 0; 0: own value; anything else: the code.
    int32_t GetIntOverride(const TNodeEdits& vEdits) const;
    // Edit code -1: own value; anything else: the code.
    int32_t GetIntReplace(const TNodeEdits& vEdits) const;
    // The raw bits of the edit's offset, 0 when unedited; written to ruWord and answered.
    uint32_t GetEditOffset(uint32_t& ruWord, const TNodeEdits& vEdits) const;

    // Curve queries: an edit with a profile makes the profile the curve and the property's curve its
    // second (added) curve; otherwise the property's curve alone is used.
    void SampleCurve(unsigned int uiCount, std::vector<float>& vTable, const EyeBezierSpline* pPropertyCurve,
                     const TNodeEdits& vEdits, bool bSecondTable) const;
    float InverseCumulative(float fFraction, const EyeBezierSpline* pPropertyCurve,
                            const TNodeEdits& vEdits) const;
    float EvaluateCurve(float fPosition, const EyeBezierSpline* pPropertyCurve,
                        const TNodeEdits& vEdits) const;

    uint32_t m_uValue = 0;
    int16_t m_nEditIndex = -1;
};

// Code -2: -2; -1: 0; 0: the own value; any other code: the code.
int32_t ResolveIntOverride(int32_t nOwn, int32_t nCode);

// The node's season material and mesh from material list nRecord of its generator
// (GetSeasonMaterialForNode), then the node's own choices: the value's edit, when not 0, replaces the
// material (-1: none, 0); a mesh override code, when not 0, replaces the mesh (-2 stays, -1: 0).
// Without a generator the outputs keep what they held before the edits are applied.
void GetEditedSeasonMaterial(const SEditableValue& rValue, CNode* pNode, int32_t nRecord,
                             const TNodeEdits& vEdits, int32_t nMeshOverride, int32_t& rnMaterial,
                             int32_t& rnMesh, bool bQuiet = false, int32_t* pnUvArea = nullptr);

// One generator property a node kind declares. New records have the values below; a record list is
// copied member by member, so a generator's copy is independent of the kind's list.
struct SPropertyRecord
{
    std::vector<std::string> m_vChoiceNames;
    std::vector<int32_t> m_vChoiceValues;
    // Stored values no choice offers that a read keeps, with their names (see EyePropertyChoices).
    std::vector<std::string> m_vUnlistedChoiceNames;
    std::vector<int32_t> m_vUnlistedChoiceValues;
    std::string m_strName;
    std::string m_strLabel;
    // What the value means and its unit, for the property bar's tool tip (empty: the tip names the
    // range only).
    std::string m_strHelp;
    uint32_t m_uDefaultValue = 0;    // an integer for Integer records, else a float
    uint32_t m_uDefaultVariance = 0; // same typing
    int32_t m_eType = 4;             // EyeProperty type number
    int32_t m_nSeedIndex = -1;
    int32_t m_nDisplacementRecord = -1;
    float m_fMin = 0.0f;
    float m_fMax = 1.0f;
    int32_t m_nParentCurvePreset = 1;
    int32_t m_nProfilePreset = 4;
    int32_t m_nNodePropertyIndex = -1;
    int32_t m_nSecondValueRecord = -1;
    int32_t m_nCompanionRecord = -1;

    // Flags, positions 1 to 37.
    bool m_bProfileCurve : 1 = false;
    bool m_bParentCurves : 1 = false;
    bool m_bCurveOptionA : 1 = false;
    bool m_bCurveOptionB : 1 = false;
    bool m_bShowVariance : 1 = true;
    bool m_bShowValue : 1 = true;
    bool m_bRecomputeNode : 1 = false;
    bool m_bRecomputeGeometry : 1 = false;
    bool m_bAssetChoice : 1 = false;
    bool m_bMaterialList : 1 = false;
    bool m_bGeometryColumn : 1 = false;
    bool m_bCardsChoice : 1 = false;
    bool m_bSimpleLeafChoice : 1 = false;
    bool m_bDisplacementSource : 1 = false;
    bool m_bPlainChoices : 1 = false;
    bool m_bRefreshWhenSelected : 1 = false;
    bool m_bNotifySelection : 1 = false;
    bool m_bSampleAtPosition : 1 = false;
    bool m_bReplaceChildren : 1 = false;
    bool m_bPrepassEdit : 1 = false;
    bool m_bCurveValued : 1 = false;
    bool m_bClampPosition : 1 = false;
    bool m_bClampProfile : 1 = false;
    bool m_bStoreVariance : 1 = false;
    bool m_bPersistent : 1 = true;
    bool m_bRefitOnChange : 1 = false;
    bool m_bUnused27 : 1 = false;
    bool m_bPlainBoolean : 1 = false;
    bool m_bInheritChoice : 1 = false;
    bool m_bUnused30 : 1 = false;
    bool m_bCurveOptionC : 1 = false;
    bool m_bFullRecompute : 1 = false;
    bool m_bKeepAssigning : 1 = false;
    bool m_bRandomizable : 1 = false;
    bool m_bMeshColumn : 1 = false;
    bool m_bInvalidateParent : 1 = false;
    bool m_bUvPatchColumn : 1 = false;

    float GetDefaultFloat() const;
    int32_t GetDefaultInt() const { return static_cast<int32_t>(m_uDefaultValue); }
    float GetDefaultVarianceFloat() const;
    void SetDefaultFloat(float fValue);
    void SetDefaultInt(int32_t nValue) { m_uDefaultValue = static_cast<uint32_t>(nValue); }
    void SetDefaultVarianceFloat(float fValue);
};

using TPropertyRecords = std::vector<SPropertyRecord>;
// Record name to record position; a later record with the same name wins.
using TPropertyRecordMap = std::map<std::string, int32_t>;

// One help text of a property or record, by its name.
struct SPropertyHelp
{
    const char* m_szName;
    const char* m_szHelp;
};

// Gives each record named in the table its help text; names without a record are skipped.
void AddRecordHelp(TPropertyRecords& vRecords, const SPropertyHelp* pHelp, size_t nCount);

// Rebuilds a record-name map from a record list.
void BuildRecordIndexMap(const TPropertyRecords& vRecords, TPropertyRecordMap& rMap);
