#pragma once
// The base of node kinds that so far have only their identity: a type key, a class GUID and the
// GUID their generators report. Such a kind registers with the node factory, so that the model has
// its template and files can name it, and places nothing: it has no property records, no seeds,
// and children cannot attach to it.

#include "model/graph/Node.h"

struct SNodeKindIdentity
{
    const char* m_szTypeKey;
    unsigned char m_aClassGuid[16];
    unsigned char m_aGeneratorGuid[16];
};

class CPlainNodeKind : public CNode
{
  public:
    EyeGuid GetClassGuid() const override;
    // The type key.
    std::string GetClassName() const override;
    std::string GetTypeName() const override;
    EyeGuid GetKindGuid() const override;
    CNode** CreateInstanceArray(int32_t nCount) override;
    const std::vector<std::string>& GetRandomSeedNames() override;
    TPropertyRecords& GetPropertyRecords() override;
    const std::vector<int32_t>& GetPropertyOrder() override;
    TPropertyRecordMap& GetPropertyRecordMap() override;
    bool AttachChild(float fPercent, float fAngle, int32_t nAnchorIndex, EyeVec3& rvPosition,
                     EyeMatrix3& rmatStartFrame, EyeMatrix3& rmatAttachFrame, float& rfPathValue,
                     float& rfRadius, void* pContext, uint32_t uiSeedId, CGenerator* pGenerator,
                     bool bFlag) override;

  protected:
    virtual const SNodeKindIdentity& GetIdentity() const = 0;
};

// The instance operations of a plain kind TKind.
template <class TKind> class TPlainNodeKind : public CPlainNodeKind
{
  public:
    CNode* CreateInstance(int32_t, CGenerator*) override { return new TKind; }
    size_t GetInstanceSize() override { return sizeof(TKind); }
};
