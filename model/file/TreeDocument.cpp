/*
 * Keeps a tree document's selection history, resolves GUIDs to live model objects, and converts
 * file paths between stored and absolute form. The selection is held as a current set between an
 * undo and a redo stack; recording and stepping both change that set, and removed objects are
 * taken out of it and both stacks because the pointers are raw. GUID text is decoded first and
 * then handed to the same finders that take a binary GUID. BeginSerialization sets the base folder
 * that the path members pass to the free functions at the end, so a stored name resolves correctly
 * only against the base it was written with.
 */
#include "model/file/TreeDocument.h"

#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "model/file/ModelFileValues.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/tree/SceneObjectFactory.h"

#include <QDir>
#include <QFileInfo>

namespace
{
// Searches the node and its subtree, depth first in pre-order, children in list order.
EyeDisplayObject* FindInSubtree(EyeDisplayObject* pObject, const EyeGuid& guid)
{
    if (pObject == nullptr)
        return nullptr;
    if (pObject->m_guid == guid)
        return pObject;
    for (EyeDisplayObject* pChild : pObject->GetChildren())
    {
        // The first match ends the whole search, so with duplicate GUIDs the earliest node in
        // pre-order wins. Recursion goes as deep as the tree is nested.
        if (EyeDisplayObject* pFound = FindInSubtree(pChild, guid))
            return pFound;
    }
    return nullptr;
}

// Null list entries are skipped, and the first object in list order wins when a GUID occurs twice.
template <class T> T* FindByGuid(const std::vector<T*>& vObjects, const EyeGuid& guid)
{
    for (T* pObject : vObjects)
    {
        if (pObject != nullptr && pObject->m_guid == guid)
            return pObject;
    }
    return nullptr;
}

// The same for the scene's kinds, whose identity is their framework object's.
template <class T, class F>
T* FindSceneObjectByGuid(const std::vector<T*>& vObjects, const EyeGuid& guid, F fnObject)
{
    for (T* pObject : vObjects)
    {
        const EyeDisplayObject* pFramework = fnObject(pObject);
        if (pFramework != nullptr && pFramework->m_guid == guid)
            return pObject;
    }
    return nullptr;
}

// The parser writes straight into the GUID's own bytes, so the result may be used only when this
// returns true.
bool DecodeGuid(const std::string& strText, EyeGuid& guid)
{
    return ParseGuidText(strText, guid.Bytes());
}

// The object of a list named by a GUID given as base64 text; null for an empty list or text that is no
// GUID.
template <class T, class TFind>
T* FindByGuidText(const std::vector<T*>& vObjects, const std::string& strGuid, TFind fnFind)
{
    EyeGuid guid;
    // The list serves here to deduce the object type and to skip decoding when there is nothing to
    // find; the actual search is left to fnFind.
    if (vObjects.empty() || !DecodeGuid(strGuid, guid))
        return nullptr;
    return fnFind(guid);
}
} // namespace

CTreeDocument::CTreeDocument()
{
    SetName("New Grovix");
}

CTreeDocument::~CTreeDocument()
{
    ClearUndoStacks(true, true);
}

EyeGuid CTreeDocument::GetClassGuid() const
{
    static const unsigned char s_aBytes[16] = {0x3B, 0x71, 0x0C, 0x5A, 0x92, 0xD4, 0x4E, 0x1F,
                                               0x8A, 0x36, 0x57, 0xC1, 0x0E, 0xB9, 0x42, 0x6D};
    return EyeGuid::FromBytes(s_aBytes);
}

std::string CTreeDocument::GetClassName() const
{
    return "TreeDocument";
}

void CTreeDocument::Save(EyeMasterXMLInterface* pXml)
{
    if (pXml == nullptr)
        return;
    // The model is part of the document: its own record travels in the document's record.
    if (pXml->AppendChild("TreeModel"))
    {
        m_cTreeModel.Save(pXml);
        // The cursor steps back only after a child was entered, so the caller finds it where it
        // was in both cases.
        pXml->Parent();
    }
}

void CTreeDocument::Load(EyeMasterXMLInterface* pXml)
{
    if (pXml == nullptr)
        return;
    // A record without this child leaves the model as it is.
    if (pXml->EnterChild("TreeModel"))
    {
        m_cTreeModel.Load(pXml);
        pXml->Parent();
    }
}

