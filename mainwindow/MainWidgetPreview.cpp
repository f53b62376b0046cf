// The last live layout: preview.xml in the user's data directory.
#include "mainwindow/MainWidget.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "core/util/FixedText.h"
#include "core/xmlstores/XMLMonitorScheme.h"
#include "mainwindow/PreviewFile.h"
#include "mainwindow/fronts/RealPlayHandle.h"
#include "mainwindow/plans/MonitorProject.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPreview)

QString CMainWidget::PreviewPath() const
{
    const QString dir = CDataCenter::GetInstance()->GetDataDirectory();
    // An empty data directory gives an empty path rather than "/preview.xml" at the filesystem
    // root, and SavePreview then writes nothing.
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/preview.xml");
}

void CMainWidget::SavePreview()
{
    // Nothing is written once m_bClosed is set, nor when the configuration turns layout recovery
    // off.
    if (m_bClosed)
        return;
    CDataCenter *dc = CDataCenter::GetInstance();
    if (!dc->GetConfigCopy().bRecoverPreview)
        return;
    const QString path = PreviewPath();
    if (path.isEmpty())
        return;

    PREVIEW_LAYOUT layout;
    layout.screenNumber = m_ctx->nSplitCount.load();
    // The project is recorded only when the running flag is exactly 1 and a task name is set.
    layout.bProj = m_ctx->bTaskRunning.load() == 1 && !m_ctx->strRunningTask.empty();
    if (layout.bProj)
        layout.projName = QString::fromStdString(m_ctx->strRunningTask);
    // The count is capped at LIVE_WINDOWS; for example, a split count of 36 with 25 live windows
    // checks only windows 0 to 24.
    const int windows = std::min<int>(layout.screenNumber, CAppContext::LIVE_WINDOWS);
    for (int i = 0; i < windows; ++i) {
        const CPlayWndInfo *wnd = m_ctx->GetWindow(i);
        // Only windows whose open purpose is 1 are saved, and empty slots are skipped.
        if (!wnd || wnd->nOpenPurpose != 1)
            continue;
        // The secondary member of a partnered pair is skipped, so each pair is written once.
        if (wnd->pPartner && wnd->bSecondary)
            continue;
        PREVIEW_WND out;
        out.wndNo = wnd->nwndNo;
        out.streamType = wnd->nStreamType;
        out.deviceId = wnd->nDeviceId;
        out.channel = wnd->nChannel;
        out.playStatus = wnd->nPlayStatus;
        PREVIEW_WINDOW_RECORD record;
        // SVAC fields are filled only when the data center returns 0 for this device and channel
        // and the record has SVAC on; otherwise out keeps its defaults.
        if (dc->GetPreviewWindow(wnd->nDeviceId, wnd->nChannel, &record) == 0 && record.svacEnabled) {
            out.svac = true;
            out.showType = record.showType;
            out.roi = record.roi;
            // qstrnlen stops at the buffer's size, so a decode text that fills the whole buffer
            // without a terminator is still cut at its end.
            out.decodeText = QByteArray(record.decodeText, static_cast<int>(qstrnlen(record.decodeText, sizeof record.decodeText)));
        }
        layout.windows.push_back(out);
    }
    // A write failure is only logged, and the caller learns nothing of it.
    if (!WritePreviewFile(path, layout))
        qCWarning(lcPreview, "preview.xml could not be written");
}

// The result is the number of windows sent to be opened. It is 0 when recovery is off, the file
// cannot be read or the screen count is out of range.
int CMainWidget::LoadPreview()
{
    CDataCenter *dc = CDataCenter::GetInstance();
    if (!dc->GetConfigCopy().bRecoverPreview)
        return 0;
    PREVIEW_LAYOUT layout;
    if (!ReadPreviewFile(PreviewPath(), &layout))
        return 0;
    // The count is checked before it reaches the live page, so a damaged file cannot set a split
    // of 0 or one above PREVIEW_MAX_SCREENS.
    if (layout.screenNumber < 1 || layout.screenNumber > PREVIEW_MAX_SCREENS)
        return 0;

    // When the live side page takes layout changes it resizes the split itself; otherwise only the
    // shared count is set.
    if (auto *live = dynamic_cast<ILiveLayoutPort *>(m_pages[PAGE_LIVE_SIDE].data()))
        live->ChangeWndNum(layout.screenNumber);
    else
        m_ctx->nSplitCount = layout.screenNumber;

    // The lambda reports a device's total channel count, or -1 when the data center cannot copy
    // that device.
    const auto windows = RestorableWindows(layout, [dc](long id) {
        DEVICE_INFO device;
        if (!dc->CopyDevice(static_cast<int>(id), &device))
            return -1;
        return device.nTotalChannel;
    });
    int opened = 0;
    for (const PREVIEW_WND &wnd : windows) {
        PREVIEW_WINDOW_RECORD record;
        // The saved SVAC settings are stored for the device and channel before the video is
        // opened.
        CopyFixedText(record.decodeText, sizeof record.decodeText, wnd.decodeText);
        record.roi = wnd.roi;
        record.showType = wnd.showType;
        record.svacEnabled = wnd.svac;
        dc->SetPreviewWindow(static_cast<int>(wnd.deviceId), wnd.channel, record);
        // An installed m_openVideo callback is used first, then the CRealPlayHandle instance; the
        // window is counted even when neither exists.
        if (m_openVideo)
            m_openVideo(static_cast<int>(wnd.deviceId), wnd.channel, wnd.streamType, wnd.wndNo);
        else if (CRealPlayHandle *front = CRealPlayHandle::Instance())
            front->OpenVideo(static_cast<int>(wnd.deviceId), wnd.channel, wnd.streamType, wnd.wndNo, 1);
        ++opened;
    }

    if (layout.bProj && !layout.projName.isEmpty()) {
        XMLMonitorScheme *scheme = dc->GetMonitorScheme();
        CProjectCommandHandler *plans = CProjectCommandHandler::Instance();
        const QByteArray name = layout.projName.toUtf8();
        // The loop runs only when both the scheme and the plan handler exist, and it stops at the
        // first task whose name equals the saved UTF-8 name byte for byte.
        for (XMLTask *task = scheme ? scheme->FirstTask() : nullptr; task && plans; task = scheme->NextTask()) {
            if (qstrcmp(task->GetName(), name.constData()) != 0)
                continue;
            plans->Runner().SetTask(task, false);
            plans->Runner().Start();
            // The running flags are set again, so the next SavePreview records this project once
            // more.
            m_ctx->bTaskRunning = 1;
            m_ctx->strRunningTask = name.toStdString();
            break;
        }
    }
    return opened;
}
