#include "eye/EyeMultiProperty.h"
#include "eye/EyePropertyContainer.h"
#include "eye/EyeSysApp.h"

namespace
{
// The suffix as printf would format it with one int: "%d" takes the row number, "%%" a percent sign.
std::string FormatSuffix(const std::string& strSuffix, size_t nRow)
{
    std::string strResult;
    for (size_t i = 0; i < strSuffix.size(); ++i)
    {
        if (strSuffix[i] == '%' && i + 1 < strSuffix.size())
        {
            if (strSuffix[i + 1] == 'd')
            {
                strResult += std::to_string(nRow);
                ++i;
                continue;
            }
            if (strSuffix[i + 1] == '%')
            {
                strResult += '%';
                ++i;
                continue;
            }
        }
        strResult += strSuffix[i];
    }
    return strResult;
}
} // namespace

EyeMultiProperty::EyeMultiProperty(const std::string& strName, EyePropertyContainer* pContainer,
                                   const std::vector<std::string>& vColumnSuffixes,
                                   const std::vector<int32_t>& vColumnTypes, bool bPersistent)
    : EyeProperty(strName, pContainer, eInteger, bPersistent), m_bValid(1), m_bFlag1(0), m_bUserRows(1),
      m_uSpareFlags(0), m_vColumnSuffixes(vColumnSuffixes), m_vColumnTypes(vColumnTypes)
{
    if (!ValidateColumns())
    {
        EyePrintf(g_pSysApp, "<error>Multiproperty [%s] in container [%s] is invalid\n", GetName().c_str(),
                  pContainer != nullptr ? pContainer->GetName().c_str() : "(no container)");
        m_vColumnSuffixes.clear();
        m_vColumnTypes.clear();
        m_bValid = 0;
    }
}

EyeMultiProperty::~EyeMultiProperty() = default;

bool EyeMultiProperty::ValidateColumns() const
{
    if (m_vColumnSuffixes.empty() || m_vColumnTypes.empty())
        return false;
    // One type per suffix: a shorter type list would leave columns without a type.
    if (m_vColumnSuffixes.size() != m_vColumnTypes.size())
        return false;
    for (const std::string& strSuffix : m_vColumnSuffixes)
    {
        const size_t nNumber = strSuffix.find("%d");
        if (nNumber == std::string::npos)
            return false;
        // A leading colon is allowed; an inner colon must follow the row number.
        const size_t nColon = strSuffix.empty() ? std::string::npos : strSuffix.find(':', 1);
        if (nColon == std::string::npos)
        {
            if (m_vColumnSuffixes.size() > 1)
                return false;
        }
        else if (nColon < nNumber)
            return false;
    }
    return true;
}

void EyeMultiProperty::SetEditable(bool bEditable)
{
    for (const std::vector<EyeProperty*>& vRow : m_vRows)
    {
        for (EyeProperty* pCell : vRow)
            pCell->SetEditable(bEditable);
    }
}

bool EyeMultiProperty::IsMultiProperty()
{
    return true;
}

std::string EyeMultiProperty::FormatCellName(const std::string& strBase, size_t nColumn, size_t nRow) const
{
    if (nColumn >= m_vColumnSuffixes.size())
        return strBase;
    return strBase + FormatSuffix(m_vColumnSuffixes[nColumn], nRow);
}

EyeProperty* EyeMultiProperty::AddRow()
{
    EyePropertyContainer* pContainer = GetContainer();
    if (!m_bValid || pContainer == nullptr)
        return nullptr;

    const size_t nRow = m_vRows.size();
    const std::string strName = GetName();
    const std::string strLabel = GetLabel();
    // Labels keep their number when an earlier row goes, so the row count may already be the
    // number of a row's labels; the new row takes the next number no row's labels carry, or two
    // rows would share labels (and the property bar, which keys its rows by label, would show
    // neither).
    size_t nLabelRow = nRow;
    const auto LabelTaken = [&](size_t nNumber)
    {
        for (const std::vector<EyeProperty*>& vOther : m_vRows)
            for (size_t c = 0; c < vOther.size() && c < m_vColumnSuffixes.size(); ++c)
                if (vOther[c]->GetLabel() == FormatCellName(strLabel, c, nNumber))
                    return true;
        return false;
    };
    // The nRow rows carry at most nRow numbers, so one of the next nRow + 1 is free unless the
    // labels do not vary with the number at all (a suffix without a real "%d"): then the row count.
    while (LabelTaken(nLabelRow) && nLabelRow < 2 * nRow)
        ++nLabelRow;
    if (LabelTaken(nLabelRow))
        nLabelRow = nRow;
    std::vector<EyeProperty*> vRow;
    for (size_t c = 0; c < m_vColumnSuffixes.size(); ++c)
    {
        const int32_t eType = m_vColumnTypes[c];
        const std::string strCellName = FormatCellName(strName, c, nRow);
        const std::string strCellLabel = FormatCellName(strLabel, c, nLabelRow);
        if (eType > 21)
        {
            // Curve and UV-patch cells are made by the application for generator tables.
            EyeProperty* pCell =
                g_pSysApp != nullptr
                    ? g_pSysApp->CreateRowProperty(eType, pContainer, strCellName, m_bPersistent)
                    : nullptr;
            if (pCell != nullptr)
            {
                pCell->SetLabel(strCellLabel);
                vRow.push_back(pCell);
            }
            continue;
        }
        EyeProperty* pCell = pContainer->CreateProperty(strCellName, eType, m_bPersistent);
        if (pCell == nullptr)
            continue;
        pCell->SetLabel(strCellLabel);
        pCell->m_bRowCell = 1;
        const int nColumn = static_cast<int>(c);
        auto itNames = m_mColumnChoiceNames.find(nColumn);
        if (itNames != m_mColumnChoiceNames.end())
        {
            auto itValues = m_mColumnChoiceValues.find(nColumn);
            pCell->SetChoices(itNames->second, itValues != m_mColumnChoiceValues.end()
                                                   ? itValues->second
                                                   : std::vector<int32_t>());
        }
        if (c < m_vDefaults.size())
            pCell->SetValue(m_vDefaults[c]);
        if (c < m_vColumnEditable.size())
            pCell->m_bEditable = m_vColumnEditable[c];
        vRow.push_back(pCell);
    }

    // A row missing a cell is no row: the cells made for it go again, or they would stay behind as
    // properties of their own that files store and every later read adds once more.
    if (vRow.size() != m_vColumnSuffixes.size())
    {
        for (EyeProperty* pCell : vRow)
            pContainer->DeleteProperty(pCell);
        return nullptr;
    }
    m_vRows.push_back(vRow);
    m_bModified = 1;
    pContainer->DispatchChange(eValueChanged | eStructureChanged, this);
    return vRow.front();
}

