// Close-down of the main window: the manual recordings, the pages' unsaved
// changes, the close button, the close event.
#include "mainwindow/MainWidget.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/datacenter/SystemConfig.h"
#include "core/language/InitLanguage.h"
#include "core/util/ClockAlarm.h"
#include "core/util/TextUtil.h"
#include "mainwindow/MainWindowLog.h"
#include "mainwindow/backup/BackupClient.h"
#include "mainwindow/ports/UnsavedChangesPort.h"
#include "uikit/TipsDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QLoggingCategory>

namespace {

constexpr int kDefaultRecordingsWaitSecs = 15;
constexpr int kMaxRecordingsWaitSecs = 24 * 3600;
constexpr char kRecordingsWaitKey[] = "Wait/RecordingsSeconds";

} // namespace

int CMainWidget::RecordingsWaitMs() const
{
    if (m_recordingsWaitMs >= 0)
        return m_recordingsWaitMs;
    return CDataCenter::GetInstance()->GlobalWaitMs(QLatin1String(kRecordingsWaitKey), kDefaultRecordingsWaitSecs,
                                                    kMaxRecordingsWaitSecs);
}

int CMainWidget::Post(PROCESS_MSG &msg)
{
    return m_poster ? m_poster(msg) : PostMessage(msg);
}

std::vector<std::pair<int, int>> CMainWidget::RecordingChannels()
{
    std::vector<std::pair<int, int>> out;
    CDataCenter *dc = CDataCenter::GetInstance();
    bool flag = false;
    std::string key;
    for (int r = dc->GetFirstRecording(&flag, &key); r == 0; r = dc->GetNextRecording(&flag, &key)) {
        if (!flag)
            continue;
        QString device, channel;
        if (SplitAtColon(QString::fromStdString(key), &device, &channel) != 0)
            continue;
        bool okDevice = false, okChannel = false;
        const int d = device.toInt(&okDevice);
        const int c = channel.toInt(&okChannel);
        if (okDevice && okChannel)
            out.emplace_back(d, c);
    }
    return out;
}

bool CMainWidget::StopAllRecordings()
{
    if (RecordingChannels().empty())
        return true;
    CDataCenter *dc = CDataCenter::GetInstance();
    CMessageDialog notice(this);
    notice.SetCloseButtonVisible(false);
    notice.SetText(CatalogueText("Tip.Wait for the recordings to stop!"));
    notice.setModal(true);
    notice.show();

    // The wait sleeps in its event loop (painting, timers and the message
    // thread's queued signals go on) until the last file is reported closed,
    // the stop is asked again each second of the clock, and the bound ends it.
    QEventLoop loop;
    const auto done = [this] { return RecordingChannels().empty(); };
    const auto postStops = [this] {
        for (const auto &channel : RecordingChannels()) {
            PROCESS_MSG msg;
            msg.nCommand = CMD_STOP_RECORD;
            msg.nKind = MSG_REQUEST;
            msg.nDeviceId = channel.first;
            msg.nChannel = channel.second;
            msg.nContextId = 0;
            Post(msg);
        }
    };
    CClockAlarm again(m_clock), bound(m_clock);
    connect(dc->RecordingSignals(), &CRecordingSignals::sig_recordingChanged, &loop, [&] {
        if (done())
            loop.quit();
    });
    connect(&bound, &CClockAlarm::sig_due, &loop, &QEventLoop::quit);
    connect(&again, &CClockAlarm::sig_due, &loop, [&] {
        if (m_clock->NowMs() >= bound.DeadlineMs()) {
            loop.quit();  // the bound has come: no further round
            return;
        }
        postStops();
        if (done())
            loop.quit();
        else
            again.StartIn(1000);
    });
    bound.StartIn(RecordingsWaitMs());
    postStops();
    if (!done()) {
        again.StartIn(1000);
        loop.exec();
    }

    const size_t left = RecordingChannels().size();
    if (left != 0)
        qCWarning(lcCloseDown, "%d recording(s) still open at the close-down bound; going on", static_cast<int>(left));
    return left == 0;
}

std::vector<QPointer<QWidget>> CMainWidget::UnsavedPages() const
{
    std::vector<QPointer<QWidget>> out;
    for (QWidget *widget : findChildren<QWidget *>()) {
        const auto *page = dynamic_cast<const IUnsavedChangesPort *>(widget);
        if (page && page->HasUnsavedChanges())
            out.emplace_back(widget);
    }
    return out;
}

bool CMainWidget::AskUnsavedPages(int runs, bool *asked)
{
    *asked = false;
    for (const QPointer<QWidget> &widget : UnsavedPages()) {
        // A page that went, or was saved or discarded by an earlier answer,
        // is not asked.
        auto *page = dynamic_cast<IUnsavedChangesPort *>(widget.data());
        if (!page || !page->HasUnsavedChanges())
            continue;
        *asked = true;
        const UNSAVED_ANSWER answer = page->AskAboutUnsavedChanges();
        if (m_bClosing || m_closeDownRuns != runs)
            return false; // closed another way while the question was open
        if (answer == UNSAVED_ANSWER::Cancelled)
            return false;
    }
    return true;
}

