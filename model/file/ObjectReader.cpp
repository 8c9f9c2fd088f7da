// Reading one object record of the model-file layout into a live object of the document: model files,
// imports, templates, the clipboard and undo snapshots all come through here.

#include "model/file/ObjectReader.h"

#include "eye/EyeMultiProperty.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "eye/ProgramConstants.h"
#include "model/file/ModelFileValues.h"
#include "model/file/RepeatedPropertyNames.h"
#include "model/file/TreeDocument.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/graph/NodeServices.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/ModelServices.h"
#include "model/tree/SceneObjectFactory.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace
{
struct SRepeatedPropertyName
{
    std::string m_strOldName;
    int m_nOccurrence;
    std::string m_strNewName;
};

std::vector<SRepeatedPropertyName>& RepeatedPropertyNames()
{
    static std::vector<SRepeatedPropertyName> s_vNames;
    return s_vNames;
}
} // namespace

void RegisterRepeatedPropertyName(const std::string& strOldName, int nOccurrence, const std::string& strNewName)
{
    for (SRepeatedPropertyName& rName : RepeatedPropertyNames())
        if (rName.m_strOldName == strOldName && rName.m_nOccurrence == nOccurrence)
        {
            rName.m_strNewName = strNewName;
            return;
        }
    RepeatedPropertyNames().push_back({strOldName, nOccurrence, strNewName});
}

std::string FindRepeatedPropertyName(std::string_view svOldName, int nOccurrence)
{
    for (const SRepeatedPropertyName& rName : RepeatedPropertyNames())
        if (rName.m_strOldName == svOldName && rName.m_nOccurrence == nOccurrence)
            return rName.m_strNewName;
    return std::string();
}

namespace
{
// The record's GUID text decoded; a text that is present but no GUID is damage.
bool DecodeRecordGuid(const std::string& strText, const char* szKey, EyeGuid& guid)
{
    if (strText == g_strUnknownGuid)
        return false;
    if (!ParseGuidText(strText, guid.Bytes()))
    {
        ReportReadDamage(szKey, strText);
        return false;
    }
    return true;
}

// With bKeepGuids the object takes over the identity its record gives it (a readable "GUID").
void KeepRecordGuid(const EyeXMLInterface& xml, bool bKeepGuids, EyeSandboxIcon* pObject)
{
    EyeGuid guid;
    if (bKeepGuids && DecodeRecordGuid(xml.ReadString("GUID", g_strUnknownGuid), "GUID", guid))
        pObject->m_guid = guid;
}

bool Contains(std::string_view svText, const char* szPart)
{
    return svText.find(szPart) != std::string_view::npos;
}

// The kinds of records a Properties element holds.
enum class EPropertyRecord
{
    ePlain,
    eCurve,
    eUvPatch,
    eOther,
};

// The property records of a Properties element: their kinds and whether each was applied.
struct SPropertyRecordState
{
    EPropertyRecord m_eKind = EPropertyRecord::eOther;
    bool m_bApplied = false;
    // How many earlier records of the object carry the same property name (-1 until the name is read).
    // An object may own several properties of one name; the n-th record belongs to the n-th of them.
    int m_nOccurrence = -1;
};

// An object's properties by name for one pass over its records, with the records' occurrence counts.
// Records come in the object's property order (the writer walks the same list), so the property after
// the last one found is tried before a binary search over the names.
class CPropertyNameIndex
{
  public:
    explicit CPropertyNameIndex(EyePropertyContainer* pObject)
    {
        pObject->GetProperties(m_vProperties, false);
        const size_t n = m_vProperties.size();
        // The names as the properties keep them, without copies: only a table that loses rows deletes
        // listed properties in a pass, and it asks for copies first (KeepNameCopies).
        m_vNames.reserve(n);
        for (EyeProperty* pProperty : m_vProperties)
            m_vNames.push_back(pProperty->GetStoredName());
        // Properties of one name stay in the object's order within their run.
        m_vOrder.resize(n);
        for (size_t i = 0; i < n; ++i)
            m_vOrder[i] = static_cast<uint32_t>(i);
        std::stable_sort(m_vOrder.begin(), m_vOrder.end(),
                         [this](uint32_t a, uint32_t b) { return m_vNames[a] < m_vNames[b]; });
        m_vRunStart.resize(n);
        m_vRunEnd.resize(n);
        for (size_t i = 0; i < n;)
        {
            size_t j = i + 1;
            while (j < n && m_vNames[m_vOrder[j]] == m_vNames[m_vOrder[i]])
                ++j;
            for (size_t k = i; k < j; ++k)
            {
                m_vRunStart[m_vOrder[k]] = static_cast<uint32_t>(i);
                m_vRunEnd[m_vOrder[k]] = static_cast<uint32_t>(j);
            }
            i = j;
        }
        m_vSeen.assign(n, 0);
    }

