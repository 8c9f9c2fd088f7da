// The undo buffer of a tree document: recording objects before they change, closing a step, and
// restoring a step while building its opposite for the other stack.

#include "model/file/UndoBuffer.h"

#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "eye/ProgramConstants.h"
#include "model/file/ModelFile.h"
#include "model/file/ModelFileRecords.h"
#include "model/file/ModelFileValues.h"
#include "model/file/TreeDocument.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/tree/ModelServices.h"
#include "model/tree/SceneObjectFactory.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace
{
// The GUIDs of a list's objects in list order.
template <typename TObject> std::vector<EyeGuid> ListOrder(const std::vector<TObject*>& vObjects)
{
    std::vector<EyeGuid> vOrder;
    vOrder.reserve(vObjects.size());
    for (const TObject* pObject : vObjects)
        vOrder.push_back(pObject->m_guid);
    return vOrder;
}

// Puts a list's objects in the recorded order; objects the record does not know keep their order after
// the known ones.
template <typename TObject>
void RestoreListOrder(std::vector<TObject*>& vObjects, const std::vector<EyeGuid>& vOrder)
{
    if (vOrder.empty())
        return;
    std::map<EyeGuid, size_t> mapRank;
    for (size_t i = 0; i < vOrder.size(); ++i)
        mapRank.emplace(vOrder[i], i);
    const auto Rank = [&](const TObject* pObject)
    {
        const auto it = mapRank.find(pObject->m_guid);
        return it != mapRank.end() ? it->second : vOrder.size();
    };
    std::stable_sort(vObjects.begin(), vObjects.end(),
                     [&](const TObject* a, const TObject* b) { return Rank(a) < Rank(b); });
}

// The list orders of the model a record keeps.
void RecordListOrders(const CTreeModel& rModel, SUndoRecord& rRecord)
{
    rRecord.m_vGeneratorOrder = ListOrder(rModel.m_vGenerators);
    rRecord.m_vLinkOrder = ListOrder(rModel.m_vLinks);
}

// The sections of a snapshot in reading order, with their record names and the kind of their objects.
struct SSnapshotSection
{
    const char* m_szSection;
    const char* m_szRecord;
    EUndoObjectKind m_eKind;
};
const SSnapshotSection c_asSnapshotSections[] = {
    {"Forces", "Force", eUndoForce},
    {"Generators", "Generator", eUndoGenerator},
    {"Links", "Link", eUndoLink},
    {"Nodes", "Node", eUndoNode},
    {"CollisionObjects", "CollisionObject", eUndoCollisionObject},
    {"SceneCameras", "SceneCamera", eUndoSceneCamera}};

// The records under a snapshot's root that stand for the document's single objects, in the order a
// restore reads them back: the document itself, the asset library, the light, the wind object and
// the rule script (read back so that an undo keeps a rule-script change). Objects a model lacks are null.
struct SSnapshotSingleton
{
    const char* m_szElement;
    EyePropertyContainer* m_pObject;
};
std::array<SSnapshotSingleton, 5> SnapshotSingletons(CTreeDocument& rDocument)
{
    CTreeModel& rModel = rDocument.m_cTreeModel;
    return {{{"Window", &rDocument},
             {"Assets", GetAssetsObject(rModel)},
             {"Light", rModel.GetLightObject()},
             {"Fan", GetFanObject(rModel.m_pFan)},
             {"RuleScript", rModel.m_pRuleScript}}};
}

// The document's live object of that kind and GUID; null when there is none.
EyePropertyContainer* FindUndoObject(const CTreeDocument& rDocument, int32_t eKind, const EyeGuid& guid)
{
    switch (eKind)
    {
    case eUndoGenerator:
        return rDocument.FindGenerator(guid);
    case eUndoLink:
        return rDocument.FindLink(guid);
    case eUndoForce:
        return rDocument.FindForce(guid);
    case eUndoNode:
        return rDocument.FindNodeByGuid(guid);
    case eUndoCollisionObject:
        return GetCollisionObjectObject(rDocument.FindCollisionObject(guid));
    case eUndoSceneCamera:
        return GetSceneCameraObject(rDocument.FindSceneCamera(guid));
    default:
        return nullptr;
    }
}

// Compresses an open record's snapshot and frees the document. A snapshot that cannot be compressed
// stays in the record, uncompressed, and a restore reads it instead: deleting it would leave a step
// that restores nothing.
void CloseRecord(SUndoRecord& rRecord, TUndoCompressor pfnCompress)
{
    if (rRecord.m_pSnapshot == nullptr)
        return;
    int nSize = 0;
    unsigned char* pCompressed = pfnCompress(*rRecord.m_pSnapshot, nSize);
    if (pCompressed == nullptr)
    {
        EyePrintf(g_pSysApp, "<error>The undo step [%s] could not be compressed; it is kept uncompressed.\n",
                  rRecord.m_strName.c_str());
        return;
    }
    delete rRecord.m_pSnapshot;
    rRecord.m_pSnapshot = nullptr;
    rRecord.m_pCompressed = pCompressed;
    rRecord.m_nCompressedSize = nSize;
}
} // namespace