void CTreeDocument::DeleteSelectedSceneObjects() {}

bool CTreeDocument::SetRenderingImage(bool)
{
    return false;
}

// ---------------------------------------------------------------------------------------------
// Selection history

void CTreeDocument::UpdateSelectionHistory()
{
    std::vector<EyeDisplayObject*> vSelected;
    CollectSelectedObjects(vSelected);
    // Comparing sets makes the order in which objects were selected irrelevant: A then B equals B
    // then A and records no step.
    std::set<EyeDisplayObject*> setSelected(vSelected.begin(), vSelected.end());
    if (setSelected == m_setSelection)
        return;
    m_vSelectionUndo.push_back(m_setSelection);
    // A new selection starts a new branch, so the steps that had been undone can no longer be
    // redone.
    m_vSelectionRedo.clear();
    m_setSelection.swap(setSelected);
}

void CTreeDocument::UndoSelection()
{
    StepSelectionHistory(m_vSelectionUndo, m_vSelectionRedo);
}

void CTreeDocument::RedoSelection()
{
    StepSelectionHistory(m_vSelectionRedo, m_vSelectionUndo);
}

// One body serves both directions, with the stacks swapped by the caller. With undo holding [{},
// {A}] and {A, B} current, an undo makes {A} current, leaves [{}] for further undos and puts {A,
// B} on the redo stack.
void CTreeDocument::StepSelectionHistory(std::vector<std::set<EyeDisplayObject*>>& vFrom,
                                         std::vector<std::set<EyeDisplayObject*>>& vTo)
{
    if (vFrom.empty())
        return;
    vTo.push_back(m_setSelection);
    // The restored set also becomes the recorded one. An UpdateSelectionHistory that then finds
    // the same selection returns early, which keeps the redo stack intact.
    m_setSelection = vFrom.back();
    vFrom.pop_back();
    // Everything is deselected first, since the loop below only adds: an object selected now but
    // absent from the restored set would otherwise stay selected.
    SetAllModelSelected(false);
    for (EyeDisplayObject* pObject : m_setSelection)
        pObject->SetSelected(true);
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestFullRedraw();
        g_pSysApp->RequestPropertyBarUpdate(true, false);
    }
}

void CTreeDocument::ClearSelectionHistory()
{
    m_setSelection.clear();
    m_vSelectionUndo.clear();
    m_vSelectionRedo.clear();
}

void CTreeDocument::OnObjectRemoved(EyeBase* pObject)
{
    EyeDisplaySystem::OnObjectRemoved(pObject);
    // The sets hold display objects; a removed object that is none cannot be among them.
    EyeDisplayObject* pDisplayObject = dynamic_cast<EyeDisplayObject*>(pObject);
    if (pDisplayObject == nullptr)
        return;
    // StepSelectionHistory calls into the objects of these sets, so a pointer left behind would be
    // used after its object is gone. Sets that become empty keep their place in the stacks.
    m_setSelection.erase(pDisplayObject);
    for (auto* pStack : {&m_vSelectionUndo, &m_vSelectionRedo})
    {
        for (std::set<EyeDisplayObject*>& rSet : *pStack)
            rSet.erase(pDisplayObject);
    }
}

// ---------------------------------------------------------------------------------------------
// Object lookup

CGenerator* CTreeDocument::FindGenerator(const EyeGuid& guid) const
{
    return FindByGuid(m_cTreeModel.m_vGenerators, guid);
}

CLink* CTreeDocument::FindLink(const EyeGuid& guid) const
{
    return FindByGuid(m_cTreeModel.m_vLinks, guid);
}

CForceObject* CTreeDocument::FindForce(const EyeGuid& guid) const
{
    return FindByGuid(m_cTreeModel.m_vForces, guid);
}

CCollisionObject* CTreeDocument::FindCollisionObject(const EyeGuid& guid) const
{
    return FindSceneObjectByGuid(m_cTreeModel.m_vCollisionObjects, guid, GetCollisionObjectObject);
}

