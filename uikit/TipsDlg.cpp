#include "uikit/TipsDlg.h"

#include "core/appcontext/AppContext.h"
#include "core/language/InitLanguage.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QApplication>
#include <QCoreApplication>
#include <QPixmap>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The prompt box's button faces. They are taken from the skin's buttons
// folder, so the look does not depend on the working directory; without a
// buttons folder the paths stay relative to the working directory.
QString PromptButtonStyle()
{
    const QString dir = CAppContext::Instance()->strButtonsDir;
    const QString base = dir.isEmpty() ? QStringLiteral("../Resources/buttons") : dir;
    // Quoted, so a folder with spaces or brackets still names the file.
    return QStringLiteral("QToolButton{border:0px;background-image:url(\"%1/sys_bdbtn_normal.png\");}\n"
                          "QToolButton:hover{background-image:url(\"%1/sys_bdbtn_hover.png\");}\n"
                          "QToolButton:pressed{background-image:url(\"%1/sys_bdbtn_press.png\");}\n"
                          "QToolButton:focus{background-image:url(\"%1/sys_bdbtn_hover.png\");}")
        .arg(base);
}

} // namespace

TipsDlg::Answerer &TipsDlg::AnswererSlot()
{
    static Answerer answerer;
    return answerer;
}

void TipsDlg::SetAnswerer(Answerer answerer)
{
    AnswererSlot() = std::move(answerer);
}

TipsDlg::TipsDlg(QWidget *parent)
    : CTitleDialog(parent)
{
    // The form: a fixed-geometry top widget with the picture, the text and a
    // row of two buttons.
    resize(425, 180);
    setMinimumSize(425, 180);
    setMaximumSize(525, 180);
    setWindowTitle(QCoreApplication::applicationName());
    setStyleSheet(QString());

    m_widget = new QWidget(this);
    m_widget->setObjectName(QStringLiteral("widget"));
    m_widget->setMinimumSize(450, 180);
    m_widget->setMaximumSize(425, 180);

    QWidget *layoutWidget = new QWidget(m_widget);
    layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
    layoutWidget->setGeometry(220, 110, 171, 36);
    QHBoxLayout *buttons = new QHBoxLayout(layoutWidget);
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->setSpacing(6);
    buttons->setContentsMargins(0, 0, 0, 0);

    const QString buttonStyle = PromptButtonStyle();
    m_OKBtn = new QToolButton(layoutWidget);
    m_OKBtn->setObjectName(QStringLiteral("m_OKBtn"));
    m_CancelBtn = new QToolButton(layoutWidget);
    m_CancelBtn->setObjectName(QStringLiteral("m_CancelBtn"));
    for (QToolButton *button : {m_OKBtn, m_CancelBtn}) {
        button->setMinimumSize(81, 31);
        button->setFocusPolicy(Qt::TabFocus);
        button->setStyleSheet(buttonStyle);
        buttons->addWidget(button);
    }

    m_Tips = new QLabel(m_widget);
    m_Tips->setObjectName(QStringLiteral("m_Tips"));
    m_Tips->setGeometry(120, 20, 291, 91);
    // Prompts carry names that operators typed or devices reported.
    m_Tips->setTextFormat(Qt::PlainText);
    m_Tips->setText(QStringLiteral("tips"));
    m_lbPic = new QLabel(m_widget);
    m_lbPic->setObjectName(QStringLiteral("m_lbPic"));
    m_lbPic->setGeometry(20, 20, 91, 91);
    m_lbPic->setScaledContents(false);
    m_lbPic->setText(QStringLiteral("TextLabel"));
    setTabOrder(m_OKBtn, m_CancelBtn);

    const CInitLanguage *lang = CInitLanguage::Instance();
    m_CancelBtn->setText(lang->GetString(QStringLiteral("Cancel")));
    m_OKBtn->setText(lang->GetString(QStringLiteral("OK")));

    m_bodyLayout->addWidget(m_widget, 0);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);

    connect(m_OKBtn, &QToolButton::clicked, this, &TipsDlg::onOkClicked);
    connect(m_CancelBtn, &QToolButton::clicked, this, &TipsDlg::onCancelClicked);
}

TipsDlg::~TipsDlg() = default;

int TipsDlg::ShowMessage(const QString &text, const QString &title, bool hideCancel, int iconKind)
{
    // Widgets live on the GUI thread only: a call from any other thread is
    // refused before anything is touched and answers "not OK". Other threads
    // reach the user through queued signals or posted events instead.
    if (!qApp || QThread::currentThread() != qApp->thread()) {
        qWarning("TipsDlg::ShowMessage called outside the GUI thread; not shown");
        return 0;
    }
    QString picture;
    if (iconKind >= 0 && iconKind <= 2)
        picture = CAppContext::Instance()->GetIconPath(QStringLiteral("Warning_tip"), QStringLiteral("MainWnd"));
    else if (iconKind == kInformationIcon)
        picture = CAppContext::Instance()->GetIconPath(QStringLiteral("Info_tip"), QStringLiteral("MainWnd"));

    m_Tips->setText(text);
    m_Tips->setWordWrap(true);
    m_lbPic->setPixmap(QPixmap(picture));
    if (hideCancel)
        m_CancelBtn->hide();
    if (!title.isEmpty())
        SetTitle(title);
    // The title bar is drawn by the dialog itself; the window's own title is
    // what a task bar or window list shows: the box's title, else the
    // client's name, never the form's placeholder.
    setWindowTitle(title.isEmpty() ? QCoreApplication::applicationName() : title);
    m_OKBtn->setFocus();

    if (const Answerer &answerer = AnswererSlot())
        return answerer(*this);
    return exec();
}

void TipsDlg::onOkClicked()
{
    accept();
}

void TipsDlg::onCancelClicked()
{
    reject();
}

void TipsDlg::keyPressEvent(QKeyEvent *e)
{
    // Return and Enter answer with the focused button; every other key,
    // Escape included, is ignored so the box cannot be dismissed unanswered.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (m_OKBtn->hasFocus())
            onOkClicked();
        else if (m_CancelBtn->hasFocus())
            onCancelClicked();
    }
}

// ---------------------------------------------------------------- CMessageDialog

CMessageDialog::CMessageDialog(QWidget *parent)
    : CTitleDialog(parent)
{
    resize(370, 92);
    setWindowTitle(QCoreApplication::applicationName());
    setStyleSheet(QString());
    m_labelText = new QLabel(this);
    m_labelText->setObjectName(QStringLiteral("m_labelText"));
    m_labelText->setGeometry(70, 10, 251, 71);
    m_labelText->setTextFormat(Qt::PlainText);
    m_labelText->setText(QStringLiteral("TextLabel"));
}

void CMessageDialog::SetText(const QString &text)
{
    m_labelText->setText(text);
}

QString CMessageDialog::Text() const
{
    return m_labelText->text();
}