void EyeMultiProperty::RemoveRow(int nRow)
{
    EyePropertyContainer* pContainer = GetContainer();
    if (!m_bValid || pContainer == nullptr || m_vRows.empty())
        return;
    if (nRow != -1 && (nRow < 0 || static_cast<size_t>(nRow) >= m_vRows.size()))
        return;
    const size_t nIndex = (nRow == -1) ? m_vRows.size() - 1 : static_cast<size_t>(nRow);

    const std::vector<EyeProperty*> vRemoved = m_vRows[nIndex];
    m_vRows.erase(m_vRows.begin() + static_cast<std::ptrdiff_t>(nIndex));
    for (EyeProperty* pCell : vRemoved)
        pContainer->DeleteProperty(pCell);

    // Later rows move up one number; their labels keep the number they were made with.
    const std::string strName = GetName();
    for (size_t r = nIndex; r < m_vRows.size(); ++r)
    {
        for (size_t c = 0; c < m_vRows[r].size(); ++c)
            m_vRows[r][c]->SetName(FormatCellName(strName, c, r));
    }
    m_bModified = 1;
    pContainer->DispatchChange(eValueChanged | eStructureChanged, this);
}

void EyeMultiProperty::SetDefaultValues(const std::vector<EyePropertyValue>& vValues)
{
    if (vValues.size() != m_vColumnSuffixes.size())
    {
        EyePrintf(g_pSysApp,
                  "<error>EyeMultiProperty (%s): size of default values (%zd) does not match size of "
                  "children (%zd).\n",
                  GetFullName().c_str(), vValues.size(), m_vColumnSuffixes.size());
        return;
    }
    m_vDefaults = vValues;
}

void EyeMultiProperty::SetColumnChoices(int nColumn, const std::vector<std::string>& vNames,
                                        const std::vector<int32_t>& vValues,
                                        const std::vector<bool>& vKeepRowChoices)
{
    if (nColumn < 0 || static_cast<size_t>(nColumn) >= m_vColumnTypes.size() ||
        m_vColumnTypes[nColumn] != eInteger)
    {
        EyePrintf(g_pSysApp, "<error>EyeMultiProperty (%s): index %d is out of range or not an int type.\n",
                  GetFullName().c_str(), nColumn);
        return;
    }
    m_mColumnChoiceNames[nColumn] = vNames;
    m_mColumnChoiceValues[nColumn] = vValues;
    m_vKeepRowChoices = vKeepRowChoices;
    const bool bKeep = static_cast<size_t>(nColumn) < m_vKeepRowChoices.size() && m_vKeepRowChoices[nColumn];
    if (bKeep)
        return;
    for (const std::vector<EyeProperty*>& vRow : m_vRows)
    {
        if (static_cast<size_t>(nColumn) < vRow.size())
            vRow[nColumn]->SetChoices(vNames, vValues);
    }
}

std::vector<EyeProperty*> EyeMultiProperty::GetRow(int nRow) const
{
    if (!m_bValid || nRow < 0 || static_cast<size_t>(nRow) >= m_vRows.size())
        return {};
    return m_vRows[nRow];
}

EyeProperty* EyeMultiProperty::GetChild(int nRow, int nColumn) const
{
    if (!m_bValid || nRow < 0 || static_cast<size_t>(nRow) >= m_vRows.size() || nColumn < 0 ||
        static_cast<size_t>(nColumn) >= m_vRows[nRow].size())
        return nullptr;
    return m_vRows[nRow][nColumn];
}

EyeProperty* EyeMultiProperty::GetChildAt(int nIndex) const
{
    const int nColumns = static_cast<int>(m_vColumnSuffixes.size());
    if (!m_bValid || nColumns == 0 || nIndex < 0)
        return nullptr;
    return GetChild(nIndex / nColumns, nIndex % nColumns);
}

std::vector<EyeProperty*> EyeMultiProperty::GetAllChildren() const
{
    std::vector<EyeProperty*> vAll;
    if (!m_bValid)
        return vAll;
    for (const std::vector<EyeProperty*>& vRow : m_vRows)
        vAll.insert(vAll.end(), vRow.begin(), vRow.end());
    return vAll;
}