CSceneCamera* CTreeDocument::FindSceneCamera(const EyeGuid& guid) const
{
    return FindSceneObjectByGuid(m_cTreeModel.m_vSceneCameras, guid, GetSceneCameraObject);
}

CGenerator* CTreeDocument::ReadGeneratorRef(const std::string& strGuid) const
{
    return FindByGuidText(m_cTreeModel.m_vGenerators, strGuid,
                          [this](const EyeGuid& guid) { return FindGenerator(guid); });
}

CLink* CTreeDocument::ReadLinkRef(const std::string& strGuid) const
{
    return FindByGuidText(m_cTreeModel.m_vLinks, strGuid,
                          [this](const EyeGuid& guid) { return FindLink(guid); });
}

CForceObject* CTreeDocument::ReadForceRef(const std::string& strGuid) const
{
    return FindByGuidText(m_cTreeModel.m_vForces, strGuid,
                          [this](const EyeGuid& guid) { return FindForce(guid); });
}

CCollisionObject* CTreeDocument::ReadCollisionObjectRef(const std::string& strGuid) const
{
    return FindByGuidText(m_cTreeModel.m_vCollisionObjects, strGuid,
                          [this](const EyeGuid& guid) { return FindCollisionObject(guid); });
}

CSceneCamera* CTreeDocument::ReadSceneCameraRef(const std::string& strGuid) const
{
    return FindByGuidText(m_cTreeModel.m_vSceneCameras, strGuid,
                          [this](const EyeGuid& guid) { return FindSceneCamera(guid); });
}

EyeDisplayObject* CTreeDocument::FindNodeByGuid(const EyeGuid& guid) const
{
    if (g_pNodeGuidCache != nullptr)
    {
        const auto it = g_pNodeGuidCache->find(guid);
        // A null entry counts as a miss, the same as no entry.
        if (it != g_pNodeGuidCache->end() && it->second != nullptr)
            return it->second;
        // The index an undo restore keeps holds every node: what it lacks is not in the tree.
        if (g_pNodeGuidCache == m_cTreeModel.m_pNodeGuidIndex)
            return nullptr;
    }
    EyeDisplayObject* pFound = FindInSubtree(m_cTreeModel.m_pRootNode, guid);
    // Hits found by the walk are added for the next lookup; misses are not stored, so an unknown
    // GUID walks the tree again each time.
    if (pFound != nullptr && g_pNodeGuidCache != nullptr)
        (*g_pNodeGuidCache)[guid] = pFound;
    return pFound;
}

// ---------------------------------------------------------------------------------------------
// File name and title

void CTreeDocument::SetFileName(const std::string& strPath)
{
    m_strFileName = strPath;
    // The name is the whole path at this point; UpdateTitle replaces it with the short title.
    SetName(strPath);
}

void CTreeDocument::UpdateTitle()
{
    // Both separators count on every platform. "/trees/oak.gxm" gives "oak.gxm", and a path ending
    // in a separator gives an empty title, which takes the default name below.
    const size_t nSeparator = m_strFileName.find_last_of("/\\");
    std::string strTitle = nSeparator == std::string::npos ? m_strFileName : m_strFileName.substr(nSeparator + 1);
    if (strTitle.empty())
        strTitle = "New Grovix";
    // The mark comes after the default name is filled in, so a modified document without a file
    // shows "New Grovix*".
    if (m_bModified)
        strTitle += "*";
    SetName(strTitle);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(true, false);
}