    // The property of a record named strName: the n-th property of that name for the n-th record of
    // the name (the first one when there are more records than properties), or the object's own lookup
    // for a name none of the listed properties has. rnOccurrence below zero is set to the count of
    // earlier records of the name in this pass.
    EyeProperty* Find(EyePropertyContainer* pObject, std::string_view svName, int& rnOccurrence)
    {
        const size_t nIndex = IndexOf(svName);
        if (nIndex == c_nNone)
        {
            const std::string strName(svName);
            if (rnOccurrence < 0)
                rnOccurrence = m_mapOtherSeen[strName]++;
            return pObject->FindProperty(strName);
        }
        m_nNext = nIndex + 1;
        const uint32_t nRunStart = m_vRunStart[nIndex];
        const uint32_t nRunSize = m_vRunEnd[nIndex] - nRunStart;
        if (rnOccurrence < 0)
            rnOccurrence = m_vSeen[nRunStart]++;
        if (static_cast<uint32_t>(rnOccurrence) >= nRunSize)
        {
            // A record of a name the object's properties no longer share: the renamed property takes it.
            const std::string strNewName = FindRepeatedPropertyName(svName, rnOccurrence);
            if (!strNewName.empty())
                if (const size_t nRenamed = IndexOf(strNewName); nRenamed != c_nNone)
                    return m_vProperties[nRenamed];
        }
        const uint32_t nInRun =
            static_cast<uint32_t>(rnOccurrence) < nRunSize ? static_cast<uint32_t>(rnOccurrence) : 0;
        return m_vProperties[m_vOrder[nRunStart + nInRun]];
    }

    // From here on the index compares copies of the names: the listed properties may go.
    void KeepNameCopies()
    {
        if (m_vNameCopies.size() == m_vNames.size())
            return;
        m_vNameCopies.assign(m_vNames.begin(), m_vNames.end());
        for (size_t i = 0; i < m_vNames.size(); ++i)
            m_vNames[i] = m_vNameCopies[i];
    }

  private:
    static constexpr size_t c_nNone = static_cast<size_t>(-1);

    // The position in the object's list of a property named strName (any of them), or c_nNone.
    size_t IndexOf(std::string_view svName) const
    {
        constexpr size_t c_nLookAhead = 4;
        for (size_t i = m_nNext; i < m_vNames.size() && i < m_nNext + c_nLookAhead; ++i)
        {
            if (m_vNames[i] == svName)
                return i;
        }
        const auto it =
            std::lower_bound(m_vOrder.begin(), m_vOrder.end(), svName,
                             [this](uint32_t a, std::string_view b) { return m_vNames[a] < b; });
        if (it == m_vOrder.end() || m_vNames[*it] != svName)
            return c_nNone;
        return *it;
    }

    std::vector<EyeProperty*> m_vProperties;
    std::vector<std::string_view> m_vNames;
    std::vector<std::string> m_vNameCopies;
    // Positions in the list sorted by name, and for each position in the list the run of its name in
    // the sorted order.
    std::vector<uint32_t> m_vOrder;
    std::vector<uint32_t> m_vRunStart;
    std::vector<uint32_t> m_vRunEnd;
    // Records of each name so far, kept at the start of the name's run.
    std::vector<int> m_vSeen;
    std::unordered_map<std::string, int> m_mapOtherSeen;
    size_t m_nNext = 0;
};
} // namespace

