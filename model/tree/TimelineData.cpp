// The model's own record in documents (timeline settings, collision and compute options, atlas
// adjustments) and the two ways the timeline changes the model.

#include "model/tree/TimelineData.h"

#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "model/file/ModelFileValues.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"

namespace
{
// The default of the playback rate: a missing key is told apart from an empty rate.
const char* const c_szNoRate = "@@@@";

// A frame number: a count that cannot be negative.
uint32_t ReadFrame(const EyeXMLInterface& xml, const std::string& strName, uint32_t uiCurrent)
{
    // The current value is the fallback for a missing key. A stored -5 is reported as damage and
    // the current frame is kept; cast directly to unsigned it would become 4294967291.
    const int32_t nValue = ReadCheckedInt(xml, strName, static_cast<int32_t>(uiCurrent));
    if (nValue < 0)
    {
        ReportReadDamage(strName, std::to_string(nValue));
        return uiCurrent;
    }
    return static_cast<uint32_t>(nValue);
}

// A null curve writes no element at all. Parent runs only after a successful AppendChild, so the
// cursor ends on the element it started from.
void SaveCurve(EyeMasterXMLInterface* pXml, const char* szElement, CSplineProperty* pCurve)
{
    if (pCurve == nullptr || !pXml->AppendChild(szElement))
        return;
    pCurve->Save(pXml);
    pXml->Parent();
}

// A missing element leaves the curve with its present contents. The record is checked while the
// cursor stands on the curve's element, before Load reads from it.
void LoadCurve(EyeMasterXMLInterface* pXml, const char* szElement, CSplineProperty* pCurve)
{
    if (pCurve == nullptr || !pXml->EnterChild(szElement))
        return;
    CheckCurveRecord(*pXml);
    pCurve->Load(pXml);
    pXml->Parent();
}
} // namespace

// The labels divide the range 0 to 1 into thirds, rounded to three digits, with Winter exactly at
// the end.
std::vector<SSeasonLabel> DefaultSeasonLabels()
{
    return {{"Spring", 0.0f}, {"Summer", 0.333f}, {"Autumn", 0.666f}, {"Winter", 1.0f}};
}

// The key strings are the document format and must match those in Load. They are independent of
// the member names, as "resolution" and "clusterplanescale" show, so renaming a member must not
// change its key.
void CTreeModel::Save(EyeMasterXMLInterface* pXml)
{
    if (pXml == nullptr)
        return;
    const STimelineData& s = m_sTimelineData;
    pXml->WriteBool("m_sTimelineData.m_bGrowth", s.m_bGrowth);
    pXml->WriteFloat("m_sTimelineData.m_fBranchRate", s.m_fBranchRate);
    pXml->WriteFloat("m_sTimelineData.m_fLeafRate", s.m_fLeafRate);
    pXml->WriteFloat("m_sTimelineData.m_fBranchRateGUI", s.m_fBranchRateGUI);
    pXml->WriteFloat("m_sTimelineData.m_fLeafRateGUI", s.m_fLeafRateGUI);
    pXml->WriteInt("m_sTimelineData.m_uiEndFrame", static_cast<int>(s.m_uiEndFrame));
    pXml->WriteInt("m_sTimelineData.m_uiCurrentFrame", static_cast<int>(s.m_uiCurrentFrame));
    pXml->WriteFloat("m_sTimelineData.m_fSeason", s.m_fSeason);
    pXml->WriteBool("m_sTimelineData.m_bSeasonShowDroppedLeaves", s.m_bSeasonShowDroppedLeaves);
    pXml->WriteBool("m_sTimelineData.m_bForces", s.m_bForces);
    pXml->WriteInt("m_sTimelineData.m_nForceIterations", s.m_nForceIterations);
    pXml->WriteBool("m_sTimelineData.m_bWind", s.m_bWind);
    pXml->WriteString("m_sTimelineData.m_strPlaybackFPS", s.m_strPlaybackFPS);

    // The element is written even for an empty list. Load can then tell a document whose labels
    // were all removed from one that has no label record, where it keeps the current labels.
    if (pXml->AppendChild("SeasonLabels"))
    {
        for (const SSeasonLabel& sLabel : s.m_vSeasonLabels)
        {
            pXml->AppendChild("Label");
            pXml->WriteStringAttribute("Name", sLabel.m_strName);
            pXml->WriteFloatAttribute("Position", sLabel.m_fPosition);
            pXml->Parent();
        }
        pXml->Parent();
    }
    pXml->WriteInt("m_eCollisionQuality", m_eCollisionQuality);
    SaveCurve(pXml, "GrowthCurve", m_pGrowthCurve);
    SaveCurve(pXml, "WindCurve", m_pWindCurve);
    pXml->WriteFloat("resolution", m_fPreviewResolution);
    pXml->WriteFloat("clusterplanescale", m_fClusterPlaneScale);
    pXml->WriteBool("m_bSphericalTests", m_bSphericalTests);
    pXml->WriteBool("m_bComputeVertexColors", m_bComputeVertexColors);
    pXml->WriteInt("m_eComputeStyle", m_eComputeStyle);

    // Only the placement values are stored. The applied flag is left out, and Load sets it to
    // false for each entry.
    if (pXml->AppendChild("AtlasAdjustments"))
    {
        for (const auto& [strName, sAdjustment] : m_mapAtlasAdjustments)
        {
            pXml->AppendChild("Adjustment");
            pXml->WriteStringAttribute("Name", strName);
            pXml->WriteFloatAttribute("X", sAdjustment.m_fX);
            pXml->WriteFloatAttribute("Y", sAdjustment.m_fY);
            pXml->WriteFloatAttribute("ScaleX", sAdjustment.m_fScaleX);
            pXml->WriteFloatAttribute("ScaleY", sAdjustment.m_fScaleY);
            pXml->WriteFloatAttribute("Rotation", sAdjustment.m_fRotation);
            pXml->Parent();
        }
        pXml->Parent();
    }
}

