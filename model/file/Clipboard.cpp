// Copy, cut, paste, paste into and duplicate of generators and scene objects through the program-wide
// clipboard document, in the model-file layout.

#include "model/file/TreeDocument.h"

#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "model/file/ModelFileRecords.h"
#include "model/file/ModelFileValues.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/tree/SceneObjectFactory.h"

#include <algorithm>

// Turns the selection into an XML document and reads such documents back as new or changed model
// objects. CopySelection writes to the program-wide clipboard or to a caller's document, and Paste
// reads from either; Duplicate joins the two through a local document, so the clipboard content
// survives it. PasteInto reads the clipboard's first generator record over the selected
// generators, while PasteFromXml sends one given object through a local document. The reading
// methods keep m_bLoading set while records are read, drop it around each undo step, and clear
// m_mapGuidToObject at the end.
EyeMasterXMLInterface g_cClipboard;
// True after a copy that took exactly one generator and nothing else. A collapsed generator with
// descendants counts as several, so it gives false.
bool g_bClipboardHasOneGenerator = false;

namespace
{
// The sections a paste reads, in order, with their record names.
const char* const c_aszPasteSections[][2] = {
    {"Forces", "Force"}, {"Generators", "Generator"}, {"Links", "Link"}, {"CollisionObjects", "CollisionObject"}};
} // namespace

// Everything is gathered before the first write, and an empty selection returns before the header
// is written, which leaves the target document as it was. Descendants of collapsed generators are
// marked selected on the way, because the link test below goes by the selection flag and not by
// the gathered list.
void CTreeDocument::CopySelection(EyeMasterXMLInterface* pTarget, bool bCut)
{
    EyeMasterXMLInterface& xml = pTarget != nullptr ? *pTarget : g_cClipboard;
    CTreeModel& rModel = m_cTreeModel;

    // The selected generators; a collapsed one brings (and selects) everything below it.
    std::vector<CGenerator*> vGenerators;
    auto Add = [&](CGenerator* pGenerator)
    {
        // A generator can be reached both by its own selection and through a collapsed ancestor;
        // it is entered once.
        if (std::find(vGenerators.begin(), vGenerators.end(), pGenerator) == vGenerators.end())
            vGenerators.push_back(pGenerator);
    };
    // The loop runs over a copy of the list, so it does not depend on the model's own vector
    // staying unchanged while selection flags are set.
    const std::vector<CGenerator*> vAll = rModel.m_vGenerators;
    for (CGenerator* pGenerator : vAll)
    {
        if (!pGenerator->IsSelected())
            continue;
        Add(pGenerator);
        if (pGenerator->m_bCollapsed)
        {
            std::vector<CGenerator*> vBelow;
            rModel.GetDescendants(pGenerator, vBelow);
            for (CGenerator* pBelow : vBelow)
            {
                pBelow->SetSelected(true);
                Add(pBelow);
            }
        }
    }
    std::vector<CLink*> vLinks;
    for (CLink* pLink : rModel.m_vLinks)
    {
        // A link goes along only when both of its ends do. This has to follow the generator loop,
        // so that the descendants of collapsed generators already count as selected.
        if (pLink->GetParent() != nullptr && pLink->GetChild() != nullptr && pLink->GetParent()->IsSelected() &&
            pLink->GetChild()->IsSelected())
            vLinks.push_back(pLink);
    }
    std::vector<CForceObject*> vForces;
    for (CForceObject* pForce : rModel.m_vForces)
    {
        if (pForce->IsSelected())
            vForces.push_back(pForce);
    }
    std::vector<EyeDisplayObject*> vCollisionObjects;
    for (CCollisionObject* pCollision : rModel.m_vCollisionObjects)
    {
        EyeDisplayObject* pObject = GetCollisionObjectObject(pCollision);
        if (pObject != nullptr && pObject->IsSelected())
            vCollisionObjects.push_back(pObject);
    }
    if (vGenerators.empty() && vForces.empty() && vCollisionObjects.empty())
    {
        g_bClipboardHasOneGenerator = false;
        return;
    }

    BeginSerialization();
    WriteHeader(xml);
    m_bSerializing = true;
    // Written in model order, so that copies of the same selection are equal.
    for (CGenerator* pGenerator : rModel.m_vGenerators)
    {
        if (std::find(vGenerators.begin(), vGenerators.end(), pGenerator) != vGenerators.end())
            WriteObject(pGenerator, xml, 0, false);
    }
    for (CLink* pLink : vLinks)
        WriteObject(pLink, xml, 0, false);
    for (CForceObject* pForce : vForces)
        WriteObject(pForce, xml, 0, false);
    for (EyeDisplayObject* pObject : vCollisionObjects)
        WriteObject(pObject, xml, 0, false);
    m_bSerializing = false;
    m_strBaseFolder.clear();

    // The cut deletes only now, since the writes above still read the live objects.
    if (bCut)
        DeleteSelectedSceneObjects();
    g_bClipboardHasOneGenerator =
        vGenerators.size() == 1 && vLinks.empty() && vForces.empty() && vCollisionObjects.empty();
}

