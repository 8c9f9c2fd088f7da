#pragma once
#include "eye/EyeProperty.h"
#include "eye/EyePropertyContainer.h"
#include <functional>
#include <string>
#include <vector>

// A concrete property container for tests: counts computes and driving-property calls, records
// which properties were modified when Compute ran, and lets a test mark one property as driving.
class CTestContainer : public EyePropertyContainer
{
  public:
    explicit CTestContainer(const std::string& strName = "Container") { SetName(strName); }

    EyeGuid GetClassGuid() const override
    {
        EyeGuid guid;
        guid.m_uData1 = 0x7E57C0DE;
        return guid;
    }
    std::string GetClassName() const override { return "TestContainer"; }

    void Compute() override
    {
        ++m_nComputeCount;
        m_vModifiedAtCompute.clear();
        for (EyeProperty* pProperty : m_vProperties)
        {
            if (pProperty->m_bModified)
                m_vModifiedAtCompute.push_back(pProperty->GetName());
        }
        if (m_fnOnCompute)
            m_fnOnCompute();
    }
    bool IsDrivingProperty(EyeProperty* pProperty) override
    {
        return pProperty != nullptr && pProperty == m_pDriving;
    }
    void OnPropertyChanged(EyeProperty* pProperty) override
    {
        ++m_nPropertyChangedCount;
        m_bDirtyWhenChanged = IsDirty();
        if (m_fnOnChanged)
            m_fnOnChanged(pProperty);
    }

    int m_nComputeCount = 0;
    int m_nPropertyChangedCount = 0;
    bool m_bDirtyWhenChanged = false;
    std::vector<std::string> m_vModifiedAtCompute;
    EyeProperty* m_pDriving = nullptr;
    std::function<void()> m_fnOnCompute;
    std::function<void(EyeProperty*)> m_fnOnChanged;
};

// The names of the container's properties in list order.
inline std::vector<std::string> PropertyNames(const EyePropertyContainer& container)
{
    std::vector<EyeProperty*> vProperties;
    container.GetProperties(vProperties, false);
    std::vector<std::string> vNames;
    for (EyeProperty* pProperty : vProperties)
        vNames.push_back(pProperty->GetName());
    return vNames;
}
