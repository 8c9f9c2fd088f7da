#pragma once
// CMyLineEdit: a line edit that tells a partner object when it gets the keyboard focus, and lets its
// owner announce a name it filled in as if the user had finished typing it.

#include <QLineEdit>

// The partner of a CMyLineEdit; told when the edit gets the focus.
class CCMyLineEditBuddy
{
  public:
    virtual ~CCMyLineEditBuddy();
    virtual void LineEditFocused(QLineEdit* pEdit);
};

class CMyLineEdit : public QLineEdit
{
    Q_OBJECT

  public:
    explicit CMyLineEdit(QWidget* pParent = nullptr);

    // Not owned; null for none.
    CCMyLineEditBuddy* m_pBuddy = nullptr;

    // Emits editingFinished(), so that the handler for typed names runs for a name set by code.
    void EmitEditingFinished();

  protected:
    void focusInEvent(QFocusEvent* pEvent) override;
};
