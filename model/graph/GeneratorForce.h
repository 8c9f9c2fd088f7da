#pragma once
// A generator's binding to one scene force: the strength curve property through which the user
// switches the force on for the generator and shapes its strength. Kept position by position in
// step with the model's force list and with the nodes' own bindings.

#include "eye/EyeGuid.h"

#include <cstdint>
#include <string>

class CForceObject;
class CSplineProperty;
class EyePropertyContainer;

struct SGeneratorForce
{
    // Copies the strength curve's enabled switch into the remembered state; true when it changed.
    bool Refresh();
    // The strength property was edited since the generator last computed.
    bool IsStrengthModified() const;
    // The strength curve is switched on.
    bool IsEnabled() const;
    // Switched on and the force turns orientations ("Force:Align strength" above 0).
    bool IsAligning() const;
    // Switched on and the force only pushes (align strength 0 or below).
    bool IsDeflecting() const;
    // Flips the remembered enabled state.
    void ToggleEnabled() { m_bWasEnabled = !m_bWasEnabled; }
    // Binds the entry to a force: pointer, GUID and current name.
    void Bind(CForceObject* pForce);
    // m_nSetIndex from the strength property's force-behaviour ID (CForceObject::FindBehaviorIndex).
    void RefreshBehaviorIndex();

    // Container that holds the strength property.
    EyePropertyContainer* m_pOwner = nullptr;
    // "Forces:" + force name, labelled "Forces:Forces:" + force name; owned by the owner's container.
    CSplineProperty* m_pStrengthProperty = nullptr;
    // The scene force; not owned.
    CForceObject* m_pForce = nullptr;
    EyeGuid m_guidForce;
    std::string m_strForceName;
    std::string m_strPrefix;
    // Position of the chosen behaviour in the force's behaviour records (0 when none is chosen).
    int32_t m_nSetIndex = 0;
    // The strength curve's enabled switch as last refreshed.
    bool m_bWasEnabled = false;
};