EyePropertyContainer* CTreeDocument::ReadObjects(EyeMasterXMLInterface& xml, bool bFindExisting,
                                                 bool bKeepGuids, CGenerator* pTargetGenerator,
                                                 STreeImportContext* pImport)
{
    CTreeModel& rModel = m_cTreeModel;
    CSingleThreadScope cThreads;
    const std::string strElement = xml.GetName();
    EyePropertyContainer* pObject = nullptr;
    bool bCreated = false;
    CNode* pNode = nullptr;
    CForceObject* pForce = nullptr;

    if (strElement == "Node")
    {
        EyeDisplayObject* pParent = nullptr;
        EyeGuid guidParent;
        if (DecodeRecordGuid(xml.ReadString("ParentGUID", g_strUnknownGuid), "ParentGUID", guidParent))
            pParent = FindNodeByGuid(guidParent);
        const std::string strGenerator = xml.ReadString("GeneratorGUID", g_strUnknownGuid);
        CGenerator* pGenerator = nullptr;
        const auto itGenerator = m_mapGuidToObject.find(strGenerator);
        if (itGenerator != m_mapGuidToObject.end())
            pGenerator = dynamic_cast<CGenerator*>(itGenerator->second);
        if (pGenerator == nullptr)
            pGenerator = ReadGeneratorRef(strGenerator);
        const std::string strType = xml.ReadStringAttribute("Type", g_strUnknownGuid);

        if (pImport != nullptr && strType == "Tree")
        {
            // The imported file's root node is the document's own.
            EyeGuid guid;
            if (g_pNodeGuidCache != nullptr && rModel.m_pRootNode != nullptr &&
                DecodeRecordGuid(xml.ReadString("GUID", g_strUnknownGuid), "GUID", guid))
                (*g_pNodeGuidCache)[guid] = rModel.m_pRootNode;
            return rModel.m_pRootNode;
        }
        if (pParent == nullptr && strType != "Tree")
            return nullptr;
        if (pGenerator == nullptr)
            return nullptr;
        CNode* pPrototype = rModel.FindNodeTemplateByClassName(strType);
        if (pPrototype == nullptr)
            return nullptr;
        // A node is read by its generator's kind (its values are that kind's records): a record of
        // another kind would be read as the wrong kind and is left out.
        const CNode* pGeneratorKind = pGenerator->GetTemplateNode();
        if (pGeneratorKind == nullptr || pGeneratorKind->GetClassName() != pPrototype->GetClassName())
        {
            NoteLeftOutRecord("Node Type = \"" + strType + "\" on a generator of kind \"" +
                              (pGeneratorKind != nullptr ? pGeneratorKind->GetClassName() : std::string()) +
                              "\"");
            return nullptr;
        }

        EyeGuid guid;
        const bool bHasGuid = DecodeRecordGuid(xml.ReadString("GUID", g_strUnknownGuid), "GUID", guid);
        if (bFindExisting && bHasGuid)
            pNode = dynamic_cast<CNode*>(FindNodeByGuid(guid));
        if (pNode == nullptr)
        {
            pNode = pPrototype->CreateInstance(0, pGenerator);
            if (pNode == nullptr)
                return nullptr;
            bCreated = true;
            if (g_pNodeGuidCache != nullptr && bHasGuid)
                (*g_pNodeGuidCache)[guid] = pNode;
            // A record without a readable GUID keeps the new node's own.
            if (pImport != nullptr && g_pSysApp != nullptr)
                pNode->m_guid = g_pSysApp->CreateGuid();
            else if (bHasGuid)
                pNode->m_guid = guid;
        }
        if (pParent != nullptr)
        {
            if (pNode->GetParent() != pParent)
                pParent->AddChild(pNode, true);
        }
        else if (pNode != rModel.m_pRootNode)
        {
            rModel.m_pRootNode = pNode;
            rModel.AddChild(pNode, true);
            // The root node's parent is the model object of the file: the model takes over its identity.
            EyeGuid guidModel;
            if (pImport == nullptr &&
                DecodeRecordGuid(xml.ReadString("ParentGUID", g_strUnknownGuid), "ParentGUID", guidModel))
                rModel.m_guid = guidModel;
        }
        if (pNode->GetGenerator() == nullptr)
        {
            pNode->SetGenerator(pGenerator);
            pGenerator->AddNode(pNode);
        }
        pObject = pNode;
    }
    else if (strElement == "Generator")
    {
        const std::string strType = xml.ReadStringAttribute("Type", g_strUnknownGuid);
        CNode* pPrototype = rModel.FindNodeTemplateByClassName(strType);
        if (pTargetGenerator != nullptr)
        {
            CNode* pTargetTemplate = pTargetGenerator->GetTemplateNode();
            if (pTargetTemplate == nullptr || pTargetTemplate->GetClassName() != strType)
                return nullptr;
        }
        if (pPrototype == nullptr)
            return nullptr;
        const std::string strGuid = xml.ReadString("GUID", g_strUnknownGuid);
        EyeGuid guid;
        const bool bHasGuid = DecodeRecordGuid(strGuid, "GUID", guid);

        if (pImport != nullptr && strType == "Tree")
        {
            // The imported file's Tree generator is the document's own.
            CGenerator* pTreeGenerator = rModel.FindTreeGenerator();
            if (pTreeGenerator != nullptr)
                m_mapGuidToObject[strGuid] = pTreeGenerator;
            return pTreeGenerator;
        }

        CGenerator* pGenerator = pTargetGenerator;
        if (pGenerator == nullptr && bFindExisting && bHasGuid)
            pGenerator = FindGenerator(guid);
        if (pGenerator == nullptr)
        {
            // Every read ends in FinishModelRead, which refreshes the choice lists of all generators once.
            pGenerator = rModel.CreateGenerator(pPrototype, false);
            if (pGenerator == nullptr)
                return nullptr;
            m_bAssetChoicesStale = true;
            bCreated = true;
            if (bKeepGuids && bHasGuid)
                pGenerator->m_guid = guid;
        }
        if (pTargetGenerator == nullptr)
        {
            if (strGuid != g_strUnknownGuid)
                m_mapGuidToObject[strGuid] = pGenerator;
            pGenerator->SetLevel(ReadCheckedInt(xml, "Level", 1));
        }
        pObject = pGenerator;
    }
    else if (strElement == "Link")
    {
        CLink* pLink = nullptr;
        if (bFindExisting)
            pLink = ReadLinkRef(xml.ReadString("GUID", g_strUnknownGuid));
        if (pLink == nullptr)
        {
            pLink = rModel.CreateLink(nullptr, nullptr);
            if (pLink == nullptr)
                return nullptr;
            // A created link keeps its new GUID; an undo gives a re-created one its former identity.
            bCreated = true;
        }
        auto FindEnd = [&](const char* szKey)
        {
            const std::string strGuid = xml.ReadString(szKey, g_strUnknownGuid);
            EyeGuid guid;
            DecodeRecordGuid(strGuid, szKey, guid);
            const auto it = m_mapGuidToObject.find(strGuid);
            CGenerator* pEnd =
                it != m_mapGuidToObject.end() ? dynamic_cast<CGenerator*>(it->second) : nullptr;
            if (pEnd == nullptr && bFindExisting)
                pEnd = ReadGeneratorRef(strGuid);
            return pEnd;
        };
        CGenerator* pSource = FindEnd("SourceGUID");
        CGenerator* pTarget = FindEnd("TargetGUID");
        if (pSource == nullptr || pTarget == nullptr)
        {
            // A link needs both ends: it goes again at once.
            DeleteModelObjects({pLink});
            return nullptr;
        }
        if (rModel.LinkWouldCloseCycle(pSource, pTarget))
        {
            // A cycle of links would never finish computing: the link is left out, the rest is kept.
            if (!m_bCheckOnly)
                EyePrintf(g_pSysApp, "%s", CTreeModel::FormatLinkCycleError(pSource, pTarget).c_str());
            DeleteModelObjects({pLink});
            return nullptr;
        }
        pLink->SetParent(pSource);
        pLink->SetChild(pTarget);
        pSource->InvalidatePlacement();
        pObject = pLink;
    }
    else if (strElement == "Force")
    {
        if (bFindExisting)
            pForce = ReadForceRef(xml.ReadString("GUID", g_strUnknownGuid));
        if (pForce == nullptr)
        {
            pForce = rModel.CreateForce(0);
            if (pForce == nullptr)
                return nullptr;
            rModel.m_bRefreshForceBindings = true;
            // As links: a created force keeps its new GUID (generators name forces, not their GUIDs).
            bCreated = true;
        }
        pObject = pForce;
    }
    else if (strElement == "Window")
    {
        // The document takes over the identity its file gives it.
        pObject = this;
        KeepRecordGuid(xml, bKeepGuids, this);
    }
    else if (strElement == "Light")
    {
        // The model's own light takes the record (and, as the document does, its identity); a model
        // without one passes it over.
        pObject = rModel.GetLightObject();
        if (pObject == nullptr)
            return nullptr;
        KeepRecordGuid(xml, bKeepGuids, pObject);
    }
    else if (strElement == "RuleScript")
    {
        // The model's rule script: its script in Extra, its rule parameters in Properties. Its record
        // is read before the parameters' values, which the script's declaration makes first.
        pObject = rModel.m_pRuleScript;
        if (pObject == nullptr)
            return nullptr;
        KeepRecordGuid(xml, bKeepGuids, pObject);
    }
    else if (strElement == "Fan")
    {
        // The model's own wind object: its settings are read by name into it.
        EyeDisplayObject* pFan = GetFanObject(rModel.m_pFan);
        if (pFan == nullptr)
            return nullptr;
        pObject = pFan;
        // Like the document, it takes over the identity its file gives it.
        KeepRecordGuid(xml, bKeepGuids, pFan);
    }
    else if (strElement == "Assets")
    {
        // The asset library reads its whole own record; an import reads it before every object, with
        // the import's choices (ReadImportBody).
        if (pImport == nullptr)
            ReadModelAssets(rModel, *this, xml, nullptr, nullptr);
        EyePropertyContainer* pAssets = GetAssetsObject(rModel);
        if (pAssets != nullptr && pImport == nullptr)
            KeepRecordGuid(xml, bKeepGuids, pAssets);
        return nullptr;
    }
    else if (strElement == "CollisionObject" || strElement == "SceneCamera")
    {
        // The scene's kinds: without a registered class the record is passed over.
        const bool bCollision = strElement == "CollisionObject";
        const std::string strGuid = xml.ReadString("GUID", g_strUnknownGuid);
        EyeDisplayObject* pFramework = nullptr;
        if (bFindExisting)
            pFramework = bCollision ? GetCollisionObjectObject(ReadCollisionObjectRef(strGuid))
                                    : GetSceneCameraObject(ReadSceneCameraRef(strGuid));
        if (pFramework == nullptr)
        {
            // Without a registered class the model's creation reports it and makes nothing.
            pFramework = bCollision ? GetCollisionObjectObject(rModel.CreateCollisionObject())
                                    : GetSceneCameraObject(rModel.CreateSceneCamera(false));
            if (pFramework == nullptr)
                return nullptr;
            // As links and forces: a created object keeps its new GUID; an undo gives a re-created
            // one its former identity.
            bCreated = true;
        }
        pObject = pFramework;
    }
    else
    {
        if (!m_bCheckOnly)
            EyePrintf(g_pSysApp, "<error>Unknown object [%s] found in XML file.\n", strElement.c_str());
        return nullptr;
    }

    // The common part.
    if (pTargetGenerator == nullptr)
    {
        const std::string strName = xml.ReadString("Name", g_strUnknownGuid);
        if (strName != g_strUnknownGuid)
        {
            const std::string strFileName = strName;
            // Forces carry names unique among the model's forces (force lists name them).
            if (pForce != nullptr)
                pObject->SetName(rModel.MakeUniqueObjectName(strName, pForce));
            else
                pObject->SetName(strName);
            if (pImport != nullptr && pForce != nullptr)
            {
                const std::string strNewName = pForce->GetName();
                pImport->m_mapForceNames[strFileName] = strNewName;
                pImport->m_mapForcePropertyNames[std::string(g_strForcesGroup) + strFileName] =
                    g_strForcesGroup + strNewName;
            }
        }
        if (EyeNode* pDisplayObject = dynamic_cast<EyeNode*>(pObject))
        {
            // The setters tell the object's nodes and batches; an unchanged flag has nothing to tell.
            const bool bHidden = xml.ReadBool("Hidden", false);
            if (bHidden != pDisplayObject->IsHidden())
                pDisplayObject->SetHidden(bHidden);
            const bool bIsolateHidden = xml.ReadBool("IsolateHidden", false);
            if (bIsolateHidden != pDisplayObject->IsIsolateHidden())
                pDisplayObject->SetIsolateHidden(bIsolateHidden);
        }
        if (xml.EnterChild("Extra"))
        {
            xml.SetBase();
            pObject->Load(&xml);
            xml.ClearBase();
            xml.Parent();
        }
    }
    if (xml.EnterChild("Properties"))
    {
        ReadPropertyRecords(xml, pObject, pTargetGenerator, pImport);
        xml.Parent();
    }
    if (pNode != nullptr && pNode->GetGenerator() != nullptr)
        pNode->GetGenerator()->AssignNodeSeeds(pNode, false, true);
    if (CGenerator* pGenerator = dynamic_cast<CGenerator*>(pObject))
    {
        // Leaves that face the camera are drawn with the camera-facing orientation.
        CNode* pTemplate = pGenerator->GetTemplateNode();
        if (pTemplate != nullptr && pTemplate->GetTypeName() == "Leaf")
        {
            EyeProperty* pFaceCamera = pGenerator->FindProperty("Meshes:Face camera");
            EyeProperty* pOrientation = pGenerator->FindProperty("Meshes:Orientation");
            if (pFaceCamera != nullptr && pOrientation != nullptr &&
                pFaceCamera->GetType() == EyeProperty::eBoolean && pFaceCamera->GetBool())
                pOrientation->SetInt(2);
        }
    }
    pObject->Update();
    return bCreated ? pObject : nullptr;
}

