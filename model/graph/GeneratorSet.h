#pragma once
// The generators a force object refers to (the generators whose nodes form a Geometry force, or on
// which a force acts), kept by object GUID so that the set survives saving, loading and undo. GUIDs of
// generators that no longer exist stay until the set is next resolved.

#include "eye/EyeGuid.h"

#include <cstdint>
#include <set>
#include <vector>

class CGenerator;
class CTreeModel;
class EyeSandboxIcon;
class EyeXMLInterface;

struct SGeneratorSet
{
    SGeneratorSet() = default;

    // The model whose generators Resolve searches.
    void SetModel(CTreeModel* pModel) { m_pModel = pModel; }
    // Adds the object's GUID (nothing for null).
    void Insert(const EyeSandboxIcon* pObject);
    // Removes the object's GUID when it is in the set.
    void Erase(const EyeSandboxIcon* pObject);
    void Clear() { m_setGuids.clear(); }
    // The object's GUID is in the set.
    bool Contains(const EyeSandboxIcon* pObject) const;
    uint32_t GetCount() const { return static_cast<uint32_t>(m_setGuids.size()); }

    // The model's generators whose GUID is in the set; GUIDs without a generator are dropped.
    void Resolve(std::set<CGenerator*>& setOut);
    // The same in GUID order.
    void ResolveList(std::vector<CGenerator*>& vOut);
    // Selects every generator of the set.
    void SelectGenerators();

    // "Generators" with one "Generator" element per GUID, each holding "guid" in base64.
    void Save(EyeXMLInterface* pXml) const;
    // Adds the GUIDs stored under "Generators" at the cursor (nothing without that element).
    void Load(EyeXMLInterface* pXml);

    CTreeModel* m_pModel = nullptr;
    // Ordered by byte-wise comparison.
    std::set<EyeGuid> m_setGuids;
};