void CTreeDocument::Duplicate()
{
    EyeMasterXMLInterface xml;
    CopySelection(&xml, false);
    // Paste clears the selection before its own validity test, so testing here leaves the
    // selection alone when the copy wrote nothing.
    if (xml.IsValid())
        Paste(&xml);
}

// Each record becomes a new object with its own undo step. The selection is cleared first so that
// the pasted objects end up as the selected ones; this happens even when the document then proves
// invalid.
void CTreeDocument::Paste(EyeMasterXMLInterface* pSource)
{
    SetAllModelSelected(false);
    EyeMasterXMLInterface& xml = pSource != nullptr ? *pSource : g_cClipboard;
    if (!xml.IsValid())
        return;
    m_bLoading = true;
    // File names in clipboard documents are relative to the application folder.
    BeginSerialization();
    // Kept aside because the member is set again after each undo step; every record is then read
    // against the same folder, whatever the step left in it.
    const std::string strBase = m_strBaseFolder;
    CNumericLocaleScope cLocale;
    for (const auto& aszSection : c_aszPasteSections)
    {
        ForEachRecord(xml, aszSection[0], aszSection[1],
                      [&]()
                      {
                          if (xml.ReadStringAttribute("Type", std::string()) == "Tree")
                          {
                              EyePrintf(g_pSysApp,
                                        "<warning> The 'Tree' generator cannot be pasted or duplicated - "
                                        "use 'Paste into' instead.\n");
                              return;
                          }
                          EyePropertyContainer* pObject = ReadObjects(xml, false, false, nullptr, nullptr);
                          if (pObject == nullptr)
                              return;
                          pObject->SetSelected(true);
                          // Loading is off for the undo step alone and on again before the next
                          // record is read.
                          m_bLoading = false;
                          AddUndo(pObject, "paste", true);
                          m_strBaseFolder = strBase;
                          m_bLoading = true;
                      });
    }
    m_bLoading = false;
    m_mapGuidToObject.clear();
    m_strBaseFolder.clear();
    FinishModelRead();
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->SelectionChanged(false);
        g_pSysApp->RequestPropertyBarUpdate(true, false);
        g_pSysApp->RequestRedraw();
    }
}