bool CTreeDocument::RefuseCompiledFile()
{
    static const char* const c_szMessage =
        "WARNING:  You have attempted to open a compiled Grovix Model ('.gxr' file).\n"
        "'.gxr' files are tree models that have been optimized for use in real-time\n"
        "applications by the Grovix Compiler and can not be edited.\n\n"
        "In order to edit this model you must locate the '.gxm' (Grovix Procedural\n"
        "Model) that was used to generate this file, edit that file in the Grovix\n"
        "Vurudiz, and recompile it.\n\n"
        "Please see the help page entitled 'The Grovix Pipeline' for more information.";
    EyePrintf(g_pSysApp, "<alert> %s", c_szMessage);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Paths in documents

bool CTreeDocument::BeginSerialization()
{
    // The guard is tested here but not set. Returning before the assignment below keeps the base
    // folder of the serialization already running.
    if (m_bSerializerBusy)
    {
        EyePrintf(g_pSysApp, "<error>Serializer should not be used during another serialization.\n");
        return false;
    }
    m_strBaseFolder = (g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string()) + "/";
    return true;
}

std::string CTreeDocument::MakeRelativePath(const std::string& strPath) const
{
    // The leading :: selects the free function; without it the name would resolve to this
    // one-argument member.
    return ::MakeRelativePath(strPath, m_strBaseFolder);
}

std::string CTreeDocument::StoredPathOfUncopiedAsset(const std::string& strPath) const
{
    const std::string strRelative = MakeRelativePath(strPath);
    // The slash is part of the test, so a folder whose name merely begins with two dots, as in
    // "..tex/a.png", does not count as climbing out. With base "/models/", "/models/tex/a.png" is
    // stored as "tex/a.png", while "/shared/a.png" becomes "../shared/a.png" and goes on to the
    // warning.
    const bool bClimbsOut = strRelative == ".." || strRelative.rfind("../", 0) == 0 || strRelative.rfind("..\\", 0) == 0;
    if (!bClimbsOut)
        return strRelative;
    EyePrintf(g_pSysApp,
              "<warning>The file [%s] lies outside the model's folder and was not copied: the model stores its "
              "absolute path.\n",
              strPath.c_str());
    // A path that came in relative is resolved against the process's current directory, not the
    // base folder.
    const QString strAbsolute = QFileInfo(QString::fromStdString(strPath)).absoluteFilePath();
    // The "*" makes MakeAbsolutePath return the rest verbatim when the name is read back.
    return "*" + strAbsolute.toStdString();
}

std::string CTreeDocument::MakeAbsolutePath(const std::string& strPath) const
{
    return ::MakeAbsolutePath(strPath, m_strBaseFolder);
}

// ---------------------------------------------------------------------------------------------
// Helpers

std::string GetDocumentFolder(const std::string& strPath)
{
    // Works on the text alone: "trees/oak.gxm" gives "trees/", still relative.
    const size_t nSeparator = strPath.find_last_of("/\\");
    return nSeparator == std::string::npos ? std::string() : strPath.substr(0, nSeparator + 1);
}

// Unlike GetDocumentFolder, a relative path is completed from the current directory: "oak.gxm"
// with "/work" current gives "/work/".
std::string GetAbsoluteFolder(const std::string& strPath)
{
    return QFileInfo(QString::fromStdString(strPath)).absolutePath().toStdString() + "/";
}

std::string MakeRelativePath(const std::string& strPath, const std::string& strBaseFolder)
{
    if (strPath.empty() || strBaseFolder.empty())
        return strPath;
    const QString strFull = QString::fromStdString(strPath);
    if (!QFileInfo(strFull).isAbsolute())
        return strPath;
    const QDir cFolder(QString::fromStdString(strBaseFolder));
    // The file need not exist. A file outside the base gets leading "../" parts, and one on
    // another Windows drive keeps its absolute path, which MakeAbsolutePath recognises by the
    // colon.
    return cFolder.relativeFilePath(strFull).toStdString();
}

std::string MakeAbsolutePath(const std::string& strPath, const std::string& strBaseFolder)
{
    if (strPath.empty())
        return strPath;
    // This test comes first because the text behind the mark must not be joined or normalised,
    // whatever it looks like.
    if (strPath[0] == '*')
        return strPath.substr(1);
    if (strPath[0] == '/' || strPath[0] == '\\' || strPath.find(':') != std::string::npos)
        return strPath;
    if (strBaseFolder.empty())
        return strPath;
    // A model folder ends in a separator; the application folder does not.
    std::string strJoined = strBaseFolder;
    if (strJoined.back() != '/' && strJoined.back() != '\\')
        strJoined += '/';
    strJoined += strPath;
    // Normalising folds the ".." parts that relative names may carry: base "/models/oak" and
    // "../tex/a.png" join to "/models/oak/../tex/a.png" and come back as "/models/tex/a.png". QDir
    // treats the path as text here, so it may name a file.
    return QDir(QString::fromStdString(strJoined)).absolutePath().toStdString();
}
