#pragma once
// The progress window of every export (drawn message and bar, one Cancel button) and a general
// progress window with a label, a standard bar and an optional Cancel button.

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;

class CExportProgressDialog : public QDialog
{
    Q_OBJECT

  public:
    explicit CExportProgressDialog(QWidget* pParent);

    // Message "Exporting mesh", fraction 0, cancel flag cleared.
    void Reset();

    QString m_strMessage;
    float m_fCurrent = 0.0f;
    bool m_bCanceled = false;

  public slots:
    void SetCurrentMessage(QString strMessage);
    // Keeps the value within 0..1 (anything not above 0 is 0).
    void SetCurrent(float fPercentage);
    void Cancel();

  protected:
    void paintEvent(QPaintEvent* pEvent) override;
};

class CProgressDialog : public QDialog
{
    Q_OBJECT

  public:
    // A maximum of 0 or less makes the bar a busy indicator whose value is never set.
    CProgressDialog(QWidget* pParent, int nMaximum, bool bCancelButton);

    void SetProgress(int nValue, const QString& strText);
    bool IsCanceled() const { return m_bCanceled; }

    QLabel* m_pLabel = nullptr;
    QProgressBar* m_pProgressBar = nullptr;
    bool m_bBusyIndicator = false;
    bool m_bCanceled = false;

  public slots:
    void Cancel();
};