bool CMainWidget::AskUnsavedFile(int runs, bool *asked)
{
    *asked = false;
    // A failure of this save is the question's to tell: the message the
    // store's handler posts for it (now, or from the saver meanwhile) is not
    // shown as well. Cleared behind whatever is queued by then.
    m_bSaveFailureAsked = true;
    const auto allowMessages = [this] {
        QMetaObject::invokeMethod(this, [this] { m_bSaveFailureAsked = false; }, Qt::QueuedConnection);
    };
    QString path;
    if (CDataCenter::GetInstance()->SaveDeviceFileChanges(&path)) {
        allowMessages();
        return true;
    }
    *asked = true;
    const QString question =
        CatalogueText("Tip.Close without the changes that could not be saved?").arg(ShownUserFile(path));
    const int answer = Ask(question, CatalogueText("System.Prompt"));
    allowMessages();
    if (m_bClosing || m_closeDownRuns != runs)
        return false; // closed another way while the question was open
    if (answer == 0) {
        qCInfo(lcCloseDown).noquote() << "the close is called off:" << path << "could not be saved";
        return false;
    }
    qCWarning(lcCloseDown).noquote() << "closing without the changes that could not be saved in" << path;
    return true;
}

void CMainWidget::DiscardUnsavedPages()
{
    for (const QPointer<QWidget> &widget : UnsavedPages()) {
        if (auto *page = dynamic_cast<IUnsavedChangesPort *>(widget.data())) {
            qCWarning(lcCloseDown) << "closing without a question: the unsaved changes of" << widget->objectName()
                                   << "are thrown away";
            page->DiscardUnsavedChanges();
        }
    }
}

void CMainWidget::on_closeBtn_clicked(bool bExit, bool bShowTip)
{
    CloseClient(bExit, bShowTip ? "Tip.Are you sure to Shutdown?" : nullptr, CLOSE_PAGES::Ask);
}

void CMainWidget::CloseUnattended()
{
    QMetaObject::invokeMethod(
        this, [this] { CloseClient(false, nullptr, CLOSE_PAGES::Discard); }, Qt::QueuedConnection);
}

void CMainWidget::CloseClient(bool bExit, const char *questionKey, CLOSE_PAGES pages)
{
    if (m_bClosing)
        return; // the close under way goes on by itself
    const int runs = m_closeDownRuns;
    if (pages == CLOSE_PAGES::Discard) {
        // Nobody answers: nothing is asked nor shown from here on.
        m_bLeaving = true;
        DiscardUnsavedPages();
    } else {
        bool asked = false;
        if (!AskUnsavedPages(runs, &asked))
            return;
        bool askedFile = false;
        if (!AskUnsavedFile(runs, &askedFile))
            return;
        // The page's or the file's question was the confirmation: one
        // question, not two.
        if (asked || askedFile)
            questionKey = nullptr;
    }
    if (questionKey && Ask(CatalogueText(questionKey), CatalogueText("System.Prompt")) == 0)
        return;
    if (m_bClosing || m_closeDownRuns != runs)
        return; // closed another way while the question was open
    m_bLeaving = true;
    qCDebug(lcCloseDown, "Ovx3.0----on_closeBtn_clicked");
    m_bClosing = true;
    m_ctx->bRestartAfterClose = bExit;
    StopAllRecordings();
    m_bRecordingsWaited = true;
    if (m_ctx->nBackupState.load() != BACKUP_NONE && m_backupClient) {
        m_ctx->bBackupQuitRequested = true;
        // False: there was no process to stop; the close goes on all the same.
        m_backupClient->StopBackup();
        m_ctx->bBackupQuitRequested = false;
    }
    m_ctx->nBackupState = BACKUP_NONE;
    m_bClosing = false;
    ++m_closeDownRuns;

    m_bClosingWindows = true;
    QApplication::closeAllWindows();
    m_bClosingWindows = false;
    if (bExit) {
        if (m_exitLoop)
            m_exitLoop(EXIT_CODE_RESTART);
        else
            QCoreApplication::exit(EXIT_CODE_RESTART);
    } else if (m_exitLoop) {
        m_exitLoop(0);
    }
}

// Every way out runs the close button's close-down: a close of the window
// system arrives here first, is held back, and runs it without the close
// question (the pages with unsaved changes still ask theirs); the close-down
// then closes the windows.
void CMainWidget::closeEvent(QCloseEvent *event)
{
    if (m_bClosing) {
        event->ignore();  // the close-down under way closes the windows itself
        return;
    }
    if (!m_bClosingWindows && !m_bClosed) {
        event->ignore();
        QMetaObject::invokeMethod(
            this, [this] { CloseClient(false, nullptr, CLOSE_PAGES::Ask); }, Qt::QueuedConnection);
        return;
    }
    if (!m_bClosed)
        CDataCenter::GetInstance()->SaveDeviceFile();
    event->accept();
}
