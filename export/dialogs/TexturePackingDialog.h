#pragma once
// The texture packing editor: one row per output texture, each channel of it routed from a material
// map or a constant; accepting writes a packing definition and its generated shader into the user's
// "texture_packing" folder.

#include <QDialog>
#include <QString>
#include <QWidget>

class CNoWheelComboBox;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// One output texture of the editor.
class CTexturePackingTexture : public QWidget
{
    Q_OBJECT

  public:
    explicit CTexturePackingTexture(QWidget* pParent = nullptr);

    // The rows made since the last dialog was constructed (names the default suffixes).
    static int s_nRowCounter;

    // The four lines of the generated shader for output number nIndex (r, g, b, a assignments, the
    // saturate line, and the sRGB line when checked), each ending in a line break.
    QString ShaderLines(int nIndex) const;
    // "AlphaIsOpacity", "RgbIsNormal" or empty, from the alpha and red sources.
    QString MipGenerationFlag() const;
    // "Auto", "Color", "Texture" or "FullTexture".
    QString TypeName() const;

    QGroupBox* m_pGroup = nullptr;
    QLineEdit* m_pSuffix = nullptr;
    QComboBox* m_pType = nullptr;
    QCheckBox* m_pSrgb = nullptr;
    CNoWheelComboBox* m_pFromR = nullptr;
    CNoWheelComboBox* m_pFromG = nullptr;
    CNoWheelComboBox* m_pFromB = nullptr;
    CNoWheelComboBox* m_pFromA = nullptr;
    QComboBox* m_pChannelR = nullptr;
    QComboBox* m_pChannelG = nullptr;
    QComboBox* m_pChannelB = nullptr;
    QComboBox* m_pChannelA = nullptr;
    QToolButton* m_pDelete = nullptr;

  public slots:
    void Delete();
    void FixChannel(int nIndex);

  private:
    void EnableChannels();
};

class CTexturePackingDialog : public QDialog
{
    Q_OBJECT

  public:
    explicit CTexturePackingDialog(QWidget* pParent = nullptr);

    // Writes the definition and its shader for the current rows and returns the definition's name;
    // empty when the name is not a plain file name or a file could not be created.
    QString WriteDefinition();
    // The rows in list order.
    QList<CTexturePackingTexture*> Rows() const;
    // Why the name cannot name a definition ("" when it can): empty, a folder separator or "..".
    static QString NameProblem(const QString& strName);
    // The user's folder the editor writes into ("/"-terminated).
    static QString UserFolder();

    QLabel* m_pLabel = nullptr;
    QLineEdit* m_pName = nullptr;
    QScrollArea* m_pScrollArea = nullptr;
    QWidget* m_pTextures = nullptr;
    QPushButton* m_pAdd = nullptr;

  public slots:
    void Add();
    // Refuses a name that is no plain file name, and asks before an existing definition is replaced.
    void accept() override;

  protected:
    void keyPressEvent(QKeyEvent* pEvent) override;

  private:
    QVBoxLayout* m_pRowLayout = nullptr;
};
