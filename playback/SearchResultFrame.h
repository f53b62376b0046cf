#pragma once
// CSearchResultFrame: the floating list of the files the last search found,
// on a device or on this PC. One row per file: a check box with the row
// number, the file's time span and size, and a cell of link buttons (play,
// and download for files on a device). Playing hands one task to the
// playback window (sig_startfilePlayback); downloading hands one task per
// file to the download queue. Above the table the condition of the search:
// source, channel, time span; the device and local conditions are kept apart,
// and so is a copy of the last local result, so that the window can switch
// the list between the two sources (SetSource).
//
// Rows keep their files by value: the list holds the result it shows (the
// copies share the result's file list) and finds a row's file by the row
// number stored in the row's first item.
//
// GUI thread only.

#include "devicelayer/sessions/PlaybackStore.h"
#include "playback/DownloadTask.h"
#include "uikit/TitleDialog.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class CAppContext;
class CPictureButton;
class QFrame;
class QLabel;
class QScrollArea;
class QSplitter;
class QTableWidget;
class QToolButton;

// The link buttons of one row.
class COpratingCell : public QWidget
{
    Q_OBJECT
public:
    COpratingCell(int row, QWidget *parent, bool downloadable);
    QToolButton *PlayButton() const { return m_btnPlay; }
    QToolButton *DownloadButton() const { return m_btnDownload; }

signals:
    void play(int row);
    void download(int row);

public slots:
    void onPlay();
    void onDowload();

private:
    QToolButton *m_btnPlay = nullptr;
    QToolButton *m_btnDownload = nullptr;
    const int m_row;
};

class CSearchResultFrame : public CTitleDialog
{
    Q_OBJECT
public:
    // Hands a download task to the queue; false when it refused it.
    using Downloader = std::function<bool(std::unique_ptr<DOWNLOAD_TASK_INFO> task)>;

    CSearchResultFrame(QWidget *parent, CAppContext *context, Downloader downloader = Downloader());

    // 0 device result, 1 the kept local result; the same source does nothing.
    void SetSource(int source);
    int Source() const { return m_source; }

    QTableWidget *Table() const { return m_tableWidget; }
    COpratingCell *Cell(int row) const;
    // The file of a row, false outside the list.
    bool RowFile(int row, RECORD_FILE_INFO *out) const;
    QLabel *SourceLabel() const { return m_lbSource; }
    QLabel *ChannelLabel() const { return m_lbChannel; }
    QLabel *TimeLabel() const { return m_lbTime; }
    CPictureButton *SelectAllButton() const { return m_btnSelAll; }
    CPictureButton *PlayAllButton() const { return m_btnPlayAll; }
    CPictureButton *DownloadButton() const { return m_btnDownLoad; }

signals:
    void sig_startfilePlayback(Series_Play_Info_t playInfo);
    void sig_ShowDevQueryResult();

public slots:
    void slot_InsertRecords(ZR_Record_Result_Info info);
    void slot_onSearched(long lID, int nChannel, QString str, int nSource);
    void slot_chanelListChange(long lDevID, int nChannel, QDateTime beg, QDateTime end, int nCurqurId);
    void slot_ClearResult();
    void slot_onSelectAll(bool bAll);
    void slot_btnPlay(int row);
    void slot_PlayAll();
    void slot_btnDown(int row);
    void slot_DownAll();
    void resizeHeader(int pos, int index);

private:
    void BuildForm();
    void Retranslate();
    void FillRows(const ZR_Record_Result_Info &info);
    // Rows taken by a play or download: the checked rows (row < 0) or one.
    QList<int> TakenRows(int row) const;
    bool RowPictureFlag(int row) const;
    bool TakeFiles(int row, bool first, Series_Play_Info_t *task);
    void PlayRecords(int row);
    void PlayPicture(int row);

    CAppContext *const m_ctx;
    const Downloader m_downloader;
    int m_source = 0;
    QString m_localChannel;
    QString m_deviceChannel;
    QString m_localTime;
    QString m_deviceTime;
    ZR_Record_Result_Info m_localCopy;  // the last local result with files
    ZR_Record_Result_Info m_shown;      // the result the rows show

    QWidget *m_body = nullptr;
    QLabel *m_lbSearch = nullptr;
    QLabel *m_lbSearchSource = nullptr;
    QLabel *m_lbSource = nullptr;
    QLabel *m_lbSearchChn = nullptr;
    QLabel *m_lbChannel = nullptr;
    QLabel *m_lbSearchTime = nullptr;
    QLabel *m_lbTime = nullptr;
    CPictureButton *m_btnSelAll = nullptr;
    CPictureButton *m_btnPlayAll = nullptr;
    CPictureButton *m_btnDownLoad = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_bottom = nullptr;
    QSplitter *m_splitter = nullptr;
    QLabel *m_headerNO = nullptr;
    QLabel *m_headerFile = nullptr;
    QLabel *m_headerPlay = nullptr;
    QTableWidget *m_tableWidget = nullptr;
};
