#pragma once
// CMyLineEdit: a line edit that tells its buddy when it gains the keyboard focus, so that a pane can
// follow which of its fields the user is in.

#include <QLineEdit>

class QLineEdit;

class CCMyLineEditBuddy
{
  public:
    virtual ~CCMyLineEditBuddy() = default;
    // The line edit gained the focus.
    virtual void LineEditFocused(QLineEdit* pEdit) = 0;
};

class CMyLineEdit : public QLineEdit
{
    Q_OBJECT

  public:
    explicit CMyLineEdit(QWidget* pParent = nullptr);

    // The buddy told of the focus; null for none. Not owned.
    void SetBuddy(CCMyLineEditBuddy* pBuddy) { m_pBuddy = pBuddy; }

  protected:
    void focusInEvent(QFocusEvent* pEvent) override;

  private:
    CCMyLineEditBuddy* m_pBuddy = nullptr;
};
