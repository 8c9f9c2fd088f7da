// Document form of properties and GUIDs.
#include "eye/EyeInterpColorProperty.h"
#include "eye/EyeMultiProperty.h"
#include "eye/EyePlugin.h"
#include "eye/EyeProperty.h"
#include "eye/EyePropertyContainer.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "eye/ProgramConstants.h"
#include <algorithm>
#include <cstdio>
#include <utility>

namespace
{
// Hexadecimal as colours are stored: each character shifts the value by 4 bits and adds its digit;
// characters that are no hexadecimal digits add nothing.
uint32_t ParseColorText(const std::string& strText)
{
    uint32_t uValue = 0;
    for (char c : strText)
    {
        // The shift happens for every character, so a foreign one still takes up a digit: "1g2"
        // goes 0x1, 0x10, 0x102. Beyond eight characters the earliest digits are shifted out of
        // the 32 bits.
        uValue <<= 4;
        if (c >= '0' && c <= '9')
            uValue += static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            uValue += static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            uValue += static_cast<uint32_t>(c - 'A' + 10);
    }
    return uValue;
}

const char* RecordElementName(EyeProperty* pProperty)
{
    // The spline test comes first and so wins over the type. LoadProperties matches records by
    // their "Name" alone and never looks at the element name chosen here.
    if (pProperty->IsSplineProperty())
        return "SplineProperty";
    if (pProperty->GetType() == EyeProperty::eUvPatch)
        return "UvPatchProperty";
    return "Property";
}
} // namespace

bool EyeProperty::SaveValue(EyeXMLInterface* pXml)
{
    if (pXml == nullptr)
        return false;
    switch (m_eType)
    {
    case eBoolean:
        return pXml->WriteBool("Value", GetBool());
    case eInteger:
        return pXml->WriteInt("Value", GetInt());
    case eReal:
        // The stored value is a float: nine significant digits give it back exactly.
        return pXml->WriteFloat("Value", static_cast<float>(GetReal()));
    case eString:
        return pXml->WriteString("Value", GetString());
    case eFilename:
    case eFolder:
    {
        // An empty path writes no "Value" at all and still counts as success; LoadValue turns the
        // missing value back into an empty string.
        const std::string strPath = GetString();
        if (strPath.empty())
            return true;
        return pXml->WriteString("Value",
                                 g_pSysApp != nullptr ? g_pSysApp->MakeRelativePath(strPath) : strPath);
    }
    case eColor:
    {
        // At most eight digits and the terminator are needed. Leading zeros are not written, so
        // 0x0000FF80 becomes "ff80", which ParseColorText reads back to the same number.
        char szText[16];
        std::snprintf(szText, sizeof(szText), "%x", GetColor());
        return pXml->WriteString("Value", szText);
    }
    // Other types have no single value to store. Their record consists of the name and, for
    // tables, the row count.
    default:
        return true;
    }
}

bool EyeProperty::LoadValue(EyeXMLInterface* pXml)
{
    if (pXml == nullptr)
        return false;
    // The constant serves as the default that marks a missing value, so a stored text equal to it
    // also counts as missing.
    const std::string strText = pXml->ReadString("Value", g_strUnknownGuid);
    const bool bPresent = strText != g_strUnknownGuid;
    switch (m_eType)
    {
    case eBoolean:
        if (bPresent)
            SetBool(pXml->ReadBool("Value", false));
        return bPresent;
    case eInteger:
        if (bPresent)
            SetInt(pXml->ReadInt("Value", 0));
        return bPresent;
    case eReal:
        if (bPresent)
            SetReal(pXml->ReadDouble("Value", 0.0));
        return bPresent;
    case eString:
        if (bPresent)
            SetString(strText);
        return bPresent;
    case eFilename:
    case eFolder:
        // Unlike the other types, a missing path is a valid state and clears the property,
        // mirroring what SaveValue leaves out.
        if (!bPresent)
            SetString(std::string());
        else
            SetString(g_pSysApp != nullptr ? g_pSysApp->MakeAbsolutePath(strText) : strText);
        return true;
    case eColor:
        if (bPresent)
            SetColor(ParseColorText(strText));
        return bPresent;
    default:
        return true;
    }
}

bool EyeMultiProperty::LoadRowCount(EyeXMLInterface* pXml, size_t nMaxRows)
{
    if (pXml == nullptr || !m_bValid)
        return false;
    // A record without a count reads as 0, which empties the table.
    const int nRows = pXml->ReadInt("MultiPropertyChildren", 0);
    // Checked before any row is touched, so a bad count changes nothing. The limit keeps a damaged
    // document from asking for an enormous table: with 12 records in the block, 12 rows pass and
    // 13 are refused.
    if (nRows < 0 || static_cast<size_t>(nRows) > nMaxRows)
    {
        EyePrintf(
            g_pSysApp,
            "<error>Multiproperty [%s] has an invalid row count [%d] in the document (at most %zu); its rows "
            "are left unchanged.\n",
            GetFullName().c_str(), nRows, nMaxRows);
        return false;
    }
    // Only the difference is removed or added, so rows that exist on both sides survive. Both
    // loops rely on each successful call changing the size of m_vRows.
    while (m_vRows.size() > static_cast<size_t>(nRows))
        RemoveRow(-1);
    while (m_vRows.size() < static_cast<size_t>(nRows))
    {
        // A row that cannot be made (its cells come from the application) ends the loop.
        if (AddRow() == nullptr)
            return false;
    }
    return true;
}