unsigned char* CompressUndoSnapshot(const EyeMasterXMLInterface& xmlSnapshot, int& nSize)
{
    return xmlSnapshot.SaveToCompressedBuffer(nSize, 1);
}

int32_t GetUndoObjectKind(EyePropertyContainer* pObject, const CTreeModel* pModel)
{
    if (dynamic_cast<CGenerator*>(pObject) != nullptr)
        return eUndoGenerator;
    if (dynamic_cast<CLink*>(pObject) != nullptr)
        return eUndoLink;
    if (dynamic_cast<CForceObject*>(pObject) != nullptr)
        return eUndoForce;
    if (dynamic_cast<CNode*>(pObject) != nullptr)
        return eUndoNode;
    if (pModel != nullptr && FindCollisionObjectFor(pModel->m_vCollisionObjects, pObject) != nullptr)
        return eUndoCollisionObject;
    if (pModel != nullptr && FindSceneCameraFor(pModel->m_vSceneCameras, pObject) != nullptr)
        return eUndoSceneCamera;
    return eUndoOther;
}

void FreeUndoRecord(SUndoRecord& rRecord)
{
    delete rRecord.m_pSnapshot;
    rRecord.m_pSnapshot = nullptr;
    delete[] rRecord.m_pCompressed;
    rRecord.m_pCompressed = nullptr;
    rRecord.m_nCompressedSize = 0;
}

void CTreeDocument::AddUndo(EyePropertyContainer* pObject, const std::string& strName, bool bCreated)
{
    if (m_bSerializerBusy)
    {
        if (pObject != nullptr)
            EyePrintf(g_pSysApp,
                      "<error> Object [%s] tried to be added to the undo buffer during a save or load.\n",
                      pObject->GetName().c_str());
        else
            EyePrintf(g_pSysApp,
                      "<error> Null object tried to be added to the undo buffer during a save or load.\n");
        return;
    }
    if (pObject == nullptr)
        return;

    if (m_mapPendingUndo.empty() || m_vUndo.empty())
    {
        SUndoRecord sRecord;
        sRecord.m_pSnapshot = new EyeMasterXMLInterface;
        WriteHeader(*sRecord.m_pSnapshot);
        sRecord.m_strName = strName;
        sRecord.m_nState = m_nNextUndoState++;
        RecordListOrders(m_cTreeModel, sRecord);
        m_vUndo.push_back(sRecord);
        while (m_vUndo.size() > c_nMaxUndoSteps)
        {
            FreeUndoRecord(m_vUndo.front());
            m_vUndo.erase(m_vUndo.begin());
        }
        ClearUndoStacks(false, true);
    }
    SUndoRecord& rRecord = m_vUndo.back();

    if (!bCreated && m_mapPendingUndo.find(pObject) == m_mapPendingUndo.end())
    {
        if (BeginSerialization() && rRecord.m_pSnapshot != nullptr)
            WriteObject(pObject, *rRecord.m_pSnapshot, 0, false);
        m_strBaseFolder.clear();
        m_mapPendingUndo[pObject] = false;
    }
    if (rRecord.m_strName != strName)
        rRecord.m_strName = "multiple actions";
    if (bCreated)
    {
        SUndoObjectRef sRef;
        sRef.m_eKind = GetUndoObjectKind(pObject, &m_cTreeModel);
        sRef.m_aGuid = pObject->m_guid;
        rRecord.m_vCreated.push_back(sRef);
        m_mapPendingUndo.emplace(pObject, true);
    }
}

