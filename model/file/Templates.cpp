// Generator templates (".gxt"): saving the selected generators, loading a template under the selected
// generator (or under each of several), the model's internal templates, and the incremental save.

#include "model/file/TreeDocument.h"

#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "model/file/ModelFileRecords.h"
#include "model/file/ModelFileValues.h"
#include "model/graph/Generator.h"
#include "model/graph/Link.h"
#include "model/graph/Node.h"
#include "model/tree/SceneObjectFactory.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace
{
// The node kinds whose generators accept child generators.
bool AcceptsChildGenerators(const CGenerator* pGenerator)
{
    // Names are matched exactly, case included, so a generator whose kind is missing from this
    // list gets no children attached by ReadTemplateBody, and the template's generators then stay
    // unlinked.
    static const char* const c_aszKinds[] = {"Tree", "Spine", "Branch", "Frond", "Leaf Mesh", "BatchedLeaf", "BranchMesh",
                                             "Card", "Cage", "Stitch", "SubDiv", "Target", "Zone"};
    const CNode* pTemplate = pGenerator->GetTemplateNode();
    // A generator without a template node has no kind to test and is treated as refusing children.
    if (pTemplate == nullptr)
        return false;
    const std::string strType = pTemplate->GetClassName();
    return std::any_of(std::begin(c_aszKinds), std::end(c_aszKinds), [&](const char* szKind) { return strType == szKind; });
}

bool IsTreeGenerator(CGenerator* pGenerator)
{
    return pGenerator->GetTemplateNode() != nullptr && pGenerator->GetTemplateNode()->GetTypeName() == "Tree";
}

// "<alert>" or, for quiet reads, "<error>" before a file message.
void PrintFileMessage(bool bQuiet, const char* szMessage, const std::string& strPath)
{
    EyePrintf(g_pSysApp, "%sFile [%s] %s\n", bQuiet ? "<error>" : "<alert>", strPath.c_str(), szMessage);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Saving a template

bool CTreeDocument::SaveAsTemplate(const std::string& strPath)
{
    // Stays false unless WriteDocumentFile succeeds, so an empty path and a busy serializer both
    // end in the common failure message below.
    bool bSaved = false;
    std::string strError;
    if (!strPath.empty() && m_bSerializerBusy)
        EyePrintf(g_pSysApp, "<error>Serializer should not be used during another serialization.\n");
    else if (!strPath.empty())
    {
        m_bSerializerBusy = true;
        m_bSerializing = true;
        // The base folder is set only while the file is being written and is cleared again once
        // the inner block has ended.
        m_strBaseFolder = GetAbsoluteFolder(strPath);
        {
            CNumericLocaleScope cLocale;
            EyeMasterXMLInterface xml;
            WriteHeader(xml);
            m_bSerializerBusy = false;

            // The shallowest saved generator gets level 1.
            int nLowest = INT_MAX;
            // The minimum needs a pass of its own, because the level shift passed to WriteObject
            // has to be known before the first generator is written. With selected generators at
            // levels 3 and 5 the shift is 1 - 3 = -2, which gives levels 1 and 3. Tree generators
            // are left out here and in the writing pass alike; counting one in only one of them
            // would skew the shift.
            for (CGenerator* pGenerator : m_cTreeModel.m_vGenerators)
            {
                if (pGenerator->IsSelected() && !IsTreeGenerator(pGenerator))
                    nLowest = std::min(nLowest, pGenerator->GetLevel());
            }
            std::vector<CGenerator*> vSaved;
            for (CGenerator* pGenerator : m_cTreeModel.m_vGenerators)
            {
                if (!pGenerator->IsSelected() || IsTreeGenerator(pGenerator))
                    continue;
                vSaved.push_back(pGenerator);
                WriteObject(pGenerator, xml, 1 - nLowest, true);
            }
            // A link is written only when both of its ends were saved. The link from an unselected
            // parent to a selected generator is therefore dropped, and that generator comes back
            // without a parent, which is how ReadTemplateBody recognises a top generator.
            for (CLink* pLink : m_cTreeModel.m_vLinks)
            {
                if (std::find(vSaved.begin(), vSaved.end(), pLink->GetParent()) != vSaved.end() &&
                    std::find(vSaved.begin(), vSaved.end(), pLink->GetChild()) != vSaved.end())
                    WriteObject(pLink, xml, 0, true);
            }
            bSaved = WriteDocumentFile(xml, strPath, strError);
        }
        m_strBaseFolder.clear();
    }
    m_bSerializing = false;
    if (!bSaved)
    {
        EyePrintf(g_pSysApp, "<alert>There was an error saving to the file [%s]\n", strPath.c_str());
        // The text is empty when the failure came before WriteDocumentFile, in which case only the
        // general alert appears.
        if (!strError.empty())
            EyePrintf(g_pSysApp, "<error>The template was not saved: %s. The previous file was left unchanged.\n",
                      strError.c_str());
    }
    return bSaved;
}

// ---------------------------------------------------------------------------------------------
// Loading a template

void CTreeDocument::ReadTemplateBody(EyeMasterXMLInterface& xml, const STemplateRead& sRead)
{
    // Reads one copy of an already loaded and checked document into the model. ReadTemplate calls
    // this once per parent on the same xml, so nothing may depend on where the previous read left
    // the cursor; hence the return to the base first.
    CTreeModel& rModel = m_cTreeModel;
    xml.GoToBase();
    rModel.m_fFormatVersion = ReadCheckedFloatAttribute(xml, "Version", 8.0f);
    // The map has to hold only the objects of this read, since the passes below treat every
    // generator in it as newly loaded. Entries left from an earlier read would have their level
    // shifted a second time.
    m_mapGuidToObject.clear();

    // Generators come before links, because a link joins two of them.
    static const char* const c_aszSections[][2] = {{"Generators", "Generator"}, {"Links", "Link"}};
    for (const auto& aszSection : c_aszSections)
    {
        ForEachRecord(xml, aszSection[0], aszSection[1],
                      [&]()
                      {
                          EyePropertyContainer* pObject = ReadObjects(xml, false, false, nullptr, nullptr);
                          // A record that yields no object is skipped, and the rest of the section
                          // is still read. Without undo recording the generators also keep the
                          // names they were read with.
                          if (pObject == nullptr || !sRead.m_bRecordUndo)
                              return;
                          // The name is made unique before the object is recorded, so that the
                          // undo record is made with the final name.
                          if (CGenerator* pGenerator = dynamic_cast<CGenerator*>(pObject))
                              pGenerator->SetName(MakeUniqueGeneratorName(pGenerator->GetName(), pGenerator));
                          RecordDuringRead(pObject, "load template", true);
                      });
    }

    // The map orders the loaded generators by their GUID text.
    std::vector<CGenerator*> vLoaded;
    for (const auto& [strGuid, pObject] : m_mapGuidToObject)
    {
        // The map can hold links as well as generators; the cast keeps just the generators.
        if (CGenerator* pGenerator = dynamic_cast<CGenerator*>(pObject))
            vLoaded.push_back(pGenerator);
    }
    // Every level is shifted before any generator is hung under the parent, because linking below
    // overwrites the level of the top ones. Under a parent at level 2, template levels 1 and 2
    // become 3 and 4.
    for (CGenerator* pGenerator : vLoaded)
        pGenerator->SetLevel(pGenerator->GetLevel() + sRead.m_nLevelOffset);
    for (CGenerator* pGenerator : vLoaded)
    {
        if (!sRead.m_bNoSelect)
            pGenerator->SetSelected(true);
        // Collected ahead of the parent test, so the caller also receives generators that end up
        // without a link.
        if (sRead.m_pLoaded != nullptr)
            sRead.m_pLoaded->push_back(pGenerator);
        // With no parent, or one whose kind takes no children, the generators stay in the model
        // with their shifted levels and no new link.
        if (sRead.m_pParent == nullptr || !AcceptsChildGenerators(sRead.m_pParent))
            continue;
        // Only the template's top generators hang under the parent.
        const bool bHasParent = std::any_of(rModel.m_vLinks.begin(), rModel.m_vLinks.end(),
                                            [&](CLink* pLink) { return pLink->GetChild() == pGenerator; });
        // A generator that is the child of a link read from the template already has its place; a
        // second link would give it two parents.
        if (bHasParent)
            continue;
        CLink* pLink = rModel.CreateLink(sRead.m_pParent, pGenerator);
        if (pLink == nullptr)
            continue;
        // Puts a top generator directly below the parent whatever level it had in the file. One
        // stored at level 2 and loaded under a parent at level 2 was shifted to 4 and is set to 3
        // here.
        pGenerator->SetLevel(sRead.m_pParent->GetLevel() + 1);
        if (sRead.m_bRecordUndo)
            RecordDuringRead(pLink, "load template", true);
        pGenerator->m_bEverBeenLinked = true;
    }
    // Emptied so that no object pointers remain in the map after the read.
    m_mapGuidToObject.clear();
}

bool CTreeDocument::LoadTemplate(const std::string& strPath, bool bQuiet, bool bNoSelect)
{
    // An interactive load takes its parent from the selection: none leaves the template
    // unattached, one becomes the parent, and two or more go to ReadTemplate. A quiet load ignores
    // the selection, records no undo and has no parent.
    CGenerator* pParent = nullptr;
    int nLevelOffset = 0;
    if (!bQuiet)
    {
        std::vector<CGenerator*> vSelected;
        for (CGenerator* pGenerator : m_cTreeModel.m_vGenerators)
        {
            if (pGenerator->IsSelected())
                vSelected.push_back(pGenerator);
        }
        // Handed over before any state is changed, as ReadTemplate manages the flags, the
        // selection and the messages itself.
        if (vSelected.size() >= 2)
            return ReadTemplate(strPath, vSelected);
        if (vSelected.size() == 1)
        {
            pParent = vSelected.front();
            // Saved templates start at level 1, so adding the parent's own level places their
            // shallowest generator one level below it.
            nLevelOffset = pParent->GetLevel();
        }
    }
    // Must follow the search above, which reads the parent from the selection being cleared here.
    SetAllModelSelected(false);

    bool bResult = false;
    bool bReported = false;
    SReadDamage sDamage;
    // Remembered because m_bSerializerBusy is changed below, and the end of the method must know
    // whether the flags belong to this call or to an outer operation.
    const bool bBusy = m_bSerializerBusy;
    if (bBusy)
    {
        EyePrintf(g_pSysApp, "<error>Serializer should not be used during another serialization.\n");
        PrintFileMessage(bQuiet, "is invalid or corrupt.", strPath);
        bReported = true;
    }
    else
    {
        m_bSerializerBusy = true;
        if (!QFile::exists(QString::fromStdString(strPath)))
        {
            PrintFileMessage(bQuiet, "cannot be found.", strPath);
            bReported = true;
        }
        else
        {
            m_bLoading = true;
            m_strBaseFolder = GetAbsoluteFolder(strPath);
            CNumericLocaleScope cLocale;
            EyeMasterXMLInterface xml;
            bResult = xml.Load(strPath);
            xml.GoToBase();
            if (!bResult || xml.GetName() != "Grovix")
            {
                EyePrintf(g_pSysApp, "<alert>File [%s] is not a valid Grovix template file.\n", strPath.c_str());
                bReported = true;
            }
            else if (!CheckFileBody(xml, EFileRead::eTemplate, nullptr, sDamage))
                bResult = false;
            else
            {
                STemplateRead sRead;
                sRead.m_bQuiet = bQuiet;
                sRead.m_bNoSelect = bNoSelect;
                sRead.m_bRecordUndo = !bQuiet;
                sRead.m_nLevelOffset = nLevelOffset;
                sRead.m_pParent = pParent;
                ReadTemplateBody(xml, sRead);
            }
            m_strBaseFolder.clear();
        }
        m_bSerializerBusy = false;
    }
    // bReported keeps a failure that already has its own message from being reported twice; what
    // remains for the general message is a body that failed the check.
    if (bResult)
        m_cTreeModel.m_bRefreshForceBindings = true;
    else if (!bReported)
    {
        PrintFileMessage(bQuiet, "is invalid or corrupt.", strPath);
        if (sDamage.m_nCount > 0)
            EyePrintf(g_pSysApp, "<error>%d damaged value(s), the first: %s. Nothing was loaded.\n", sDamage.m_nCount,
                      sDamage.m_strFirst.c_str());
    }
    // When another serialization was running, m_bLoading is its flag and is left alone.
    if (!bBusy)
        m_bLoading = false;
    // Runs after failures too, since the selection has been cleared by then in any case.
    FinishModelRead();
    if (m_cTreeModel.m_pRootNode != nullptr)
        m_cTreeModel.m_pRootNode->Invalidate();
    if (g_pSysApp != nullptr)
        g_pSysApp->SelectionChanged(false);
    return bResult;
}

bool CTreeDocument::ReadTemplate(const std::string& strPath, std::vector<CGenerator*>& vParents)
{
    // Gathers the generators of every copy: a template with 2 generators loaded under 3 parents
    // leaves 6 entries, which are all selected at the end.
    std::vector<CGenerator*> vLoaded;
    bool bResult = false;
    bool bReported = false;
    SReadDamage sDamage;
    // The file is loaded and checked once, for the first parent; every parent then reads the same document.
    EyeMasterXMLInterface xml;
    // Once set, later parents skip the existence test, the parsing and the check, and reuse the
    // parsed xml.
    bool bChecked = false;
    for (CGenerator* pParent : vParents)
    {
        SetAllModelSelected(false);
        pParent->SetSelected(true);
        if (m_bSerializerBusy)
        {
            EyePrintf(g_pSysApp, "<error>Serializer should not be used during another serialization.\n");
            // A busy serializer skips this parent but not the loop; the other failures set bStop,
            // because they concern the file and would repeat for each parent.
            continue;
        }
        m_bSerializerBusy = true;
        bool bStop = false;
        bReported = false;
        if (!bChecked && !QFile::exists(QString::fromStdString(strPath)))
        {
            PrintFileMessage(false, "cannot be found.", strPath);
            bReported = true;
            bResult = false;
            bStop = true;
        }
        else
        {
            m_bLoading = true;
            m_strBaseFolder = GetAbsoluteFolder(strPath);
            CNumericLocaleScope cLocale;
            if (!bChecked)
            {
                bResult = xml.Load(strPath);
                xml.GoToBase();
                if (!bResult || xml.GetName() != "Grovix")
                {
                    EyePrintf(g_pSysApp, "<alert>File [%s] is not a valid Grovix template file.\n", strPath.c_str());
                    bReported = true;
                    bStop = true;
                }
                else if (!CheckFileBody(xml, EFileRead::eTemplate, nullptr, sDamage))
                {
                    bResult = false;
                    bStop = true;
                }
                bChecked = true;
            }
            if (!bStop)
            {
                STemplateRead sRead;
                // Selecting is put off until all copies are in, because each pass clears the
                // selection again.
                sRead.m_bNoSelect = true;
                sRead.m_bRecordUndo = true;
                // The offset is taken per parent, so copies under parents of different depth get
                // different levels.
                sRead.m_nLevelOffset = pParent->GetLevel();
                sRead.m_pParent = pParent;
                sRead.m_pLoaded = &vLoaded;
                ReadTemplateBody(xml, sRead);
            }
            m_strBaseFolder.clear();
            m_bLoading = false;
        }
        m_bSerializerBusy = false;
        if (bStop)
            break;
    }
    if (bResult)
    {
        SetAllModelSelected(false);
        for (CGenerator* pGenerator : vLoaded)
            pGenerator->SetSelected(true);
        m_cTreeModel.m_bRefreshForceBindings = true;
    }
    else if (!bReported)
    {
        PrintFileMessage(false, "is invalid or corrupt.", strPath);
        if (sDamage.m_nCount > 0)
            EyePrintf(g_pSysApp, "<error>%d damaged value(s), the first: %s. Nothing more was loaded.\n",
                      sDamage.m_nCount, sDamage.m_strFirst.c_str());
    }
    FinishModelRead();
    if (m_cTreeModel.m_pRootNode != nullptr)
        m_cTreeModel.m_pRootNode->Invalidate();
    if (g_pSysApp != nullptr)
        g_pSysApp->SelectionChanged(false);
    return bResult;
}

// ---------------------------------------------------------------------------------------------
// Internal templates

CGenerator* CTreeModel::LoadInternalTemplate(const std::string& strFileName, bool bLinkUnderRoot)
{
    // The load goes through the document, so this model has to be the one owned by the active
    // document; otherwise the template would land in another model.
    CTreeDocument* pDocument =
        g_pSysApp != nullptr ? dynamic_cast<CTreeDocument*>(g_pSysApp->GetActiveDisplaySystem()) : nullptr;
    if (pDocument == nullptr || &pDocument->m_cTreeModel != this)
    {
        EyePrintf(g_pSysApp, "<error>The internal template [%s] needs the model's document to be the active one.\n",
                  strFileName.c_str());
        return nullptr;
    }
    // The loaded generators are recognised by position: whatever stands at or after this index is
    // taken as new.
    const size_t nBefore = m_vGenerators.size();
    const std::string strPath = g_pSysApp->GetApplicationFolder() + "/../internal_templates/" + strFileName;
    // A load that succeeds but adds no generator also returns null.
    if (!pDocument->LoadTemplate(strPath, true, true) || m_vGenerators.size() <= nBefore)
        return nullptr;

    // The last appended generator of the lowest level (a level of 0 counts as no value).
    int nLowest = 0;
    // For levels 2, 1, 1 the lowest becomes 2, then 1, and stays 1; the second loop then runs to
    // the end and returns the last of the two at level 1.
    for (size_t i = nBefore; i < m_vGenerators.size(); ++i)
    {
        const int nLevel = m_vGenerators[i]->GetLevel();
        if (nLevel < nLowest || nLowest == 0)
            nLowest = nLevel;
    }
    CGenerator* pResult = nullptr;
    for (size_t i = nBefore; i < m_vGenerators.size(); ++i)
    {
        if (m_vGenerators[i]->GetLevel() == nLowest)
            pResult = m_vGenerators[i];
    }
    if (pResult != nullptr && bLinkUnderRoot)
    {
        pResult->SetLevel(1);
        if (CGenerator* pTreeGenerator = FindTreeGenerator())
            CreateLink(pTreeGenerator, pResult);
        // Set again after CreateLink, so that level 1 holds whatever linking did to it.
        pResult->SetLevel(1);
        pResult->m_bEverBeenLinked = true;
        RebuildGeneratorOrder();
        g_pSysApp->LayoutGenerationEditor();
    }
    return pResult;
}

// ---------------------------------------------------------------------------------------------
// Incremental save

std::string IncrementFileName(const std::string& strPath)
{
    // The extension is the text after the last "." of the file name (not of a folder).
    const size_t nSeparator = strPath.find_last_of("/\\");
    const size_t nNameStart = nSeparator == std::string::npos ? 0 : nSeparator + 1;
    const size_t nDot = strPath.find_last_of('.');
    std::string strBase = strPath;
    std::string strExtension;
    // A dot in a folder name does not count: "a.b/oak" has its last dot before the name starts and
    // so has no extension.
    if (nDot != std::string::npos && nDot >= nNameStart)
    {
        strBase = strPath.substr(0, nDot);
        strExtension = strPath.substr(nDot + 1);
    }
    const size_t nUnderscore = strBase.find_last_of('_');
    bool bNumbered = false;
    // Likewise an underscore in a folder name is not taken for the start of a number.
    if (nUnderscore != std::string::npos && nUnderscore >= nNameStart)
    {
        const std::string strDigits = strBase.substr(nUnderscore + 1);
        // At most 18 digits always fit an unsigned long long, so std::stoull cannot throw and
        // adding 1 cannot overflow. A longer run of digits is treated as ordinary text and gets
        // "_001" appended.
        if (strDigits.size() <= 18 &&
            std::all_of(strDigits.begin(), strDigits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        {
            // all_of is true for an empty text, so a base name ending in "_" arrives here and
            // counts as 0: "oak_" becomes "oak_001".
            const unsigned long long uNumber = strDigits.empty() ? 0 : std::stoull(strDigits);
            char szNumber[32];
            // Three digits is a minimum width, not a limit: "oak_7" becomes "oak_008" and
            // "oak_999" becomes "oak_1000".
            std::snprintf(szNumber, sizeof(szNumber), "_%03llu", uNumber + 1);
            strBase = strBase.substr(0, nUnderscore) + szNumber;
            bNumbered = true;
        }
    }
    // Also reached when the text after the last underscore is not a number: "oak_v2" becomes
    // "oak_v2_001".
    if (!bNumbered)
        strBase += "_001";
    return strBase + "." + strExtension;
}

bool CTreeDocument::SaveIncremental()
{
    bool bSaved = false;
    if (m_strFileName.empty())
        EyePrintf(g_pSysApp, "<alert>Cannot save incremental version with no current save file.\n");
    else
    {
        const std::string strNewPath = IncrementFileName(m_strFileName);
        // Only the next number is tried. With "oak_001" open and "oak_002" on disk the save is
        // refused rather than moved on to "oak_003", so an existing file is not overwritten.
        if (QFileInfo::exists(QString::fromStdString(strNewPath)))
            EyePrintf(g_pSysApp, "<alert>Incremented file already exists. File not saved.\n");
        else
        {
            bSaved = Save(strNewPath, false, false);
            // The document keeps its modified mark when the save fails.
            if (bSaved)
                m_bModified = false;
        }
    }
    UpdateTitle();
    return bSaved;
}
