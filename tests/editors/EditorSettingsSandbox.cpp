// Every default settings store of the editor tests lives in a temporary folder, so no test reads or
// writes the user's own settings (the generation editor reads its settings when it is made).

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace
{
class CEditorSettingsSandbox : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        m_pDir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_pDir->isValid());
        for (QSettings::Format eFormat : {QSettings::NativeFormat, QSettings::IniFormat})
            for (QSettings::Scope eScope : {QSettings::UserScope, QSettings::SystemScope})
                QSettings::setPath(eFormat, eScope, m_pDir->path() + "/settings");
    }
    void TearDown() override { m_pDir.reset(); }

  private:
    std::unique_ptr<QTemporaryDir> m_pDir;
};
::testing::Environment* const g_pEditorSettingsSandbox =
    ::testing::AddGlobalTestEnvironment(new CEditorSettingsSandbox);
} // namespace