void CTreeDocument::FlushPendingUndo()
{
    if (!m_mapPendingUndo.empty() && !m_vUndo.empty())
    {
        CloseRecord(m_vUndo.back(), m_pfnCompressUndo);
        m_bModified = true;
    }
    m_mapPendingUndo.clear();
}

void CTreeDocument::ClearUndoStacks(bool bUndo, bool bRedo)
{
    if (bUndo)
    {
        for (SUndoRecord& rRecord : m_vUndo)
            FreeUndoRecord(rRecord);
        m_vUndo.clear();
        // No step can stay open without its record.
        m_mapPendingUndo.clear();
    }
    if (bRedo)
    {
        for (SUndoRecord& rRecord : m_vRedo)
            FreeUndoRecord(rRecord);
        m_vRedo.clear();
    }
}

void CTreeDocument::CopyObjectStates(EyeMasterXMLInterface& xmlSnapshot, EyeMasterXMLInterface& xmlOut)
{
    for (const SSnapshotSingleton& sSingleton : SnapshotSingletons(*this))
    {
        xmlSnapshot.GoToBase();
        if (xmlSnapshot.EnterChild(sSingleton.m_szElement))
            WriteObject(sSingleton.m_pObject, xmlOut, 0, false);
    }
    xmlSnapshot.GoToBase();
    for (const SSnapshotSection& sSection : c_asSnapshotSections)
    {
        // A generator written with pending edits computes first; the whole-model invalidation that
        // asks for is made once, after the last of them.
        std::optional<CDeferredFullRecomputeScope> cDeferred;
        if (sSection.m_eKind == eUndoGenerator)
            cDeferred.emplace(&m_cTreeModel);
        ForEachRecord(xmlSnapshot, sSection.m_szSection, sSection.m_szRecord,
                      [&]()
                      {
                          EyeGuid guid;
                          if (!ParseGuidText(xmlSnapshot.ReadString("GUID", g_strUnknownGuid), guid.Bytes()))
                              return;
                          if (EyePropertyContainer* pObject = FindUndoObject(*this, sSection.m_eKind, guid))
                              WriteObject(pObject, xmlOut, 0, false);
                      });
    }
}

void CTreeDocument::WriteSingletonRecords(EyeMasterXMLInterface& xml)
{
    WriteHeader(xml);
    for (const SSnapshotSingleton& sSingleton : SnapshotSingletons(*this))
        WriteObject(sSingleton.m_pObject, xml, 0, false);
}

void CTreeDocument::ReadSingletonRecords(EyeMasterXMLInterface& xml)
{
    for (const SSnapshotSingleton& sSingleton : SnapshotSingletons(*this))
    {
        xml.GoToBase();
        if (xml.EnterChild(sSingleton.m_szElement))
            ReadObjects(xml, true, true, nullptr, nullptr);
    }
    xml.GoToBase();
}

