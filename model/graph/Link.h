#pragma once
// The edge of the generator graph: from a parent generator (whose nodes carry the children) to a
// child generator (whose nodes grow on the parent's nodes). Owned by the tree model.

#include "eye/EyeInput.h"
#include "model/graph/GrovixBaseObject.h"

class CGenerator;
class CTreeModel;

class CLink : public EyeInput, public CGrovixBaseObject
{
  public:
    explicit CLink(CTreeModel* pOwner);
    ~CLink() override;

    // Deletes the child generator's nodes and invalidates the parent generator's before the link goes.
    void Release() override;
    EyeGuid GetClassGuid() const override;
    std::string GetClassName() const override;

    // Each stores its end and renames the link "parent->child".
    virtual void SetParent(CGenerator* pParent);
    virtual void SetChild(CGenerator* pChild);
    virtual CGenerator* GetParent() const;
    virtual CGenerator* GetChild() const;

    CTreeModel* GetOwner() const { return m_pOwner; }

  private:
    void Rename();

    CGenerator* m_pParentGenerator = nullptr;
    CGenerator* m_pChildGenerator = nullptr;
    CTreeModel* m_pOwner = nullptr;
};
