// The Help menu: the user manual and its search, the maker's pages, the system-information tool, the
// About dialog and the update check. Pages open in the user's web browser, and only when asked for.
#include "app/MainWindow.h"

#include "app/TextFormat.h"
#include "app/UpdateCheck.h"
#include "model/graph/ForceObject.h"
#include "render/TreeWindow.h"
#include "scene/CollisionObject.h"
#include "scene/EyeLight.h"
#include "scene/Fan.h"
#include "widgets/InputDialog.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace
{
constexpr char c_szManualPage[] = "https://docs.grovix.example/vurudiz/doku.php";
constexpr char c_szWebSite[] = "https://www.grovix.example/";
constexpr char c_szStore[] = "https://store.grovix.example/";
constexpr char c_szVideoChannel[] = "https://www.youtube.com/@grovix.example";
constexpr char c_szFacebook[] = "https://www.facebook.com/grovix.example";
constexpr char c_szTwitter[] = "https://twitter.com/grovix_example";
constexpr char c_szUE4Answers[] = "https://answers.unrealengine.com/";
constexpr char c_szForum[] = "https://forum.grovix.example/";
} // namespace

// The About form: the version line over the legal text and a Close button.
class Ui_AboutDialog
{
  public:
    void setupUi(QDialog* pDialog)
    {
        pDialog->setObjectName("AboutDialog");
        pDialog->resize(399, 311);
        pDialog->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        pDialog->setWindowTitle("About Grovix Vurudiz");
        verticalLayout = new QVBoxLayout(pDialog);
        verticalLayout->setObjectName("verticalLayout");
        verticalLayout->setSpacing(4);
        verticalLayout->setContentsMargins(4, 4, 4, 4);

        m_pwVersionLabel = new QLabel(pDialog);
        m_pwVersionLabel->setObjectName("m_pwVersionLabel");
        QFont cVersionFont = m_pwVersionLabel->font();
        cVersionFont.setPointSize(18);
        cVersionFont.setBold(true);
        cVersionFont.setWeight(75);
        m_pwVersionLabel->setFont(cVersionFont);
        m_pwVersionLabel->setAlignment(Qt::AlignCenter);
        m_pwVersionLabel->setWordWrap(true);
        verticalLayout->addWidget(m_pwVersionLabel);

        m_pAboutText = new QLabel(pDialog);
        m_pAboutText->setObjectName("m_pAboutText");
        QFont cTextFont = m_pAboutText->font();
        cTextFont.setPointSize(9);
        m_pAboutText->setFont(cTextFont);
        m_pAboutText->setTextFormat(Qt::RichText);
        m_pAboutText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_pAboutText->setWordWrap(true);
        m_pAboutText->setOpenExternalLinks(true);
        const QString strLink =
            "<a href=\"%1\"><span style=\"text-decoration: underline; color:#e3ffd2;\">%2</span></a>";
        m_pAboutText->setText(
            "<html><body>"
            "<p align=\"center\"><b>Copyright (c) Orv, Inc. All rights reserved. Grovix and Vurudiz are "
            "trademarks of Orv, Inc.</b></p>"
            "<p>Visit us at " +
            strLink.arg(c_szWebSite, "www.grovix.example") +
            ".</p>"
            "<p>For sales questions write to " +
            strLink.arg("mailto:sales@grovix.example", "sales@grovix.example") +
            ".</p>"
            "<p>Warning: this program is protected by copyright law and international treaties. Unauthorised "
            "copying or distribution of this program, or of any part of it, may result in civil and "
            "criminal penalties.</p>"
            "<p>This program uses libraries under their own licences; see " +
            strLink.arg(QString(c_szManualPage) + "?id=licences", "the list of licences") +
            ".</p>"
            "</body></html>");
        verticalLayout->addWidget(m_pAboutText, 1);

        buttonBox = new QDialogButtonBox(QDialogButtonBox::Close, Qt::Horizontal, pDialog);
        buttonBox->setObjectName("buttonBox");
        verticalLayout->addWidget(buttonBox);
        QObject::connect(buttonBox, &QDialogButtonBox::accepted, pDialog, &QDialog::accept);
        QObject::connect(buttonBox, &QDialogButtonBox::rejected, pDialog, &QDialog::reject);
    }

    QVBoxLayout* verticalLayout = nullptr;
    QLabel* m_pwVersionLabel = nullptr;
    QLabel* m_pAboutText = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};

void MainWindow::OpenUrl(const std::string& strAddress)
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(strAddress), QUrl::TolerantMode));
}

