#pragma once
// Node-level edits the way the property bar makes them, and a force that only aligns: shared by the
// leaf kinds' tests of record changes and of alignment.

#include "eye/EyeMath.h"
#include "eye/EyeProperty.h"
#include "eye/EyePropertyContainer.h"
#include "model/graph/ForceObject.h"
#include "model/graph/SplineProperty.h"
#include "support/StandInApp.h"

#include <utility>
#include <vector>

namespace NodeEditTest
{
// Records the property-bar requests while it lives; the wind mode is the one it replaced.
class CBarRequestApp : public CStandInApp
{
  public:
    int GetWindMode() override { return PreviousApp()->GetWindMode(); }
    void RequestPropertyBarUpdate(bool bRebuild, bool bImmediate) override
    {
        m_vRequests.push_back({bRebuild, bImmediate});
    }
    std::vector<std::pair<bool, bool>> m_vRequests;
};

// Gives the row another value, the way the property bar does (a curve's Value 0.5, a Real 0.5 more, a
// choice 1 or else 2), and updates its node.
inline void EditNodeRow(EyeProperty* pRow, EyePropertyContainer* pNode)
{
    if (pRow->IsSplineProperty())
        static_cast<CSplineProperty*>(pRow)->SetValue(0.5f);
    else if (pRow->GetType() == EyeProperty::eReal)
        pRow->SetReal(pRow->GetReal() + 0.5);
    else
        pRow->SetInt(pRow->GetInt() == 1 ? 2 : 1);
    pNode->EyePropertyContainer::Update();
}

// A force that only aligns: in alignment mode it pulls along vPull, otherwise it adds nothing.
class CAlignOnlyForce : public CForceObject
{
  public:
    CAlignOnlyForce(CTreeModel* pModel, const EyeVec3& vPull) : CForceObject(pModel), m_vPull(vPull)
    {
        FindProperty("Force:Type")->SetInt(1);
        FindProperty("Force:Enabled")->SetBool(true);
        FindProperty("Force:Align strength")->SetReal(1.0);
    }
    void ApplyForce(int32_t nModeFlag, int32_t, float, const EyeVec3&, const EyeMatrix3&, const EyeVec3&,
                    const EyeMatrix3&, const EyeVec3&, const EyeVec3&, EyeVec3& rvOut, int32_t) override
    {
        if (nModeFlag == 1)
            rvOut = m_vPull;
    }

  private:
    EyeVec3 m_vPull;
};
} // namespace NodeEditTest
