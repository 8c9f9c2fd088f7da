#pragma once
// The link between a parent generator and a child generator of the generation graph.

#include "eye/EyeInput.h"
#include "model/GrovixBaseObject.h"

class CGenerator;
class CTreeModel;

class CLink : public EyeInput, public CGrovixBaseObject
{
  public:
    explicit CLink(CTreeModel* pModel);
    ~CLink() override;

    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;

    void SetParentGenerator(CGenerator* pGenerator) { m_pParentGenerator = pGenerator; }
    void SetChildGenerator(CGenerator* pGenerator) { m_pChildGenerator = pGenerator; }
    // The source of the link (the parent generator) and its target (the child generator).
    CGenerator* GetParentGenerator() const { return m_pParentGenerator; }
    CGenerator* GetChildGenerator() const { return m_pChildGenerator; }
    CTreeModel* GetTreeModel() const { return m_pTreeModel; }

  private:
    CTreeModel* m_pTreeModel;
    CGenerator* m_pParentGenerator = nullptr;
    CGenerator* m_pChildGenerator = nullptr;
};