// Overwrites the selected generators instead of creating new ones. Forces, links and further
// generators in the clipboard are ignored.
void CTreeDocument::PasteInto()
{
    if (!g_cClipboard.IsValid())
        return;
    EyeMasterXMLInterface& xml = g_cClipboard;
    m_bLoading = true;
    xml.GoToBase();
    std::vector<CGenerator*> vSelected;
    for (CGenerator* pGenerator : m_cTreeModel.m_vGenerators)
    {
        if (pGenerator->IsSelected())
            vSelected.push_back(pGenerator);
    }
    // Enters the first Generator record only, and each selected generator is then read from that
    // same record. Without such a record nothing is read, but the updates at the end still run.
    if (xml.EnterChild("Generators") && xml.EnterChild("Generator"))
    {
        BeginSerialization();
        const std::string strBase = m_strBaseFolder;
        CNumericLocaleScope cLocale;
        for (CGenerator* pGenerator : vSelected)
        {
            m_bLoading = false;
            // Recorded before the read, so the step holds the generator's earlier state. The last
            // argument is false here because the object already exists; the pastes that create
            // objects pass true.
            AddUndo(pGenerator, "Paste into", false);
            m_strBaseFolder = strBase;
            m_bLoading = true;
            ReadObjects(xml, false, false, pGenerator, nullptr);
            pGenerator->InvalidateAllNodes();
        }
        m_strBaseFolder.clear();
    }
    xml.GoToBase();
    m_bLoading = false;
    m_mapGuidToObject.clear();
    // The updates wait until every generator has been read and loading is off.
    for (CGenerator* pGenerator : vSelected)
        pGenerator->Update();
    m_cTreeModel.SetNeedsCompute();
    m_cTreeModel.m_bInvalidateRendering = true;
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->RequestFullRedraw();
        g_pSysApp->RequestPropertyBarUpdate(true, false);
    }
}

// Copies one object by writing it to a local document and reading it back. The result is the
// created generator that bears the source's name, or null when the object is no generator or
// nothing was created; in the early exits the selection is still untouched.
CGenerator* CTreeDocument::PasteFromXml(EyePropertyContainer* pObject)
{
    if (pObject == nullptr)
        return nullptr;
    EyeMasterXMLInterface xml;
    if (!BeginSerialization())
        return nullptr;
    const std::string strBase = m_strBaseFolder;
    WriteHeader(xml);
    WriteObject(pObject, xml, 0, false);

    SetAllModelSelected(false);
    m_bLoading = true;
    CGenerator* pResult = nullptr;
    const std::string strName = pObject->GetName();
    {
        CNumericLocaleScope cLocale;
        for (const auto& aszSection : c_aszPasteSections)
        {
            ForEachRecord(
                xml, aszSection[0], aszSection[1],
                [&]()
                {
                    // Skipped without the message that Paste prints.
                    if (xml.ReadStringAttribute("Type", std::string()) == "Tree")
                        return;
                    EyePropertyContainer* pCreated = ReadObjects(xml, false, false, nullptr, nullptr);
                    if (pCreated == nullptr)
                        return;
                    if (pCreated->GetName() == strName && dynamic_cast<CGenerator*>(pCreated) != nullptr)
                        pResult = static_cast<CGenerator*>(pCreated);
                    pCreated->SetSelected(true);
                    m_bLoading = false;
                    AddUndo(pCreated, "paste", true);
                    m_strBaseFolder = strBase;
                    m_bLoading = true;
                });
        }
    }
    if (pResult != nullptr)
    {
        if (CGenerator* pGenerator = dynamic_cast<CGenerator*>(pObject))
        {
            std::vector<CGenerator*> vParents;
            m_cTreeModel.GetParents(pGenerator, vParents);
            // The copy is hung below the first parent of the source, making it a sibling. A source
            // without parents gives an unlinked copy.
            if (!vParents.empty())
                m_cTreeModel.CreateLink(vParents.front(), pResult);
        }
    }
    m_bLoading = false;
    m_mapGuidToObject.clear();
    m_strBaseFolder.clear();
    FinishModelRead();
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->LayoutGenerationEditor();
        g_pSysApp->SelectionChanged(false);
        g_pSysApp->RequestPropertyBarUpdate(true, false);
        g_pSysApp->RequestRedraw();
    }
    return pResult;
}