// Serves undo as well as opening documents. Most values fall back to what the model holds now, so
// a record lacking a key leaves that setting unchanged; the playback rate and the atlas
// adjustments are the exceptions.
void CTreeModel::Load(EyeMasterXMLInterface* pXml)
{
    if (pXml == nullptr)
        return;
    const EyeXMLInterface& xml = *pXml;
    STimelineData& s = m_sTimelineData;
    // Copied before the first read overwrites the record, since the growth comparison below needs
    // the old values. The base type is enough because only plain values are compared.
    const STimelineValues sBefore = s;
    s.m_bGrowth = xml.ReadBool("m_sTimelineData.m_bGrowth", s.m_bGrowth);
    s.m_fBranchRate = ReadCheckedFloat(xml, "m_sTimelineData.m_fBranchRate", s.m_fBranchRate);
    s.m_fLeafRate = ReadCheckedFloat(xml, "m_sTimelineData.m_fLeafRate", s.m_fLeafRate);
    s.m_fBranchRateGUI = ReadCheckedFloat(xml, "m_sTimelineData.m_fBranchRateGUI", s.m_fBranchRateGUI);
    s.m_fLeafRateGUI = ReadCheckedFloat(xml, "m_sTimelineData.m_fLeafRateGUI", s.m_fLeafRateGUI);
    s.m_uiEndFrame = ReadFrame(xml, "m_sTimelineData.m_uiEndFrame", s.m_uiEndFrame);
    s.m_uiCurrentFrame = ReadFrame(xml, "m_sTimelineData.m_uiCurrentFrame", s.m_uiCurrentFrame);
    s.m_fSeason = ReadCheckedFloat(xml, "m_sTimelineData.m_fSeason", s.m_fSeason);
    s.m_bSeasonShowDroppedLeaves =
        xml.ReadBool("m_sTimelineData.m_bSeasonShowDroppedLeaves", s.m_bSeasonShowDroppedLeaves);
    s.m_bForces = xml.ReadBool("m_sTimelineData.m_bForces", s.m_bForces);
    s.m_nForceIterations = ReadCheckedInt(xml, "m_sTimelineData.m_nForceIterations", s.m_nForceIterations);
    s.m_bWind = xml.ReadBool("m_sTimelineData.m_bWind", s.m_bWind);
    // Unlike its neighbours, this key does not fall back to the current value: when it is missing,
    // the marker comes back and the rate is cleared.
    s.m_strPlaybackFPS = xml.ReadString("m_sTimelineData.m_strPlaybackFPS", c_szNoRate);
    if (s.m_strPlaybackFPS == c_szNoRate)
        s.m_strPlaybackFPS.clear();
    // Forces never start out following the timeline.
    s.m_bForces = false;
    // An undo step that gives back growth settings recomputes the grown tree, as the edit did.
    const bool bGrowthChanged =
        s.m_bGrowth != sBefore.m_bGrowth || (s.m_bGrowth && (s.m_fBranchRateGUI != sBefore.m_fBranchRateGUI ||
                                                             s.m_uiEndFrame != sBefore.m_uiEndFrame ||
                                                             s.m_uiCurrentFrame != sBefore.m_uiCurrentFrame));
    // With growth off before and after, a frame going from 10 to 20 changes nothing here; with
    // growth on, it marks everything dirty, but only during an undo restore.
    if (bGrowthChanged && IsRestoringUndo())
        MarkAllDirty();

    if (pXml->EnterChild("SeasonLabels"))
    {
        // Cleared only inside the element, so its absence keeps the current labels while an empty
        // element leaves none.
        s.m_vSeasonLabels.clear();
        if (pXml->FirstChild())
        {
            do
            {
                // In a do-while loop, continue jumps to the condition, so NextSibling still
                // advances past the skipped element.
                if (pXml->GetName() != "Label")
                    continue;
                SSeasonLabel sLabel;
                sLabel.m_strName = pXml->ReadStringAttribute("Name", "New");
                sLabel.m_fPosition = ReadCheckedFloatAttribute(*pXml, "Position", 0.0f);
                s.m_vSeasonLabels.push_back(sLabel);
            } while (pXml->NextSibling());
            // Two levels were entered, the list and its children, so two Parent calls are needed.
            // This one belongs to FirstChild and is skipped when the list has no children.
            pXml->Parent();
        }
        pXml->Parent();
    }
    m_eCollisionQuality = ReadCheckedInt(xml, "m_eCollisionQuality", m_eCollisionQuality);
    LoadCurve(pXml, "GrowthCurve", m_pGrowthCurve);
    LoadCurve(pXml, "WindCurve", m_pWindCurve);
    m_fPreviewResolution = ReadCheckedFloat(xml, "resolution", m_fPreviewResolution);
    m_fClusterPlaneScale = ReadCheckedFloat(xml, "clusterplanescale", m_fClusterPlaneScale);
    m_bSphericalTests = xml.ReadBool("m_bSphericalTests", m_bSphericalTests);
    m_bComputeVertexColors = xml.ReadBool("m_bComputeVertexColors", m_bComputeVertexColors);
    m_eComputeStyle = ReadCheckedInt(xml, "m_eComputeStyle", m_eComputeStyle);

    // Cleared before the element is looked for, in contrast to the season labels: a document
    // without adjustments must not inherit those of the state before it.
    m_mapAtlasAdjustments.clear();
    if (pXml->EnterChild("AtlasAdjustments"))
    {
        if (pXml->FirstChild())
        {
            do
            {
                if (pXml->GetName() != "Adjustment")
                    continue;
                const std::string strName = pXml->ReadStringAttribute("Name", std::string());
                // The name is the map key, so an entry without one cannot be assigned to anything
                // and is dropped. If a name occurs twice, the later entry wins.
                if (strName.empty())
                    continue;
                SAtlasAdjustment sAdjustment;
                sAdjustment.m_fX = ReadCheckedFloatAttribute(*pXml, "X", 0.0f);
                sAdjustment.m_fY = ReadCheckedFloatAttribute(*pXml, "Y", 0.0f);
                // Scales default to 1 and offsets to 0, so an entry with missing attributes leaves
                // those parts of the placement neutral.
                sAdjustment.m_fScaleX = ReadCheckedFloatAttribute(*pXml, "ScaleX", 1.0f);
                sAdjustment.m_fScaleY = ReadCheckedFloatAttribute(*pXml, "ScaleY", 1.0f);
                sAdjustment.m_fRotation = ReadCheckedFloatAttribute(*pXml, "Rotation", 0.0f);
                sAdjustment.m_bApplied = false;
                m_mapAtlasAdjustments[strName] = sAdjustment;
            } while (pXml->NextSibling());
            pXml->Parent();
        }
        pXml->Parent();
    }
}

