#pragma once
// CAssetMaskPane: the dock in which the user manages the masks of the active tree's model, which
// decide where the children of a generator may grow: the shared list, file and copy operations of
// CAssetImagePane, the current mask's behaviour, type and fuzziness, and one page by its type (the
// slope and elevation limits of a Terrain mask, the U and V limits of a Texcoord mask, the image
// file, channel and preview of an Image mask). Every edit but a change of type recomputes the
// generators that use the mask. Built once by the main window. GUI thread only.

#include "assets/Assets.h"
#include "editors/AssetImagePane.h"

class CDoubleSpinBox;
class QRadioButton;
class QStackedWidget;

class CAssetMaskPane : public CAssetImagePaneOf<CAssets::SMask>
{
    Q_OBJECT

  public:
    // The value spin boxes, in the order of their table.
    enum EValue : int
    {
        eFuzziness,
        eMin1,
        eMax1,
        eMin2,
        eMax2,
        eAbsMin,
        eAbsMax,
        eMinU,
        eMaxU,
        eMinV,
        eMaxV,
        eValueCount
    };

    explicit CAssetMaskPane(QWidget* pParent);
    ~CAssetMaskPane() override;

    // The settings of each mask that decide where children grow, by id (see GetSettingChanges).
    static std::map<int32_t, std::string> GetSettingKeys(const CAssets& rAssets);

  public slots:
    void TypeChanged(int);
    void FuzzinessChanged(double dValue) { ValueChanged(eFuzziness, dValue); }
    void FuzzinessDone() { ValueDone(eFuzziness); }
    void FuzzinessStartScroll() { ValueStart(eFuzziness); }
    void Min1Changed(double dValue) { ValueChanged(eMin1, dValue); }
    void Min1Done() { ValueDone(eMin1); }
    void Min1StartScroll() { ValueStart(eMin1); }
    void Max1Changed(double dValue) { ValueChanged(eMax1, dValue); }
    void Max1Done() { ValueDone(eMax1); }
    void Max1StartScroll() { ValueStart(eMax1); }
    void Min2Changed(double dValue) { ValueChanged(eMin2, dValue); }
    void Min2Done() { ValueDone(eMin2); }
    void Min2StartScroll() { ValueStart(eMin2); }
    void Max2Changed(double dValue) { ValueChanged(eMax2, dValue); }
    void Max2Done() { ValueDone(eMax2); }
    void Max2StartScroll() { ValueStart(eMax2); }
    void AbsMinChanged(double dValue) { ValueChanged(eAbsMin, dValue); }
    void AbsMinDone() { ValueDone(eAbsMin); }
    void AbsMinStartScroll() { ValueStart(eAbsMin); }
    void AbsMaxChanged(double dValue) { ValueChanged(eAbsMax, dValue); }
    void AbsMaxDone() { ValueDone(eAbsMax); }
    void AbsMaxStartScroll() { ValueStart(eAbsMax); }
    void MinUChanged(double dValue) { ValueChanged(eMinU, dValue); }
    void MinUDone() { ValueDone(eMinU); }
    void MinUStartScroll() { ValueStart(eMinU); }
    void MaxUChanged(double dValue) { ValueChanged(eMaxU, dValue); }
    void MaxUDone() { ValueDone(eMaxU); }
    void MaxUStartScroll() { ValueStart(eMaxU); }
    void MinVChanged(double dValue) { ValueChanged(eMinV, dValue); }
    void MinVDone() { ValueDone(eMinV); }
    void MinVStartScroll() { ValueStart(eMinV); }
    void MaxVChanged(double dValue) { ValueChanged(eMaxV, dValue); }
    void MaxVDone() { ValueDone(eMaxV); }
    void MaxVStartScroll() { ValueStart(eMaxV); }
    void EndScroll();
    void Behavior(int i);
    void TerrainRelative(bool bState);
    void TerrainAbsolute(bool bState);

  protected:
    void InsertPreview(COpenGLPreview* pPreview) override;
    std::vector<CAssets::SMask>& Records() const override;
    unsigned AddRecord(const std::string& strName) override;
    void RemoveRecord(unsigned nIndex) override;
    void PrepareFromFile(int i) override;
    void LoadImageAt(int i) override;
    void RefreshModel(const std::set<int32_t>& setIds) override;
    void ShowRecord(int i) override;

  private:
    // A drag on a box records its step when it starts and writes every value through; a typed value
    // records its step and applies when it is confirmed.
    void ValueStart(int nValue);
    void ValueChanged(int nValue, double dValue);
    void ValueDone(int nValue);
    void SetRelative(bool bRelative);

    bool m_bScrolling = false;
    QGridLayout* m_pImageGrid = nullptr;
    CNoWheelComboBox* m_pwBehavior = nullptr;
    CNoWheelComboBox* m_pwType = nullptr;
    QStackedWidget* m_pwStack = nullptr;
    QRadioButton* m_pwRelative = nullptr;
    QRadioButton* m_pwAbsolute = nullptr;
    CDoubleSpinBox* m_apValues[eValueCount] = {};
};
