#pragma once
// CAssetDisplacementPane: the dock in which the user manages the displacement assets of the active
// tree's model (images whose grey levels displace branch geometry): the shared list, file and copy
// operations of CAssetImagePane, and the current displacement's smoothing, brightness, contrast and
// normalise flag with a preview of the processed image. Every change processes the image again and
// recomputes the generators that use the displacement. Built once by the main window. GUI thread only.

#include "assets/Assets.h"
#include "editors/AssetImagePane.h"

class CClickSlider;
class QCheckBox;

class CAssetDisplacementPane : public CAssetImagePaneOf<CAssets::SRoughness>
{
    Q_OBJECT

  public:
    explicit CAssetDisplacementPane(QWidget* pParent);
    ~CAssetDisplacementPane() override;

    // The settings of each displacement that make its image, by id (see GetSettingChanges).
    static std::map<int32_t, std::string> GetSettingKeys(const CAssets& rAssets);

  public slots:
    void SmoothChange(int);
    void BrightnessChange(int);
    void ContrastChange(int);
    void NormalizeChange();

  protected:
    void InsertPreview(COpenGLPreview* pPreview) override;
    std::vector<CAssets::SRoughness>& Records() const override;
    unsigned AddRecord(const std::string& strName) override;
    void RemoveRecord(unsigned nIndex) override;
    void LoadImageAt(int i) override;
    void RefreshModel(const std::set<int32_t>& setIds) override;
    void ShowRecord(int i) override;

  private:
    // A value edit: the step, the field from the controls, the image processed again, the preview
    // and the users of the displacement.
    void ApplyValue(void (*pfnApply)(CAssets::SRoughness&, const CAssetDisplacementPane&));

    QVBoxLayout* m_pMain = nullptr;
    CClickSlider* m_pSmoothing = nullptr;
    CClickSlider* m_pBrightness = nullptr;
    CClickSlider* m_pContrast = nullptr;
    QCheckBox* m_pNormalize = nullptr;
};