QString MainWindow::HelpSearchUrl(const QString& strText)
{
    // The term is percent-encoded, so that "&", "#" or "=" in it cannot change the query; blanks are
    // written as "+".
    QString strTerm = QString::fromLatin1(QUrl::toPercentEncoding(strText, " "));
    strTerm.replace(' ', '+');
    return QString(c_szManualPage) + "?do=search&id=" + strTerm;
}

QString MainWindow::PropertyHelpUrl(EyePropertyContainer* pObject, const std::string& strProperty)
{
    QString strPage;
    if (dynamic_cast<CCollisionObject*>(pObject) != nullptr)
        strPage = "collision_object";
    else if (dynamic_cast<CForceObject*>(pObject) != nullptr)
        strPage = "force_object";
    else if (dynamic_cast<CTreeWindow*>(pObject) != nullptr)
        strPage = "tree_window";
    else if (dynamic_cast<CFan*>(pObject) != nullptr)
        strPage = "fan";
    else if (dynamic_cast<EyeLight*>(pObject) != nullptr)
        strPage = "light";
    else if (pObject != nullptr)
    {
        strPage = QString::fromStdString(pObject->GetClassName()).toLower().replace(' ', '_');
        if (!strPage.contains("generator"))
            strPage += "_generator";
    }
    const QString strAnchor = QString::fromStdString(strProperty).toLower().replace(' ', '_');
    // Page and anchor are encoded, so that a name holding "&", "#" or "=" cannot change the address.
    return QString(c_szManualPage) + "?id=" + QString::fromLatin1(QUrl::toPercentEncoding(strPage)) + "#" +
           QString::fromLatin1(QUrl::toPercentEncoding(strAnchor));
}

void MainWindow::ShowPropertyHelp(EyePropertyContainer* pObject, const std::string& strProperty)
{
    OpenUrl(PropertyHelpUrl(pObject, strProperty).toStdString());
}

void MainWindow::Help()
{
    OpenUrl(c_szManualPage);
}

void MainWindow::SearchHelp()
{
    if (m_pSearchHelpEdit == nullptr)
        return;
    const QString strText = m_pSearchHelpEdit->text();
    m_pSearchHelpEdit->clear();
    OpenUrl(HelpSearchUrl(strText).toStdString());
}

void MainWindow::SlotWebSite()
{
    OpenUrl(c_szWebSite);
}

void MainWindow::SlotShopForTrees()
{
    OpenUrl(c_szStore);
}

void MainWindow::SlotVideoTutorials()
{
    OpenUrl(c_szVideoChannel);
}

void MainWindow::SlotYouTube()
{
    OpenUrl(c_szVideoChannel);
}

void MainWindow::SlotFacebook()
{
    OpenUrl(c_szFacebook);
}

void MainWindow::SlotTwitter()
{
    OpenUrl(c_szTwitter);
}

void MainWindow::SlotUE4Issues()
{
    OpenUrl(c_szUE4Answers);
}

void MainWindow::SlotUE4ModelingIssues()
{
    OpenUrl(c_szForum);
}

void MainWindow::SystemInformation()
{
    // Started with an argument list, never through a shell; a missing tool gives no message.
    const QString strTool =
        QDir(QCoreApplication::applicationDirPath() + "/../Win32/SystemInfo.exe").absolutePath();
    QProcess::startDetached(strTool, {});
}

void MainWindow::SlotAbout()
{
    InputDialog<Ui_AboutDialog> cDialog(this, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                  Qt::WindowCloseButtonHint);
    cDialog.setWindowIcon(QIcon(":/APP_ICON"));
    std::string strVersion, strProductLine;
    FormatVersionString(strVersion, strProductLine);
    QString strNumber = QString::fromStdString(strVersion).trimmed();
    QLabel* pLabel = cDialog.m_sForm.m_pwVersionLabel;
    pLabel->setTextFormat(Qt::RichText);
    pLabel->setText("<html><body><p><br/>Grovix&reg; Vurudiz <br/><br/>" +
                    QString::asprintf("Version %s (Build %s)", strNumber.toUtf8().constData(), __DATE__) +
                    "<br/></p></body></html>");
    cDialog.adjustSize();
    cDialog.exec();
}

void MainWindow::CheckForUpdates(bool bAuto)
{
    // The request is not sent: the program makes no network connection. The reply reading
    // (ReadReplyVersions) is kept for a reply handed in by other means.
    m_bUpdateCheckQuiet = bAuto;
    if (!m_bUpdateCheckQuiet)
        EyePrintf(this, "<warning>The update check is not available: this program makes no network "
                        "connections.\n");
    m_bUpdateCheckQuiet = false;
}
