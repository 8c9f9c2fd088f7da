#pragma once
// By-name snapshots of property values (the property clipboard, and settings carried across a
// rebuild of an object) and the collection switches every generator shows.

#include "eye/EyeBezierSpline.h"
#include "eye/EyeProperty.h"

#include <string>
#include <vector>

class EyePropertyContainer;

// A by-name snapshot of one property: enough to restore a curve property (values, curves, profile,
// enabled flag), a choice property, a plain value or the row count of a multi-property.
struct SPropertyValue
{
    std::string m_strName;
    // Curve properties.
    float m_fValue = 0.0f;
    float m_fVariance = 0.0f;
    std::vector<EyeBezierSpline> m_vecCurves;
    EyeBezierSpline m_Profile;
    bool m_bEnabled = false;
    // Other properties.
    bool m_bMulti = false;
    EyePropertyValue m_Value;
    int m_nChildCount = 0;
    bool m_bSpline = false;
    bool m_bHasChoices = false;
    int m_nType = 0;
    std::vector<std::string> m_vecChoiceNames;
    std::vector<int> m_vecChoiceValues;
};

// The program's property clipboard, filled by the property bar's copy commands and by the wind
// object's and the light's own copies, read by the paste of the tree model (CTreeModel::PasteProperties)
// and by those two objects' pastes, and the label of what was copied last ("All" after copying all
// visible rows, "Fan object" or "Light object" after an object's copy). It lives only while the program
// runs.
extern std::vector<SPropertyValue> g_vecPropertyClipboard;
extern std::string g_strClipboardSource;

// Replaces the property clipboard with a snapshot of every property of the list, labelled strSource.
void CopyToPropertyClipboard(const std::vector<EyeProperty*>& vProperties, const std::string& strSource);
// True when the property clipboard holds values and its label is strSource.
bool PropertyClipboardHolds(const std::string& strSource);

// Appends the snapshot of the property (nothing for null). A curve property without a profile curve
// gets one first.
void CapturePropertyValue(EyeProperty* pProperty, std::vector<SPropertyValue>& vOut);
// Writes the snapshot into every property of the list that carries its name. A multi-property that
// has fewer rows gets rows added, and their cells are appended to the list.
void ApplyPropertyValue(const SPropertyValue& value, std::vector<EyeProperty*>& vProperties);

// One collection switch of an object.
struct SCollectionProperty
{
    int m_nCollectionId = 0;
    // The Boolean property, owned by the object's container.
    EyeProperty* m_pProperty = nullptr;
    // The tick remembered while the list is rebuilt; -1 in a fresh entry.
    int m_nValue = -1;
};

// The model's description of one collection.
struct SCollectionRecord
{
    std::string m_strName;
    int m_nId = 0;
};

// Replaces the object's collection switches (prefix + collection name) with one per collection, in
// the collections' order, keeping every tick with its collection id.
void UpdateCollectionProperties(EyePropertyContainer* pObject, std::vector<SCollectionProperty>& vList,
                                const std::vector<SCollectionRecord>& vCollections,
                                const std::string& strPrefix);
// True as soon as one switch is on.
bool AnyCollectionTicked(const std::vector<SCollectionProperty>& vList);
// Appends the ids of the ticked collections in list order.
void GetTickedCollections(const std::vector<SCollectionProperty>& vList, std::vector<int>& vIds);