bool EyePropertyContainer::SaveProperties(EyeXMLInterface* pXml)
{
    if (pXml == nullptr || !pXml->AppendChild("Properties"))
        return false;
    // Walks a copy, so a virtual call that changes the container's list cannot invalidate the
    // loop.
    const std::vector<EyeProperty*> vProperties = m_vProperties;
    for (EyeProperty* pProperty : vProperties)
    {
        if (!pProperty->m_bPersistent || IsDrivingProperty(pProperty))
            continue;
        pXml->AppendChild(RecordElementName(pProperty));
        pXml->WriteString("Name", pProperty->GetName());
        if (pProperty->IsMultiProperty())
            pXml->WriteInt("MultiPropertyChildren",
                           static_cast<int>(static_cast<EyeMultiProperty*>(pProperty)->GetRowCount()));
        pProperty->SaveValue(pXml);
        pXml->Parent();
    }
    // Leaves "Properties" itself; the call inside the loop left each record. Every AppendChild
    // needs its matching Parent, or the next record would be nested in the previous one.
    pXml->Parent();
    return true;
}

bool EyePropertyContainer::LoadProperties(EyeXMLInterface* pXml)
{
    if (pXml == nullptr || !pXml->EnterChild("Properties"))
        return false;

    // The records, counted first: a table cannot have more rows than the block has records.
    size_t nRecords = 0;
    // The cursor goes down only if there is a child, so Parent is called only in that case. An
    // empty block leaves the count at 0, skips both passes and still succeeds.
    if (pXml->FirstChild())
    {
        do
            ++nRecords;
        while (pXml->NextSibling());
        pXml->Parent();
    }

    // Indexed by the record's position in the block, so the second pass takes up only what the
    // first could not place.
    std::vector<bool> vApplied(nRecords, false);
    std::vector<std::pair<EyeProperty*, uint32_t>> vComposite;
    // If record 0 names a property that exists only once record 1 has set its table's row count,
    // pass one skips record 0 and applies record 1; pass two then finds the property and reads
    // record 0.
    for (int nPass = 0; nPass < 2 && nRecords > 0; ++nPass)
    {
        bool bAnyApplied = false;
        size_t nIndex = 0;
        pXml->FirstChild();
        do
        {
            // In a do-while loop, continue jumps to the condition, so skipping a record still
            // advances nIndex and the cursor together.
            if (vApplied[nIndex])
                continue;
            const std::string strName = pXml->ReadString("Name", g_strUnknownGuid);
            EyeProperty* pProperty = strName != g_strUnknownGuid ? FindProperty(strName) : nullptr;
            if (pProperty == nullptr)
                continue;
            // Rows are set before the value and within the pass, so later records can already find
            // properties the new rows bring.
            if (pProperty->IsMultiProperty())
                static_cast<EyeMultiProperty*>(pProperty)->LoadRowCount(pXml, nRecords);
            if (pProperty->m_bComposite && pProperty->GetType() == EyeProperty::eColor)
            {
                // Interpolated colours are set once their companions are in place.
                const std::string strText = pXml->ReadString("Value", g_strUnknownGuid);
                if (strText != g_strUnknownGuid)
                    vComposite.emplace_back(pProperty, ParseColorText(strText));
            }
            else
                pProperty->LoadValue(pXml);
            // Set even when the value was missing or the row count was refused: a record whose
            // property was found is not tried twice.
            vApplied[nIndex] = true;
            bAnyApplied = true;
        } while (++nIndex < nRecords && pXml->NextSibling());
        pXml->Parent();
        // Compute may create further properties from the values just read, which the next pass can
        // then look up.
        if (bAnyApplied)
            Update();
    }
    if (!vComposite.empty())
    {
        for (const auto& [pProperty, uColor] : vComposite)
        {
            // The pointers were collected before Update ran, and that may have deleted some of the
            // properties. The search compares addresses only, so a stale pointer is dropped
            // without being dereferenced.
            if (std::find(m_vProperties.begin(), m_vProperties.end(), pProperty) != m_vProperties.end())
                pProperty->SetColor(uColor);
        }
        Update();
    }
    pXml->Parent();
    return true;
}

bool EyeWriteGuid(EyeXMLInterface* pXml, const std::string& strName, const EyeGuid& guid)
{
    if (pXml == nullptr)
        return false;
    return pXml->WriteBinary(strName, guid.Bytes(), static_cast<int>(sizeof(EyeGuid)));
}

bool EyeReadGuid(EyeXMLInterface* pXml, const std::string& strName, EyeGuid& guid)
{
    // A missing entry returns false silently; only an entry that is present but unreadable is
    // reported below.
    if (pXml == nullptr || pXml->GetBinaryLength(strName) < 0)
        return false;
    // Read into a local first, so a failed or partial read never reaches the caller's GUID.
    EyeGuid read;
    if (!pXml->ReadBinary(strName, read.Bytes(), static_cast<int>(sizeof(EyeGuid))))
    {
        EyePrintf(g_pSysApp,
                  "<error>The value of [%s] is no valid GUID (\"%s\"); the GUID is left unchanged.\n",
                  strName.c_str(), pXml->ReadString(strName, std::string()).c_str());
        return false;
    }
    guid = read;
    return true;
}