void CTreeDocument::ReadPropertyRecords(EyeMasterXMLInterface& xml, EyePropertyContainer* pObject,
                                        CGenerator* pTargetGenerator, STreeImportContext* pImport)
{
    // The records are noted as the first pass comes to them: one walk over the block, in document
    // order, instead of a walk of its own to list them first.
    if (!xml.FirstChild())
        return;
    xml.Parent();
    std::vector<SPropertyRecordState> vRecords;
    vRecords.reserve(128);
    // The block's number of records, counted only for a table that asks for more rows than the
    // records seen so far (0 until counted).
    size_t nRecordCount = 0;

    static const char* const c_aszNameKey[] = {"Name"};
    std::vector<std::pair<EyeProperty*, uint32_t>> vComposite;
    for (int nPass = 0; nPass < 2; ++nPass)
    {
        // The second pass is for records whose property the first pass made (a table row, say); when
        // every record found its property there is nothing left for it.
        if (nPass == 1 && std::all_of(vRecords.begin(), vRecords.end(),
                                      [](const SPropertyRecordState& rRecord) { return rRecord.m_bApplied; }))
            break;
        // Lookup by name for this pass (the object's list changes between passes).
        CPropertyNameIndex cIndex(pObject);
        auto Find = [&](std::string_view svName, SPropertyRecordState& rRecord) -> EyeProperty*
        { return cIndex.Find(pObject, svName, rRecord.m_nOccurrence); };

        bool bAnyApplied = false;
        size_t nIndex = 0;
        // The first pass goes on to the last child; the second ends with the records the first noted.
        const size_t nLimit = nPass == 0 ? std::numeric_limits<size_t>::max() : vRecords.size();
        xml.FirstChild();
        do
        {
            if (nPass == 0)
            {
                SPropertyRecordState sRecord;
                if (xml.IsNamed("Property"))
                    sRecord.m_eKind = EPropertyRecord::ePlain;
                else if (xml.IsNamed("SplineProperty"))
                    sRecord.m_eKind = EPropertyRecord::eCurve;
                else if (xml.IsNamed("UvPatchProperty"))
                    sRecord.m_eKind = EPropertyRecord::eUvPatch;
                // Other elements are no property records: nothing to apply.
                sRecord.m_bApplied = sRecord.m_eKind == EPropertyRecord::eOther;
                vRecords.push_back(sRecord);
            }
            SPropertyRecordState& rRecord = vRecords[nIndex];
            if (rRecord.m_bApplied)
                continue;
            const bool bCurveRecord = rRecord.m_eKind == EPropertyRecord::eCurve;
            const bool bPatchRecord = rRecord.m_eKind == EPropertyRecord::eUvPatch;
            // The name as the file's own text (no copy for each of a model's many records).
            const char* szName = nullptr;
            xml.FindChildTexts(c_aszNameKey, &szName, 1);
            if (szName == nullptr || std::strcmp(szName, g_strUnknownGuid) == 0)
                continue;
            std::string_view strName(szName);
            if (bCurveRecord && pImport != nullptr)
            {
                const auto it = pImport->m_mapForcePropertyNames.find(std::string(strName));
                if (it != pImport->m_mapForcePropertyNames.end())
                    strName = it->second;
            }
            EyeProperty* pProperty = Find(strName, rRecord);
            if (bCurveRecord && pProperty != nullptr && pProperty->IsSplineProperty())
            {
                // A scratch document only checks the file: its curves are never used. A read that
                // collects damage checks each number as it reads it; without a collector (a read after
                // its file passed the check) there is nobody to tell.
                CSplineProperty* pCurve = static_cast<CSplineProperty*>(pProperty);
                if (m_bCheckOnly)
                {
                    if (IsCollectingReadDamage())
                        CheckCurveRecord(xml);
                }
                else if (IsCollectingReadDamage())
                    pCurve->LoadAndCheck(&xml);
                else
                    pCurve->Load(&xml);
                rRecord.m_bApplied = bAnyApplied = true;
                continue;
            }
            if (bPatchRecord && pProperty != nullptr && pProperty->GetType() == EyeProperty::eUvPatch)
            {
                pProperty->LoadValue(&xml);
                rRecord.m_bApplied = bAnyApplied = true;
                continue;
            }
            // Pasting into a generator keeps its generation settings and seeds.
            if (pTargetGenerator != nullptr &&
                (Contains(strName, "Random Seeds:") || Contains(strName, "Generation:")))
            {
                rRecord.m_bApplied = true;
                continue;
            }
            if (pProperty == nullptr || pObject->IsDrivingProperty(pProperty))
                continue;
            if (pProperty->IsMultiProperty())
            {
                EyeMultiProperty* pTable = static_cast<EyeMultiProperty*>(pProperty);
                const int32_t nRows = ReadCheckedInt(xml, "MultiPropertyChildren", 0);
                // A table has at most as many rows as the block has records.
                const size_t nSeen = nIndex + 1;
                if (nRows >= 0 && static_cast<size_t>(nRows) > nSeen && nRecordCount == 0)
                    nRecordCount = nSeen + xml.CountNextSiblings();
                if (nRows < 0 || (static_cast<size_t>(nRows) > nSeen && static_cast<size_t>(nRows) > nRecordCount))
                    ReportReadDamage("MultiPropertyChildren", std::to_string(nRows));
                else
                {
                    if (pTable->GetRowCount() > static_cast<size_t>(nRows))
                    {
                        cIndex.KeepNameCopies();
                        // The cells of the rows removed below may be shown in the property bar.
                        if (g_sNodeServices.m_pfnReleaseShownProperties != nullptr)
                            g_sNodeServices.m_pfnReleaseShownProperties(pObject, false);
                    }
                    while (pTable->GetRowCount() > static_cast<size_t>(nRows))
                        pTable->RemoveRow(-1);
                    while (pTable->GetRowCount() < static_cast<size_t>(nRows))
                    {
                        if (pTable->AddRow() == nullptr)
                            break;
                    }
                }
            }
            switch (pProperty->GetType())
            {
            case EyeProperty::eBoolean:
                pProperty->SetBool(xml.ReadBool("Value", false));
                break;
            case EyeProperty::eInteger:
            {
                const int32_t nValue = ReadCheckedInt(xml, "Value", 0);
                if (pImport != nullptr)
                    ResolveAssetReferences(*pProperty, static_cast<uint32_t>(nValue), *pImport);
                else
                    pProperty->SetInt(nValue);
                break;
            }
            case EyeProperty::eReal:
            case EyeProperty::eCurve:
            {
                // Real values are kept as floats: a number beyond the float range is damage.
                const double dValue = ReadCheckedFloat(xml, "Value", 0.0f);
                if (pProperty->IsSplineProperty())
                {
                    // A curve parameter stored as a plain number (older files): that value, no variance,
                    // a flat parent curve.
                    CSplineProperty* pCurve = static_cast<CSplineProperty*>(pProperty);
                    pCurve->SetValue(static_cast<float>(dValue));
                    pCurve->SetVariance(0.0f);
                    pCurve->EnsureParentCurve();
                    pCurve->m_vParentCurves.front().SetPreset(1);
                }
                else
                    pProperty->SetReal(dValue);
                break;
            }
            case EyeProperty::eString:
            {
                const std::string strValue = xml.ReadString("Value", std::string());
                if (pImport != nullptr && !strValue.empty() && Contains(strName, "forces"))
                    pImport->m_vForceListValues.emplace_back(pProperty, strValue);
                else
                    pProperty->SetString(strValue);
                break;
            }
            case EyeProperty::eFilename:
            case EyeProperty::eFolder:
            {
                const std::string strValue = xml.ReadString("Value", g_strUnknownGuid);
                pProperty->SetString(strValue == g_strUnknownGuid ? std::string()
                                                                  : MakeAbsolutePath(strValue));
                break;
            }
            case EyeProperty::eColor:
            {
                const std::string strValue = xml.ReadString("Value", std::string());
                uint32_t uColor = 0;
                if (!ParseColorText(strValue, uColor))
                {
                    ReportReadDamage("Color " + std::string(strName), strValue);
                    break;
                }
                if (pProperty->m_bComposite)
                    vComposite.emplace_back(pProperty, uColor);
                else
                    pProperty->SetColor(uColor);
                break;
            }
            default:
                break;
            }
            rRecord.m_bApplied = bAnyApplied = true;
        } while (++nIndex < nLimit && xml.NextSibling());
        xml.Parent();
        if (bAnyApplied)
            pObject->Update();
    }
    if (!vComposite.empty())
    {
        std::vector<EyeProperty*> vProperties;
        pObject->GetProperties(vProperties, false);
        for (const auto& [pProperty, uColor] : vComposite)
        {
            if (std::find(vProperties.begin(), vProperties.end(), pProperty) != vProperties.end())
                pProperty->SetColor(uColor);
        }
        pObject->Update();
    }
}