// The frame is stored unchecked against the end frame. Geometry depends on it only while growth is
// on, so otherwise a redraw is requested without a recompute.
void CTreeModel::SetTimelineTime(uint32_t uiFrame)
{
    m_sTimelineData.m_uiCurrentFrame = uiFrame;
    if (m_sTimelineData.m_bGrowth)
    {
        m_bNeedsCompute = true;
        m_bInvalidateRendering = true;
    }
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestRedraw();
}

// A copy shares the curve pointers without owning them, so destroying it deletes nothing. Its
// pointers stay valid only as long as the curves of the record it came from.
STimelineData::STimelineData(const STimelineData& rOther) : STimelineValues(rOther)
{
    m_bOwnsCurves = false;
}

STimelineData& STimelineData::operator=(const STimelineData& rOther)
{
    if (this == &rOther)
        return *this;
    // Curves this record owns go first, except those the other record points at too (the copy shares
    // them; they are then no longer deleted by anyone, which is safe).
    if (m_bOwnsCurves)
    {
        // When both pointers name the same curve, the second is replaced by null so that the loop
        // does not delete it twice.
        CSplineProperty* pWind = m_pWindCurve != m_pGrowthCurve ? m_pWindCurve : nullptr;
        for (CSplineProperty* pCurve : {m_pGrowthCurve, pWind})
            if (pCurve != nullptr && pCurve != rOther.m_pGrowthCurve && pCurve != rOther.m_pWindCurve)
                delete pCurve;
    }
    // This overwrites the curve pointers, so it has to follow the deletion above; afterwards the
    // old curves could no longer be reached.
    STimelineValues::operator=(rOther);
    m_bOwnsCurves = false;
    return *this;
}

