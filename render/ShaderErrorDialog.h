#pragma once
// The modal dialog that shows a shader build error: the error text and, for compile errors, the whole
// source as compiled with the line the error names selected. Retry accepts, Abort rejects.

#include <QDialog>

class QLabel;
class QGroupBox;
class CCodeEdit;

class CShaderErrorDialog : public QDialog
{
  public:
    CShaderErrorDialog(const QString& strError, const QString& strSource, QWidget* pParent);

    // The line number an error text names: of the parts between runs of non-word characters, the
    // second integer met, or the first when the walk ends after it; -1 when the last part read is
    // not an integer.
    static int FindErrorLine(const QString& strError);

    QLabel* m_pError = nullptr;
    QGroupBox* m_pDetailsBox = nullptr;
    // The source with line numbers and highlighting, read-only.
    CCodeEdit* m_pDetails = nullptr;

  protected:
    // Centres the cursor line and scrolls the source back to its left edge.
    void showEvent(QShowEvent* pEvent) override;
};
