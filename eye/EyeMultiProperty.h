#pragma once
#include "eye/EyeProperty.h"
#include <map>

// A table property: rows of cell properties, one per column, that live in the container's list
// like any other property. A cell is named after the table, the column suffix (a printf format
// with "%d" for the row number) and the row number: suffix ":Set %d:Name" under "Behavior:Actions"
// names the first row's cell "Behavior:Actions:Set 0:Name". The table's own Integer value is unused.
class EyeMultiProperty : public EyeProperty
{
  public:
    EyeMultiProperty(const std::string& strName, EyePropertyContainer* pContainer,
                     const std::vector<std::string>& vColumnSuffixes,
                     const std::vector<int32_t>& vColumnTypes, bool bPersistent);
    ~EyeMultiProperty() override;

    // Applies the state to every cell of every row; the table's own flag stays.
    void SetEditable(bool bEditable) override;
    bool IsMultiProperty() override;

    // Appends one row and returns its first cell (null when nothing was added).
    EyeProperty* AddRow();
    // Removes one row (-1: the last one) and renumbers the rows after it.
    void RemoveRow(int nRow);
    // One raw value per column for new cells.
    void SetDefaultValues(const std::vector<EyePropertyValue>& vValues);
    void SetColumnChoices(int nColumn, const std::vector<std::string>& vNames,
                          const std::vector<int32_t>& vValues, const std::vector<bool>& vKeepRowChoices);

    size_t GetRowCount() const { return m_vRows.size(); }
    size_t GetColumnCount() const { return m_vColumnSuffixes.size(); }
    std::vector<EyeProperty*> GetRow(int nRow) const;
    EyeProperty* GetChild(int nRow, int nColumn) const;
    EyeProperty* GetChildAt(int nIndex) const;
    std::vector<EyeProperty*> GetAllChildren() const;

    // Reads "MultiPropertyChildren" at the cursor of the table's record and removes last rows or
    // adds rows until the count matches. A count below 0 or above nMaxRows (a damaged document) is
    // reported and leaves the table unchanged; answers false then.
    bool LoadRowCount(EyeXMLInterface* pXml, size_t nMaxRows);

    // The cell name of a column for a row: table name + suffix formatted with the row number.
    std::string FormatCellName(const std::string& strBase, size_t nColumn, size_t nRow) const;

    // Per-column m_bEditable state of new cells (columns beyond its end are left editable).
    std::vector<bool> m_vColumnEditable;
    // The property bar refuses to add rows beyond this count; -1: no limit.
    int32_t m_nMaxRows = -1;
    // Flag word. Set at construction; cleared when the column description is invalid.
    uint16_t m_bValid : 1;
    uint16_t m_bFlag1 : 1;
    // The property bar offers buttons that add and remove rows.
    uint16_t m_bUserRows : 1;
    uint16_t m_uSpareFlags : 13;

  private:
    bool ValidateColumns() const;

    std::vector<std::vector<EyeProperty*>> m_vRows;
    std::vector<std::string> m_vColumnSuffixes;
    std::vector<int32_t> m_vColumnTypes;
    std::vector<EyePropertyValue> m_vDefaults;
    std::vector<bool> m_vKeepRowChoices;
    std::map<int, std::vector<std::string>> m_mColumnChoiceNames;
    std::map<int, std::vector<int32_t>> m_mColumnChoiceValues;
};
