// Writing the model-file layout: the root element, the header blocks and the object records with their
// property values. Model files, templates, undo snapshots and the clipboard all use it.

#include "model/file/TreeDocument.h"

#include "eye/EyeMath.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "model/file/ModelFileValues.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/ModelServices.h"
#include "model/tree/SceneObjectFactory.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <deque>

namespace
{
// The kinds of object records.
enum class ERecordKind
{
    // WriteObject starts from this kind. An object that matches no test keeps it, and nothing is
    // written for that object.
    eNone,
    eWindow,
    eLight,
    eFan,
    eRuleScript,
    eAssets,
    eForce,
    eGenerator,
    eLink,
    eNode,
    eCollisionObject,
    eSceneCamera,
};

// A serializer guard held for the duration of one object write.
class CGuard
{
  public:
    // The flag is set without looking at its former value, so a caller must have found it false
    // before constructing the guard.
    explicit CGuard(bool& rbFlag) : m_rbFlag(rbFlag) { m_rbFlag = true; }
    // Resets to false rather than to an earlier state. A guard nested over the same flag would
    // therefore release the outer one as soon as it ended.
    ~CGuard() { m_rbFlag = false; }
    CGuard(const CGuard&) = delete;
    CGuard& operator=(const CGuard&) = delete;

  private:
    bool& m_rbFlag;
};

// Moves the cursor (at the root) into the section, appending the section when the root has none.
bool EnterSection(EyeMasterXMLInterface& xml, const char* szSection)
{
    // The append runs only when no such child is found. The first node thus creates "Nodes" and
    // later nodes join the same element. In either case the cursor ends inside the section, ready
    // for the record to be appended.
    return xml.EnterChild(szSection) || xml.AppendChild(szSection);
}

std::string FileNameOf(const std::string& strPath)
{
    // Both separators count, whatever the platform, because a stored path may come from another
    // system: "maps\bark/oak.png" gives "oak.png". A path that ends in a separator gives an empty
    // name.
    const size_t nSeparator = strPath.find_last_of("/\\");
    return nSeparator == std::string::npos ? strPath : strPath.substr(nSeparator + 1);
}

// The text without trailing blanks, tabs, carriage returns and line feeds.
std::string WithoutTrailingBlanks(std::string strText)
{
    while (!strText.empty() &&
           (strText.back() == ' ' || strText.back() == '\t' || strText.back() == '\r' || strText.back() == '\n'))
        strText.pop_back();
    return strText;
}

// Whether two files hold the same bytes.
bool SameFileContent(const QString& strFirst, const QString& strSecond)
{
    QFile cFirst(strFirst);
    QFile cSecond(strSecond);
    // The size comparison comes first because it settles most differing pairs without reading
    // them. A file that cannot be opened counts as different, so the caller never takes an
    // unreadable file for a copy.
    if (cFirst.size() != cSecond.size() || !cFirst.open(QIODevice::ReadOnly) || !cSecond.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash cHashFirst(QCryptographicHash::Sha256);
    QCryptographicHash cHashSecond(QCryptographicHash::Sha256);
    // addData streams from the open file, so large textures are not loaded whole. A read that
    // stops before the end also makes the answer false.
    return cHashFirst.addData(&cFirst) && cHashSecond.addData(&cSecond) && cHashFirst.result() == cHashSecond.result();
}

// A node whose whole subtree a recompute reproduces: the smart-save form stores it without its
// children. Every node of the subtree is free of edits, deletion and hand-drawn data, and none belongs
// to the Tree generator.
bool MarkRegenerableNodes(CNode* pNode, std::set<CNode*>& setRegenerable)
{
    bool bAllChildren = true;
    for (EyeDisplayObject* pChild : pNode->GetChildren())
    {
        // Children that are not nodes neither block the mark nor get one themselves.
        CNode* pChildNode = pChild->IsNode() ? static_cast<CNode*>(pChild) : nullptr;
        // The recursion must run for all child nodes, even after one has failed, because it also
        // fills the set for their subtrees. With an edited child A and an unedited child B, the
        // parent is not marked but B still is, and B's children can be left out.
        if (pChildNode != nullptr && !MarkRegenerableNodes(pChildNode, setRegenerable))
            bAllChildren = false;
    }
    CGenerator* pGenerator = pNode->GetGenerator();
    // A node without a generator has nothing to recompute it from, so it is never marked. Since
    // one unmarked child node unmarks its parent, an edit deep in the tree keeps the whole chain
    // up to the root written in full.
    const bool bRegenerable = bAllChildren && !pNode->HasNodeEdits() && !pNode->m_bDeleted && !pNode->IsHandDrawn() &&
                              pGenerator != nullptr && pGenerator->GetLevel() != 0;
    if (bRegenerable)
        setRegenerable.insert(pNode);
    return bRegenerable;
}

// The triangles of the model's statistics: branches (two kinds), sub-d branches, caps, sub-d caps, fronds
// and fins, leaf cards (two kinds), leaf meshes (two kinds), zones, proxies and geometry forces, less the
// leaf faces collision removed.
int64_t CountTotalTriangles(const CTreeModel& rModel)
{
    const SModelStatistics& sStatistics = rModel.m_sModelStatistics;
    // Indices into m_anPrimitives, so that array needs at least 19 entries. Kinds not listed, such
    // as 2 or 11, do not enter the total; a new kind of geometry must be added here to be counted.
    static const int c_anKinds[] = {0, 1, 3, 4, 5, 6, 7, 9, 8, 10, 15, 18};
    // The sum is kept in 64 bits, so that adding up twelve counts cannot overflow on the way. The
    // callers narrow the result to int when they write it.
    int64_t nTotal = static_cast<int64_t>(sStatistics.m_nGeometryForcePrimitives);
    nTotal -= rModel.GetCollisionCulledLeafFaces();
    for (int nKind : c_anKinds)
        nTotal += sStatistics.m_anPrimitives[nKind];
    return nTotal;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Root and header blocks

void CTreeDocument::WriteHeader(EyeMasterXMLInterface& xml)
{
    // Starts the document and its root element. The attributes below belong to that root, so this
    // has to come before all other writing.
    xml.NewDocument("Grovix", std::string());
    xml.WriteFloatAttribute("Version", m_cTreeModel.m_fFormatVersion);
    xml.WriteStringAttribute("VersionString", GetProgramVersionString());
    xml.WriteStringAttribute("Title", GetProgramTitle());
    xml.WriteStringAttribute("BuildInfo", c_szBuildLabel);
    xml.WriteStringAttribute("OS", c_szOperatingSystem);
}

void CTreeDocument::WriteThumbnail(EyeMasterXMLInterface& xml)
{
    std::vector<unsigned char> vJpeg;
    // Without a rendered image neither element is written, so a size never appears without its
    // data.
    if (!RenderModelThumbnail(this, vJpeg))
        return;
    xml.GoToBase();
    // The byte count of the JPEG data, not its width or height.
    xml.WriteInt("ThumbnailSize", static_cast<int>(vJpeg.size()));
    xml.WriteBinary("Thumbnail", vJpeg.data(), static_cast<int>(vJpeg.size()));
}

void CTreeDocument::WriteStatistics(EyeMasterXMLInterface& xml)
{
    // Has to come first: the triangle total and the bounds below are read from the statistics this
    // call updates. WriteTreeInfo uses the same figures without updating them, so it relies on
    // this method having run before it.
    m_cTreeModel.UpdateStatisticsForSave();
    xml.GoToBase();
    xml.AppendChild("Statistics");
    xml.WriteInt("TotalTriangles", static_cast<int>(CountTotalTriangles(m_cTreeModel)));
    // The cursor is still in Statistics, so Bounds becomes its child and carries the six limits as
    // attributes.
    xml.AppendChild("Bounds");
    const EyeBounds& cBounds = m_cTreeModel.m_sModelStatistics.m_cBounds;
    xml.WriteFloatAttribute("MinX", cBounds.vMin.x);
    xml.WriteFloatAttribute("MinY", cBounds.vMin.y);
    xml.WriteFloatAttribute("MinZ", cBounds.vMin.z);
    xml.WriteFloatAttribute("MaxX", cBounds.vMax.x);
    xml.WriteFloatAttribute("MaxY", cBounds.vMax.y);
    xml.WriteFloatAttribute("MaxZ", cBounds.vMax.z);
    xml.GoToBase();
}

void CTreeDocument::WriteTreeInfo(EyeMasterXMLInterface& xml)
{
    // The copy of the tree-information record that other readers of the file see. The root node keeps
    // the record in its own record ("TreeInfo" with "Item" children); this document adds the figures of
    // the save.
    std::map<std::string, std::string> mapInfo;
    if (CNode* pRoot = m_cTreeModel.m_pRootNode)
    {
        // The root node writes into a scratch document, from which the items are picked. Its Save
        // is called directly and not through WriteObject, so the serializer flag is not involved
        // and no object record results.
        EyeMasterXMLInterface xmlRoot;
        xmlRoot.NewDocument("Node", std::string());
        pRoot->Save(&xmlRoot);
        xmlRoot.GoToBase();
        if (xmlRoot.EnterChild("TreeInfo") && xmlRoot.FirstChild())
        {
            do
            {
                // Children with other names are passed over. If a key occurs twice, the later item
                // wins, as the map holds one value per key.
                if (xmlRoot.GetName() == "Item")
                    mapInfo[xmlRoot.ReadStringAttribute("Key", std::string())] =
                        xmlRoot.ReadStringAttribute("Value", std::string());
            } while (xmlRoot.NextSibling());
        }
    }
    // The figures of this save are entered after the root's items, so they replace stored values
    // under the same keys. Without a root node the record consists of these figures alone.
    const int nTotal = static_cast<int>(CountTotalTriangles(m_cTreeModel));
    char szNumber[32];
    // 32 characters are ample: a 32-bit number takes at most 11 with its sign, plus the
    // terminator.
    std::snprintf(szNumber, sizeof(szNumber), "%d", nTotal);
    mapInfo["PolygonsAccurate"] = szNumber;
    // The same count as PolygonsAccurate, but in the text form FormatFileSize makes of it, while
    // the other stays a plain decimal number.
    mapInfo["Polygons"] = FormatFileSize(nTotal);
    mapInfo["Vurudiz"] = WithoutTrailingBlanks(GetProgramTitle());
    mapInfo["Date"] = QDateTime::currentDateTime().date().toString(Qt::TextDate).toUtf8().toStdString();

    xml.GoToBase();
    xml.AppendChild("TreeInfo");
    // The map iterates in key order, so the items come out sorted and not in the order the root
    // node wrote them.
    for (const auto& [strKey, strValue] : mapInfo)
    {
        xml.AppendChild("Item");
        xml.WriteStringAttribute("Key", strKey);
        xml.WriteStringAttribute("Value", strValue);
        xml.Parent();
    }
    xml.GoToBase();
}

void CTreeDocument::WriteCoreCollisionObjects(EyeMasterXMLInterface& xml)
{
    // One element per collision object of the model, its core shape for engine-side readers.
    xml.GoToBase();
    if (!xml.AppendChild("CoreCollisionObjects"))
        return;
    // An object for which GetCollisionCoreData answers false gets no element here, so the number
    // of shapes can be smaller than the number of collision objects. Its full record is written
    // separately by WriteObject.
    for (CCollisionObject* pObject : m_cTreeModel.m_vCollisionObjects)
    {
        EyeVec3 vCentre;
        EyeVec3 vCentre2;
        float fRadius = 0.0f;
        bool bCapsule = false;
        std::string strUserData;
        if (!GetCollisionCoreData(pObject, vCentre, fRadius, bCapsule, vCentre2, strUserData))
            continue;
        xml.AppendChild(bCapsule ? "Capsule" : "Sphere");
        // Appends a point as a child of the current shape and steps back up, so that the next call
        // and the radius land in the shape and not inside the point.
        const auto WritePoint = [&xml](const char* szName, const EyeVec3& v)
        {
            xml.AppendChild(szName);
            xml.WriteFloatAttribute("X", v.x);
            xml.WriteFloatAttribute("Y", v.y);
            xml.WriteFloatAttribute("Z", v.z);
            xml.Parent();
        };
        WritePoint("Position", vCentre);
        // The second centre has a meaning for capsules alone; a sphere is described by Position
        // and Radius.
        if (bCapsule)
            WritePoint("Position2", vCentre2);
        xml.WriteFloat("Radius", fRadius);
        if (!strUserData.empty())
            xml.WriteString("UserData", strUserData);
        xml.Parent();
    }
    xml.GoToBase();
}

// Handles both directions, so that element names stay paired in one place; a new setting must be
// added to both halves. It works from the cursor as it stands, without going to the base, and
// leaves the cursor where it was.
void CTreeDocument::SerializeCollisionDialogSettings(EyeMasterXMLInterface& xml, bool bSave)
{
    SCollisionGenerationSettings& s = m_cTreeModel.m_sCollisionGenerationSettings;
    if (bSave)
    {
        if (!xml.AppendChild("GenerateCollisionDialog8"))
            return;
        // The field is compared with 1 rather than used as a flag: a value other than 1 is stored
        // as false and comes back as 0.
        xml.WriteBool("ClearExisting", s.m_bClearExisting == 1);
        xml.WriteBool("Capsules", s.m_bCapsules);
        xml.WriteInt("BranchCapsules", s.m_nBranchCapsules);
        xml.WriteFloat("EncompassPercentage", s.m_fEncompassPercentage);
        xml.WriteBool("Spheres", s.m_bSpheres);
        xml.WriteInt("LeafSpheres", s.m_nLeafSpheres);
        xml.WriteFloat("LeafEncompassPercentage", s.m_fLeafEncompassPercentage);
        xml.WriteBool("SphereLeaves", s.m_bSphereLeaves);
        xml.WriteBool("SphereForces", s.m_bSphereForces);
        xml.WriteBool("SphereZones", s.m_bSphereZones);
        xml.Parent();
        return;
    }
    // A file without this block leaves the settings as they are.
    if (!xml.EnterChild("GenerateCollisionDialog8"))
        return;
    // The current value serves as the default for each setting, so an element missing from the
    // block leaves that setting unchanged.
    s.m_bClearExisting = xml.ReadBool("ClearExisting", s.m_bClearExisting == 1) ? 1 : 0;
    s.m_bCapsules = xml.ReadBool("Capsules", s.m_bCapsules);
    // Numbers go through the checked readers, so text that is no valid number keeps the current
    // value and is reported to the damage record in progress.
    s.m_nBranchCapsules = ReadCheckedInt(xml, "BranchCapsules", s.m_nBranchCapsules);
    s.m_fEncompassPercentage = ReadCheckedFloat(xml, "EncompassPercentage", s.m_fEncompassPercentage);
    s.m_bSpheres = xml.ReadBool("Spheres", s.m_bSpheres);
    s.m_nLeafSpheres = ReadCheckedInt(xml, "LeafSpheres", s.m_nLeafSpheres);
    s.m_fLeafEncompassPercentage = ReadCheckedFloat(xml, "LeafEncompassPercentage", s.m_fLeafEncompassPercentage);
    s.m_bSphereLeaves = xml.ReadBool("SphereLeaves", s.m_bSphereLeaves);
    s.m_bSphereForces = xml.ReadBool("SphereForces", s.m_bSphereForces);
    s.m_bSphereZones = xml.ReadBool("SphereZones", s.m_bSphereZones);
    xml.Parent();
}

void CTreeDocument::SerializeDrawFlags(EyeMasterXMLInterface& xml, bool bSave)
{
    if (bSave)
    {
        if (!xml.AppendChild("DrawFlags8"))
            return;
        // The flags are stored as a signed number with the same bits. With the top bit set,
        // 0x80000001 is written as -2147483647, and the cast on reading turns it back into
        // 0x80000001.
        xml.WriteInt("DrawFlags", static_cast<int>(m_cTreeModel.m_uiDrawFlags));
        xml.Parent();
        return;
    }
    if (!xml.EnterChild("DrawFlags8"))
        return;
    // The default applies when the block exists but its number is missing or damaged. Without the
    // block the method has already returned and the present flags stay.
    const int32_t nFlags = ReadCheckedInt(xml, "DrawFlags", 6687);
    xml.Parent();
    ApplyDrawFlags(static_cast<uint32_t>(nFlags));
}

void CTreeDocument::SerializeQuickSaveSettings(EyeMasterXMLInterface& xml, bool bSave)
{
    if (bSave)
    {
        if (!xml.AppendChild("QuickSaveSettings2"))
            return;
        for (const auto& [strType, strOptions] : m_mapQuickSaveSettings)
        {
            xml.AppendChild("QuickSave");
            xml.WriteStringAttribute("Type", strType);
            xml.WriteStringAttribute("Options", strOptions);
            xml.Parent();
        }
        xml.Parent();
        return;
    }
    if (!xml.EnterChild("QuickSaveSettings2"))
        return;
    // The stored list replaces the present one instead of merging with it: a block without entries
    // empties the map, while a file without the block leaves it alone.
    m_mapQuickSaveSettings.clear();
    if (xml.FirstChild())
    {
        do
        {
            // In a do-while loop, continue goes to the condition, so NextSibling still advances
            // and a foreign element cannot stall the loop.
            if (xml.GetName() != "QuickSave")
                continue;
            // The marker text stands for a missing attribute, which keeps it apart from one that
            // is present but empty. An entry with empty options is therefore kept, while one
            // lacking either attribute is dropped.
            const std::string strType = xml.ReadStringAttribute("Type", "@@@");
            const std::string strOptions = xml.ReadStringAttribute("Options", "@@@");
            if (strType != "@@@" && strOptions != "@@@")
                m_mapQuickSaveSettings[strType] = strOptions;
        } while (xml.NextSibling());
        // Leaves the entry level. This is needed only if FirstChild moved the cursor down; the
        // Parent after it leaves the block itself in both cases.
        xml.Parent();
    }
    xml.Parent();
}

// ---------------------------------------------------------------------------------------------
// Object records

void CTreeDocument::WriteObject(EyePropertyContainer* pObject, EyeMasterXMLInterface& xml, int nLevelOffset,
                                bool bGeneratorsOnly)
{
    // This test must stand before the guard is made: a guard in a refused inner call would clear
    // the flag of the outer write when it ended.
    if (m_bSerializerBusy)
    {
        EyePrintf(g_pSysApp, "<error>Serializer should not be used during another serialization.\n");
        return;
    }
    // BuildModelDocument passes several objects without testing them first; a null one simply gets
    // no record.
    if (pObject == nullptr)
        return;
    CGuard cGuard(m_bSerializerBusy);
    CSingleThreadScope cThreads;
    xml.GoToBase();

    // The kind is settled before anything is appended. Generators and links are recognised in both
    // modes; with bGeneratorsOnly set, all other objects stay eNone and are left out.
    ERecordKind eKind = ERecordKind::eNone;
    CGenerator* pGenerator = dynamic_cast<CGenerator*>(pObject);
    CLink* pLink = pGenerator == nullptr ? dynamic_cast<CLink*>(pObject) : nullptr;
    CNode* pNode = nullptr;
    if (pGenerator != nullptr)
        eKind = ERecordKind::eGenerator;
    else if (pLink != nullptr)
        eKind = ERecordKind::eLink;
    else if (!bGeneratorsOnly)
    {
        // The model's single objects are recognised by identity, and these tests precede the class
        // tests for forces and nodes. pNode is set in the last test alone, so the eNode case may
        // rely on it being non-null.
        if (pObject == this)
            eKind = ERecordKind::eWindow;
        else if (pObject == m_cTreeModel.GetLightObject())
            eKind = ERecordKind::eLight;
        else if (pObject == GetAssetsObject(m_cTreeModel))
            eKind = ERecordKind::eAssets;
        else if (pObject == GetFanObject(m_cTreeModel.m_pFan))
            eKind = ERecordKind::eFan;
        else if (pObject == m_cTreeModel.m_pRuleScript)
            eKind = ERecordKind::eRuleScript;
        else if (FindCollisionObjectFor(m_cTreeModel.m_vCollisionObjects, pObject) != nullptr)
            eKind = ERecordKind::eCollisionObject;
        else if (FindSceneCameraFor(m_cTreeModel.m_vSceneCameras, pObject) != nullptr)
            eKind = ERecordKind::eSceneCamera;
        else if (dynamic_cast<CForceObject*>(pObject) != nullptr)
            eKind = ERecordKind::eForce;
        else if ((pNode = dynamic_cast<CNode*>(pObject)) != nullptr)
            eKind = ERecordKind::eNode;
    }

    switch (eKind)
    {
    case ERecordKind::eWindow:
        xml.AppendChild("Window");
        break;
    case ERecordKind::eLight:
        xml.AppendChild("Light");
        break;
    case ERecordKind::eFan:
        xml.AppendChild("Fan");
        break;
    case ERecordKind::eRuleScript:
        xml.AppendChild("RuleScript");
        break;
    case ERecordKind::eAssets:
        // The library writes its whole own record into the element, in place of an Extra element.
        xml.AppendChild("Assets");
        // Makes the Assets element the base while the library writes, so that a GoToBase inside
        // its writer does not lead to the document root. ClearBase must follow before the common
        // part of the record.
        xml.SetBase();
        WriteModelAssets(m_cTreeModel, *this, xml, m_bCopyAssets, m_bWriteEngineBlock);
        xml.ClearBase();
        break;
    case ERecordKind::eForce:
        EnterSection(xml, "Forces");
        xml.AppendChild("Force");
        break;
    case ERecordKind::eNode:
    {
        EnterSection(xml, "Nodes");
        xml.AppendChild("Node");
        xml.WriteStringAttribute("Type", pNode->GetClassName());
        // The tree is stored flat: a node names its generator and parent by GUID instead of being
        // nested in them. An absent one leaves its attribute out.
        if (CGenerator* pOwner = pNode->GetGenerator())
            EyeWriteGuid(&xml, "GeneratorGUID", pOwner->m_guid);
        if (EyeDisplayObject* pParent = pNode->GetParent())
            EyeWriteGuid(&xml, "ParentGUID", pParent->m_guid);
        break;
    }
    case ERecordKind::eGenerator:
    {
        EnterSection(xml, "Generators");
        xml.AppendChild("Generator");
        CNode* pTemplate = pGenerator->GetTemplateNode();
        xml.WriteStringAttribute("Type", pTemplate != nullptr ? pTemplate->GetClassName() : std::string());
        // The offset shifts the stored level without touching the generator: level 2 with an
        // offset of 1 is written as 3. BuildModelDocument passes 0.
        xml.WriteInt("Level", pGenerator->GetLevel() + nLevelOffset);
        break;
    }
    case ERecordKind::eLink:
        EnterSection(xml, "Links");
        xml.AppendChild("Link");
        // An end that is not connected leaves its attribute out, so a reader must expect links
        // with one GUID or none.
        if (pLink->GetParent() != nullptr)
            EyeWriteGuid(&xml, "SourceGUID", pLink->GetParent()->m_guid);
        if (pLink->GetChild() != nullptr)
            EyeWriteGuid(&xml, "TargetGUID", pLink->GetChild()->m_guid);
        break;
    case ERecordKind::eCollisionObject:
        EnterSection(xml, "CollisionObjects");
        xml.AppendChild("CollisionObject");
        break;
    case ERecordKind::eSceneCamera:
        EnterSection(xml, "SceneCameras");
        xml.AppendChild("SceneCamera");
        break;
    case ERecordKind::eNone:
        xml.GoToBase();
        return;
    }

    // Nodes of a smart-save file carry no name: it derives from their GUID.
    if (eKind != ERecordKind::eNode || !m_bSmartSave)
        xml.WriteString("Name", pObject->GetName());
    EyeWriteGuid(&xml, "GUID", pObject->m_guid);
    // The visibility flags are written just for objects that are display objects; others have no
    // such elements in their record.
    if (EyeNode* pDisplayObject = dynamic_cast<EyeNode*>(pObject))
    {
        xml.WriteBool("Hidden", pDisplayObject->IsHidden());
        xml.WriteBool("IsolateHidden", pDisplayObject->IsIsolateHidden());
    }
    if (eKind != ERecordKind::eAssets && xml.AppendChild("Extra"))
    {
        // The kind's own writer sees Extra as its root.
        // Collision objects and cameras keep everything in their properties: their Extra stays empty.
        xml.SetBase();
        if (eKind != ERecordKind::eCollisionObject && eKind != ERecordKind::eSceneCamera)
            pObject->Save(&xml);
        // Undoes SetBase, after which Parent steps from Extra back to the record, so that
        // Properties becomes its sibling and not its child.
        xml.ClearBase();
        xml.Parent();
    }
    WritePropertyRecords(pObject, xml, bGeneratorsOnly);
    xml.GoToBase();
}

void CTreeDocument::WritePropertyRecords(EyePropertyContainer* pObject, EyeMasterXMLInterface& xml,
                                         bool bGeneratorsOnly)
{
    if (!xml.AppendChild("Properties"))
        return;
    CGenerator* pGenerator = dynamic_cast<CGenerator*>(pObject);
    // In this mode a generator without a template gets an empty Properties element and an error
    // message. In a full save the same generator still has its properties written.
    if (bGeneratorsOnly && pGenerator != nullptr && pGenerator->GetTemplateNode() == nullptr)
    {
        // Without a template nothing of the generator's own properties can be told apart.
        EyePrintf(g_pSysApp, "<error>[INTERNAL ERROR - '%s']No template node, computing for this generator disabled.\n",
                  pGenerator->GetName().c_str());
        xml.Parent();
        return;
    }
    std::vector<EyeProperty*> vProperties;
    pObject->GetProperties(vProperties, false);
    for (EyeProperty* pProperty : vProperties)
    {
        // Properties that are not persistent, and those the object reports as driving ones, get no
        // record.
        if (!pProperty->m_bPersistent || pObject->IsDrivingProperty(pProperty))
            continue;
        const int32_t eType = pProperty->GetType();
        const bool bCurve = pProperty->IsSplineProperty();
        // A curve takes precedence over the type number. The element name tells a reader which
        // layout follows.
        const char* szElement = bCurve ? "SplineProperty" : (eType == EyeProperty::eUvPatch ? "UvPatchProperty" : "Property");
        xml.AppendChild(szElement);
        xml.WriteString("Name", pProperty->GetName());
        if (pProperty->IsMultiProperty())
            xml.WriteInt("MultiPropertyChildren", static_cast<int>(static_cast<EyeMultiProperty*>(pProperty)->GetRowCount()));
        if (bCurve || eType == EyeProperty::eUvPatch)
        {
            // The curve (or patch) writes its own elements.
            pProperty->SaveValue(&xml);
            xml.Parent();
            continue;
        }
        switch (eType)
        {
        case EyeProperty::eBoolean:
            // The stored value is read directly here, so it is brought up to date first.
            pProperty->Refresh();
            xml.WriteBool("Value", pProperty->GetValue().GetBool());
            break;
        case EyeProperty::eInteger:
        {
            int32_t nValue = pProperty->GetInt();
            // A template does not carry the model's displacement assets.
            if (bGeneratorsOnly && nValue > 0 && pProperty->GetName().find("Displacement") != std::string::npos &&
                pProperty->GetName().find("Source") != std::string::npos)
                nValue = -2;
            // For a template, a property named "DisplacementSource" with value 3 is written as -2,
            // while 0 and negative values pass unchanged. The property itself keeps its 3.
            xml.WriteInt("Value", nValue);
            break;
        }
        case EyeProperty::eReal:
            xml.WriteDouble("Value", pProperty->GetReal());
            break;
        case EyeProperty::eString:
            xml.WriteString("Value", pProperty->GetString());
            break;
        case EyeProperty::eFilename:
        {
            const std::string strPath = pProperty->GetString();
            // An empty path leaves a record with a name and no Value element, which differs from a
            // string property, whose empty text is written.
            if (strPath.empty())
                break;
            // With asset copying on, writing this value also copies the file, so saving touches
            // the disk while the document is still being built.
            xml.WriteString("Value", m_bCopyAssets ? CopyAssetForSave(strPath) : MakeRelativePath(strPath));
            break;
        }
        case EyeProperty::eFolder:
        {
            // Folders are stored as relative paths even when assets are copied; their contents are
            // not brought along.
            const std::string strPath = pProperty->GetString();
            if (!strPath.empty())
                xml.WriteString("Value", MakeRelativePath(strPath));
            break;
        }
        case EyeProperty::eColor:
        {
            char szText[16];
            // Written without "#" or leading zeros: 0x00FF8040 becomes "ff8040" and 0 becomes "0".
            // At most eight digits result, which is what ParseColorText accepts.
            std::snprintf(szText, sizeof(szText), "%x", pProperty->GetColor());
            xml.WriteString("Value", szText);
            break;
        }
        default:
            break;
        }
        xml.Parent();
    }
    xml.Parent();
}

// Returns the text to store for the asset: the bare file name when the file lies beside the model
// afterwards, otherwise what StoredPathOfUncopiedAsset gives for the path.
std::string CTreeDocument::CopyAssetForSave(const std::string& strPath)
{
    const std::string strName = FileNameOf(strPath);
    const QString strSource = QString::fromStdString(strPath);
    // The parts are joined as they are, so the base folder must end in a separator: "/models/oak/"
    // and "bark.png" give "/models/oak/bark.png".
    const QString strTarget = QString::fromStdString(m_strBaseFolder + strName);
    const QFileInfo cSource(strSource);
    const QFileInfo cTarget(strTarget);
    // Canonical paths resolve links and "..", so a file already beside the model is recognised
    // however its path is spelled. Both existence tests are needed, since Qt gives an empty
    // canonical path for a missing file and two empty ones would compare equal.
    if (cSource.exists() && cTarget.exists() && cSource.canonicalFilePath() == cTarget.canonicalFilePath())
        return strName;
    if (cTarget.exists())
    {
        // A file of that name beside the model is kept unless it is the same file's copy: the model then
        // keeps its path to the original instead of pointing at an unrelated file.
        if (cSource.exists() && SameFileContent(strSource, strTarget))
            return strName;
        EyePrintf(g_pSysApp,
                  "<warning>The file [%s] was not copied: a different file [%s] exists beside the model. The model "
                  "keeps its path to the original.\n",
                  strPath.c_str(), strTarget.toStdString().c_str());
        return StoredPathOfUncopiedAsset(strPath);
    }
    // The target is known not to exist here, which QFile::copy requires, as it does not overwrite.
    // A missing source or a failed copy gives a warning and the save goes on.
    if (!cSource.exists() || !QFile::copy(strSource, strTarget))
    {
        EyePrintf(g_pSysApp, "<warning>The file [%s] could not be copied beside the model; the model keeps its path.\n",
                  strPath.c_str());
        return StoredPathOfUncopiedAsset(strPath);
    }
    return strName;
}

// ---------------------------------------------------------------------------------------------
// The whole model document

void CTreeDocument::BuildModelDocument(EyeMasterXMLInterface& xml, bool bAutosave)
{
    WriteHeader(xml);
    // A flag still set at this point would make WriteObject refuse all the records below.
    m_bSerializerBusy = false;
    // Autosaves skip the rendering of the image and carry no thumbnail elements.
    if (!bAutosave)
        WriteThumbnail(xml);

    // Decided before the first object is written, because WriteObject consults it for node names
    // and the XML writer is told to skip generated data.
    m_bSmartSave = UsesSmartSave();
    xml.SetSkipsGeneratedData(m_bSmartSave);
    std::set<CNode*> setRegenerable;
    if (m_bSmartSave)
    {
        xml.WriteBool("SmartSave", true);
        // Leaf collision depends on every node: the tree is then written whole.
        if (m_cTreeModel.m_pRootNode != nullptr && !m_cTreeModel.m_bLeafCollisionEnabled)
            MarkRegenerableNodes(m_cTreeModel.m_pRootNode, setRegenerable);
    }
    xml.WriteBool("RecoverWindFromV8", false);
    xml.WriteFloat("SceneUnitScale", g_pSysApp != nullptr ? g_pSysApp->GetSizeIndicator() : 6.0f);
    // This order matters: WriteStatistics refreshes the figures that WriteTreeInfo then counts.
    // The blocks up to WriteCoreCollisionObjects return the cursor to the root, where the three
    // Serialize calls expect it.
    WriteStatistics(xml);
    WriteTreeInfo(xml);
    WriteCoreCollisionObjects(xml);
    SerializeCollisionDialogSettings(xml, true);
    SerializeDrawFlags(xml, true);
    SerializeQuickSaveSettings(xml, true);

    CTreeModel& rModel = m_cTreeModel;
    WriteObject(this, xml, 0, false);
    if (EyeDisplayObject* pLight = rModel.GetLightObject())
        WriteObject(pLight, xml, 0, false);
    WriteObject(GetFanObject(rModel.m_pFan), xml, 0, false);
    WriteObject(GetAssetsObject(rModel), xml, 0, false);
    WriteObject(rModel.m_pRuleScript, xml, 0, false);
    for (CForceObject* pForce : rModel.m_vForces)
        WriteObject(pForce, xml, 0, false);
    // Generators come before the links that refer to objects by GUID, and nodes follow at the end,
    // after the generators they name.
    for (CGenerator* pGenerator : rModel.m_vGenerators)
        WriteObject(pGenerator, xml, 0, false);
    for (CLink* pLink : rModel.m_vLinks)
        WriteObject(pLink, xml, 0, false);
    for (CCollisionObject* pObject : rModel.m_vCollisionObjects)
        WriteObject(GetCollisionObjectObject(pObject), xml, 0, false);
    for (CSceneCamera* pCamera : rModel.m_vSceneCameras)
        WriteObject(GetSceneCameraObject(pCamera), xml, 0, false);
    if (m_bWriteEngineBlock)
    {
        xml.GoToBase();
        xml.AppendChild("GXE");
        xml.WriteString("TextureSaveFormat", m_strTextureSaveFormat);
        xml.GoToBase();
    }

    // Nodes breadth first from the root; the children of a node a recompute reproduces stay out.
    std::deque<CNode*> qNodes;
    if (rModel.m_pRootNode != nullptr)
        qNodes.push_back(rModel.m_pRootNode);
    while (!qNodes.empty())
    {
        CNode* pNode = qNodes.front();
        qNodes.pop_front();
        WriteObject(pNode, xml, 0, false);
        // The marked node itself is written; just its children are dropped. Marked nodes further
        // down are then never reached, so the topmost marked node of a branch decides where the
        // output ends.
        if (setRegenerable.count(pNode) != 0)
            continue;
        for (EyeDisplayObject* pChild : pNode->GetChildren())
        {
            if (pChild->IsNode())
                qNodes.push_back(static_cast<CNode*>(pChild));
        }
    }
    // Switched off again so that later writing through the same XML object keeps generated data.
    xml.SetSkipsGeneratedData(false);
}