void CTreeDocument::RestoreUndoSnapshot(std::vector<SUndoRecord>& vFrom, std::vector<SUndoRecord>* pTo)
{
    // A step still being recorded is closed first, so that it is restored like every other step.
    FlushPendingUndo();
    const size_t nGenerators = m_cTreeModel.m_vGenerators.size();

    if (!vFrom.empty())
    {
        // A restore reads back many nodes, most of them not in the tree: its lookups take an index.
        const CNodeGuidCacheScope cNodeIndex(&m_cTreeModel);
        SUndoRecord sTaken = vFrom.back();
        vFrom.pop_back();
        CNumericLocaleScope cLocale;
        EyeMasterXMLInterface xmlSnapshot;
        // A step whose snapshot could not be compressed kept the snapshot itself.
        if (sTaken.m_pCompressed != nullptr)
            xmlSnapshot.LoadFromCompressedBuffer(sTaken.m_pCompressed, sTaken.m_nCompressedSize);
        else if (sTaken.m_pSnapshot != nullptr)
            xmlSnapshot.LoadFromString(sTaken.m_pSnapshot->SaveToString());
        FreeUndoRecord(sTaken);

        SUndoRecord sOpposite;
        // Nodes that go while the step is restored are written into the opposite step, each once and
        // parents first.
        std::set<EyeDisplayObject*> setNodesWritten;
        const auto WriteNodes = [&](const std::vector<EyeDisplayObject*>& vNodes)
        {
            for (EyeDisplayObject* pNode : vNodes)
                if (setNodesWritten.insert(pNode).second)
                    WriteObject(pNode, *sOpposite.m_pSnapshot, 0, false);
        };
        if (pTo != nullptr)
        {
            sOpposite.m_pSnapshot = new EyeMasterXMLInterface;
            WriteHeader(*sOpposite.m_pSnapshot);
            sOpposite.m_strName = sTaken.m_strName;
            sOpposite.m_nState = sTaken.m_nState;
            RecordListOrders(m_cTreeModel, sOpposite);
            m_bRestoringUndo = true;
            m_strRestoringUndoName = sTaken.m_strName;
            m_bSerializing = true;
            BeginSerialization();
            if (xmlSnapshot.IsValid())
                CopyObjectStates(xmlSnapshot, *sOpposite.m_pSnapshot);
            // Objects the step created are written into the opposite step and go, and with a created
            // generator or link the nodes the generator (the link's child) grew: the opposite step
            // gives them back with their identities, so that the steps after it find the nodes they
            // edited.
            std::vector<EyeBase*> vCreated;
            std::set<CGenerator*> setGrowing;
            for (const SUndoObjectRef& sRef : sTaken.m_vCreated)
            {
                EyePropertyContainer* pObject = FindUndoObject(*this, sRef.m_eKind, sRef.m_aGuid);
                if (pObject == nullptr ||
                    std::find(vCreated.begin(), vCreated.end(), pObject) != vCreated.end())
                    continue;
                WriteObject(pObject, *sOpposite.m_pSnapshot, 0, false);
                vCreated.push_back(pObject);
                if (sRef.m_eKind == eUndoNode)
                    setNodesWritten.insert(dynamic_cast<EyeDisplayObject*>(pObject));
                else if (auto* pGenerator = dynamic_cast<CGenerator*>(pObject))
                    setGrowing.insert(pGenerator);
                else if (auto* pLink = dynamic_cast<CLink*>(pObject); pLink != nullptr && pLink->GetChild())
                    setGrowing.insert(pLink->GetChild());
            }
            WriteNodes(m_cTreeModel.NodesOf(setGrowing));
            if (!vCreated.empty())
                DeleteModelObjects(vCreated);
        }
        m_bSerializing = false;
        m_bLoading = true;
        m_mapGuidToObject.clear();
        // File names in snapshots are relative to the application folder.
        BeginSerialization();

        std::vector<SUndoObjectRef> vRecreated;
        // A restored generation seed makes the generator's nodes anew: the nodes of the other seeds go
        // into the opposite step, so that it gives them back with their identities. They are written
        // once the section is read, all at once, so that a child whose record comes first still
        // follows its parent's nodes; they stay until then.
        std::vector<CGenerator*> vNewSeeds;
        if (pTo != nullptr)
            m_cTreeModel.m_fnTakeNodesForNewSeed = [&](CGenerator* pGenerator)
            {
                if (std::find(vNewSeeds.begin(), vNewSeeds.end(), pGenerator) == vNewSeeds.end())
                    vNewSeeds.push_back(pGenerator);
            };
        const auto ReplaceNodesForNewSeeds = [&]()
        {
            if (vNewSeeds.empty())
                return;
            WriteNodes(m_cTreeModel.NodesOf(std::set<CGenerator*>(vNewSeeds.begin(), vNewSeeds.end())));
            for (CGenerator* pGenerator : vNewSeeds)
                pGenerator->DeleteNodesForNewSeed();
            vNewSeeds.clear();
        };
        if (xmlSnapshot.IsValid())
        {
            // The rule script is read back too: a step that recorded it restores its script and rules.
            ReadSingletonRecords(xmlSnapshot);
            for (const SSnapshotSection& sSection : c_asSnapshotSections)
            {
                // As in an open: the generators invalidate the whole model once, after the last of them.
                std::optional<CDeferredFullRecomputeScope> cDeferred;
                if (sSection.m_eKind == eUndoGenerator)
                    cDeferred.emplace(&m_cTreeModel);
                const bool bSection = ForEachRecord(
                    xmlSnapshot, sSection.m_szSection, sSection.m_szRecord,
                    [&]()
                    {
                        EyePropertyContainer* pCreated =
                            ReadObjects(xmlSnapshot, true, true, nullptr, nullptr);
                        if (pCreated == nullptr)
                            return;
                        // A re-created object takes its former identity.
                        EyeGuid guid;
                        if (ParseGuidText(xmlSnapshot.ReadString("GUID", g_strUnknownGuid), guid.Bytes()))
                            pCreated->m_guid = guid;
                        SUndoObjectRef sRef;
                        sRef.m_eKind = GetUndoObjectKind(pCreated, &m_cTreeModel);
                        sRef.m_aGuid = pCreated->m_guid;
                        vRecreated.push_back(sRef);
                    });
                ReplaceNodesForNewSeeds();
                // Generators read afterwards see the restored forces: their binding records find the
                // binding properties they restore.
                if (bSection && sSection.m_eKind == eUndoForce)
                {
                    for (CGenerator* pGenerator : m_cTreeModel.m_vGenerators)
                        pGenerator->SyncForces(m_cTreeModel.m_vForces);
                    m_cTreeModel.m_bRefreshForceBindings = true;
                }
            }
        }
        m_cTreeModel.m_fnTakeNodesForNewSeed = nullptr;
        m_mapGuidToObject.clear();
        ReportLeftOutRecords();

        if (pTo != nullptr)
        {
            sOpposite.m_vCreated = vRecreated;
            CloseRecord(sOpposite, m_pfnCompressUndo);
            pTo->push_back(sOpposite);
        }
        m_bLoading = false;
        m_bRestoringUndo = false;
        m_strRestoringUndoName.clear();
        // The lists take back their order from before the step: re-created generators and links their
        // places, moved generators their places in their rows and between the rows.
        RestoreListOrder(m_cTreeModel.m_vGenerators, sTaken.m_vGeneratorOrder);
        RestoreListOrder(m_cTreeModel.m_vLinks, sTaken.m_vLinkOrder);
    }

    m_strBaseFolder.clear();
    FinishModelRead();
    if (&vFrom == &m_vUndo)
        m_bModified = GetUndoState() != m_nSavedUndoState;
    else
        m_bModified = true;
    if (m_cTreeModel.m_vGenerators.size() != nGenerators && g_pSysApp != nullptr)
        g_pSysApp->LayoutGenerationEditor();
}

void CTreeDocument::RevertToLastUndoState()
{
    FlushPendingUndo();
    m_mapPendingUndo.clear();
    RestoreUndoSnapshot(m_vUndo, nullptr);
    ClearUndoStacks(false, true);
}