void CTreeDocument::ResolveAssetReferences(EyeProperty& rProperty, uint32_t uValue,
                                           const STreeImportContext& sContext)
{
    struct SRule
    {
        const char* m_szFirst;
        const char* m_szSecond;
        const std::map<uint32_t, uint32_t> STreeImportContext::*m_pMap;
    };
    static const SRule c_asRules[] = {
        {"Materials:Branch:", ":Material", &STreeImportContext::m_mapMaterialIds},
        {"Materials:Extension:", ":Material", &STreeImportContext::m_mapMaterialIds},
        {"Materials:Cap:", ":Material", &STreeImportContext::m_mapMaterialIds},
        {"Materials:Frond:", ":Material", &STreeImportContext::m_mapMaterialIds},
        {"Material:Frond:", ":Material", &STreeImportContext::m_mapMaterialIds},
        {"Material:Inner:", ":Material", &STreeImportContext::m_mapMaterialIds},
        {"Material:Core:", ":Material", &STreeImportContext::m_mapMaterialIds},
        {"Leaves:Type:", ":Material", &STreeImportContext::m_mapMaterialIds},
        {"Fins:Type:", ":Material", &STreeImportContext::m_mapMaterialIds},
        {"Cap:Material:", ":Material", &STreeImportContext::m_mapMaterialIds},
        {"Geometry:Mesh:", ":Material", &STreeImportContext::m_mapMaterialIds},
        {"Leaves:Type:", ":Geometry", &STreeImportContext::m_mapMeshIds},
        {"Leaves:Type:", ":Mesh", &STreeImportContext::m_mapMeshIds},
        {"Materials:Frond:", ":Geometry", &STreeImportContext::m_mapMeshIds},
        {"Geometry:Mesh:", ":Geometry", &STreeImportContext::m_mapMeshIds},
        {"Masks:", ":Mask", &STreeImportContext::m_mapMaskIds},
        {"Displacement:", ":Source", &STreeImportContext::m_mapDisplacementIds},
        {"Mesh:Material:", ":Material", &STreeImportContext::m_mapMaterialIds},
        {"Mesh:", ":Mesh", &STreeImportContext::m_mapMeshIds},
        {"Meshes:Meshes:", ":Material", &STreeImportContext::m_mapMaterialIds},
        {"Meshes:Meshes:", ":Geometry", &STreeImportContext::m_mapMeshIds},
    };
    const std::string strName = rProperty.GetName();
    for (const SRule& sRule : c_asRules)
    {
        const size_t nFirst = strName.find(sRule.m_szFirst);
        if (nFirst == std::string::npos)
            continue;
        // The colon ending the first text may also begin the second.
        const size_t nFrom = nFirst + std::char_traits<char>::length(sRule.m_szFirst) - 1;
        if (strName.find(sRule.m_szSecond, nFrom) == std::string::npos)
            continue;
        const std::map<uint32_t, uint32_t>& rMap = sContext.*sRule.m_pMap;
        const auto it = rMap.find(uValue);
        // An asset that was not imported leaves the value the new object was made with.
        if (it != rMap.end())
            rProperty.SetInt(static_cast<int32_t>(it->second));
        return;
    }
    rProperty.SetInt(static_cast<int32_t>(uValue));
}