STimelineData::~STimelineData()
{
    ReleaseCurves();
}

// Deletes only what the record owns, and a curve used for both purposes just once. Nulling the
// pointers and dropping ownership makes a second call, such as the destructor's after an explicit
// release, do nothing.
void STimelineData::ReleaseCurves()
{
    if (m_bOwnsCurves)
    {
        delete m_pGrowthCurve;
        if (m_pWindCurve != m_pGrowthCurve)
            delete m_pWindCurve;
    }
    m_pGrowthCurve = nullptr;
    m_pWindCurve = nullptr;
    m_bOwnsCurves = false;
}

// Applies a timeline record to the model and recomputes as little as the change allows. The model
// goes on using the record's curve pointers, so those curves must live as long as the model points
// at them.
void CTreeModel::SetTimelineData(const STimelineData& sRecord)
{
    STimelineData& s = m_sTimelineData;
    // Compared before the fields are copied; afterwards both sides would be equal. Passing the
    // model's own record therefore never counts as a season change, even if its season was edited
    // in place.
    const bool bSeasonChanged =
        sRecord.m_fSeason != s.m_fSeason || sRecord.m_bSeasonShowDroppedLeaves != s.m_bSeasonShowDroppedLeaves;
    const bool bOwnRecord = &sRecord == &s;
    s.m_bGrowth = sRecord.m_bGrowth;
    s.m_fBranchRateGUI = sRecord.m_fBranchRateGUI;
    s.m_fLeafRateGUI = sRecord.m_fLeafRateGUI;
    s.m_fBranchRate = sRecord.m_fBranchRate;
    s.m_fLeafRate = sRecord.m_fLeafRate;
    s.m_uiCurrentFrame = sRecord.m_uiCurrentFrame;
    s.m_uiEndFrame = sRecord.m_uiEndFrame;
    s.m_fGrowthFrame = sRecord.m_fGrowthFrame;
    s.m_strPlaybackFPS = sRecord.m_strPlaybackFPS;
    s.m_fSeason = sRecord.m_fSeason;
    s.m_bSeasonShowDroppedLeaves = sRecord.m_bSeasonShowDroppedLeaves;
    // The label list is the one member whose copy would cost something when the record is the
    // model's own, so it is skipped then.
    if (!bOwnRecord)
        s.m_vSeasonLabels = sRecord.m_vSeasonLabels;
    s.m_bForces = sRecord.m_bForces;
    s.m_nForceIterations = sRecord.m_nForceIterations;
    s.m_pGrowthCurve = sRecord.m_pGrowthCurve;
    s.m_pWindCurve = sRecord.m_pWindCurve;
    s.m_bWind = sRecord.m_bWind;
    // The model's own record never owns the curves it points at.

    // Both rates follow the branch-rate control of the timeline dock.
    s.m_bForces = false;
    // These replace the rates copied above. A control value of 5 gives a branch rate of 0.5 and a
    // leaf rate of 0.05.
    s.m_fBranchRate = s.m_fBranchRateGUI / 10.0f;
    s.m_fLeafRate = s.m_fBranchRateGUI / 100.0f;

    // Growth is tested first because marking everything dirty also covers a changed season. With
    // growth off and the season unchanged, the values are stored without a recompute or redraw
    // request.
    if (s.m_bGrowth)
    {
        OnPropertyEdited();
        MarkAllDirty();
        if (g_pSysApp != nullptr)
            g_pSysApp->RequestRedraw();
    }
    else if (bSeasonChanged)
    {
        // No node kind tells yet whether it depends on the season: every generator recomputes its nodes.
        for (CGenerator* pGenerator : m_vComputeOrder)
            pGenerator->InvalidateAllNodes();
        OnPropertyEdited();
        // Invalidating the nodes does not by itself set the model's compute flag here, so it is
        // raised explicitly before the redraw is requested.
        m_bNeedsCompute = true;
        if (g_pSysApp != nullptr)
            g_pSysApp->RequestRedraw();
    }
}
