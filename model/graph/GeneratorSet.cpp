/*
 * Holds references to generators as GUIDs and turns them into pointers only on request, by
 * searching the model's generator list. Each resolve also prunes GUIDs that found no match, so
 * asking for the generators can shrink the set. SetModel therefore has to come before any resolve:
 * with a null model every GUID counts as unmatched and is erased.
 */
#include "model/graph/GeneratorSet.h"

#include "eye/EyeXMLInterface.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"

void SGeneratorSet::Insert(const EyeSandboxIcon* pObject)
{
    if (pObject != nullptr)
        m_setGuids.insert(pObject->m_guid);
}

bool SGeneratorSet::Contains(const EyeSandboxIcon* pObject) const
{
    return pObject != nullptr && m_setGuids.count(pObject->m_guid) != 0;
}

void SGeneratorSet::Erase(const EyeSandboxIcon* pObject)
{
    if (pObject != nullptr)
        m_setGuids.erase(pObject->m_guid);
}

// Appends to vOut without clearing it. For GUIDs A, B, C and a model holding C and A, it adds A
// then C and erases B.
void SGeneratorSet::ResolveList(std::vector<CGenerator*>& vOut)
{
    // Erasing inside the loop would invalidate the iterator it runs on, so unmatched GUIDs are
    // gathered first.
    std::vector<EyeGuid> vStale;
    for (const EyeGuid& guid : m_setGuids)
    {
        CGenerator* pFound = nullptr;
        if (m_pModel != nullptr)
        {
            for (CGenerator* pGenerator : m_pModel->m_vGenerators)
            {
                if (pGenerator != nullptr && pGenerator->m_guid == guid)
                {
                    pFound = pGenerator;
                    break;
                }
            }
        }
        if (pFound != nullptr)
            vOut.push_back(pFound);
        else
            vStale.push_back(guid);
    }
    for (const EyeGuid& guid : vStale)
        m_setGuids.erase(guid);
}

void SGeneratorSet::Resolve(std::set<CGenerator*>& setOut)
{
    std::vector<CGenerator*> vFound;
    ResolveList(vFound);
    setOut.insert(vFound.begin(), vFound.end());
}

void SGeneratorSet::SelectGenerators()
{
    std::vector<CGenerator*> vFound;
    ResolveList(vFound);
    // Adds to the current selection; nothing is deselected here.
    for (CGenerator* pGenerator : vFound)
        pGenerator->SetSelected(true);
}

void SGeneratorSet::Save(EyeXMLInterface* pXml) const
{
    if (pXml == nullptr || !pXml->AppendChild("Generators"))
        return;
    for (const EyeGuid& guid : m_setGuids)
    {
        // Parent is called only after a successful append, which keeps the cursor level balanced.
        if (!pXml->AppendChild("Generator"))
            continue;
        pXml->WriteBinary("guid", guid.Bytes(), static_cast<int>(sizeof(EyeGuid)));
        pXml->Parent();
    }
    pXml->Parent();
}

// Merges into the existing GUIDs without clearing; duplicates collapse in the set.
void SGeneratorSet::Load(EyeXMLInterface* pXml)
{
    if (pXml == nullptr || !pXml->EnterChild("Generators"))
        return;
    if (pXml->FirstChild())
    {
        do
        {
            // Text nodes between the elements have no "guid" and decode to nothing.
            const std::string strText = pXml->ReadString("guid", std::string());
            EyeGuid guid;
            if (!strText.empty() && EyeBase64Decode(strText, guid.Bytes(), static_cast<int>(sizeof(EyeGuid))))
                m_setGuids.insert(guid);
        } while (pXml->NextSibling());
        pXml->Parent();
    }
    pXml->Parent();
}
