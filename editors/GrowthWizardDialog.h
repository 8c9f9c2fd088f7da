#pragma once
// CGrowthWizardDialog: "Growth Wizard", the choice of growth style (Grow or Reveal) with which the main
// window prepares the active model for a growth animation. It only collects the choice.

#include <QDialog>

class QRadioButton;

class CGrowthWizardDialog : public QDialog
{
    Q_OBJECT

  public:
    explicit CGrowthWizardDialog(QWidget* pParent);

    // Whether "Reveal" is chosen (Grow is the default every time the dialog is built).
    bool IsReveal() const;

  private:
    QRadioButton* m_pwGrow = nullptr;
    QRadioButton* m_pwReveal = nullptr;
};
