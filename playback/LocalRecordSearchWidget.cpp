/*
 * Builds the local record search panel: a tree of devices and their channels, a record or picture
 * mode with its own type list, and a search over the local storage index, either through the
 * injected queryFiles or CStorageIndexDB. A search first asks listeners to clear old results, then
 * turns the form into one RECORD_QUERY of the selected channel and time span and emits any files
 * found as one result. While the panel is shown, a 1 s timer reports the active playback window's
 * position from its decode channel.
 */
#include "playback/LocalRecordSearchWidget.h"

#include "core/appcontext/AppContext.h"
#include "core/appcontext/PlayWndInfo.h"
#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "core/storageindex/StorageIndexDB.h"
#include "core/util/FixedText.h"
#include "devicelayer/media/DecodeChannel.h"
#include "devicelayer/media/DecodeChannelPool.h"
#include "playback/RecordSearchTree.h"
#include "uikit/Buttons.h"
#include "uikit/NameFit.h"
#include "uikit/TipsDlg.h"
#include "uikit/TreeWidth.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QSignalBlocker>
#include <QTimerEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {

// The type list by mode: catalogue key and record type code.
struct TYPE_ITEM {
    // Each entry pairs a catalogue key, shown in the type box, with the record type code placed in
    // the query; the box's index is the vector's index.
    const char *key;
    int code;
};
const std::vector<TYPE_ITEM> kRecordItems = {
    {"Playback.Normal", 3}, {"Playback.Manual", 4}, {"Playback.Alarm", 1}, {"Playback.Motion", 2}};
const std::vector<TYPE_ITEM> kPictureItems = {{"Playback.Manual", 14}, {"Playback.Alarm", 11}, {"Playback.Motion", 12}};

constexpr int kPositionTimerMs = 1000;

} // namespace

CLocalRecordSearchWidget::CLocalRecordSearchWidget(QWidget *parent, CAppContext *context,
                                                   const LOCAL_SEARCH_SERVICES &services)
    : QWidget(parent), m_ctx(context), m_services(services)
{
    BuildForm();
    // Made after BuildForm, since it works on m_deviceTree, and before BuildDeviceTree, which
    // fills it.
    m_treeModel = new CRecordSearchTree(m_deviceTree, m_ctx);
    Retranslate();
    BuildDeviceTree();
    FillTypes();
    // The connects come after FillTypes, so filling the box for the first time does not reach
    // slot_OnChangeType.
    connect(m_parts.radios, &QButtonGroup::idClicked, this, &CLocalRecordSearchWidget::slot_btnRecordOrPic);
    connect(m_parts.types, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CLocalRecordSearchWidget::slot_OnChangeType);
    connect(m_parts.search, &QToolButton::clicked, this, &CLocalRecordSearchWidget::slot_btnSearch);
    connect(this, &CLocalRecordSearchWidget::sig_Messagebox, this, &CLocalRecordSearchWidget::slot_Messagebox);
    connect(m_parts.result, &QToolButton::clicked, this, &CLocalRecordSearchWidget::sig_showSearchResult);
    m_parts.result->hide();
    // Set after the connect so the change reaches slot_OnChangeType and m_recordType takes the
    // second entry's code of the current mode.
    m_parts.types->setCurrentIndex(1);
}

CLocalRecordSearchWidget::~CLocalRecordSearchWidget()
{
    // The timer may still be set when the panel is destroyed without being hidden first.
    if (m_timerId)
        killTimer(m_timerId);
    delete m_treeModel;
}

void CLocalRecordSearchWidget::BuildForm()
{
    setObjectName(QStringLiteral("CLocalRecordSearchWidget"));
    resize(250, 617);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_backWidget = new QWidget(this);
    m_backWidget->setObjectName(QStringLiteral("m_backWidget"));
    if (m_ctx)
        setStyleSheet(QStringLiteral("QWidget#m_backWidget{%1}").arg(m_ctx->GetBorderStyle(1)));
    outer->addWidget(m_backWidget);
    auto *layout = new QVBoxLayout(m_backWidget);
    layout->setContentsMargins(2, 2, 2, 2);
    m_gbDevice = new QGroupBox(m_backWidget);
    m_gbDevice->setObjectName(QStringLiteral("m_gbDevice"));
    auto *treeLayout = new QVBoxLayout(m_gbDevice);
    treeLayout->setContentsMargins(2, 2, 2, 2);
    m_deviceTree = new QTreeWidget(m_gbDevice);
    m_deviceTree->setObjectName(QStringLiteral("m_deviceTree"));
    m_deviceTree->setColumnCount(1);
    m_deviceTree->setHeaderHidden(true);
    // The names fill the panel's width: a longer one is cut with an
    // ellipsis and shown whole as a tool tip.
    treewidth::FillViewWidth(m_deviceTree);
    namefit::ShowCutNameTips(m_deviceTree);
    m_deviceTree->setFocusPolicy(Qt::NoFocus);
    treeLayout->addWidget(m_deviceTree);
    layout->addWidget(m_gbDevice, 1);
    BuildSearchPanelParts(m_backWidget, layout, m_ctx, &m_parts);
    FitSearchPanelWidth(this, m_ctx);
}

void CLocalRecordSearchWidget::Retranslate()
{
    m_gbDevice->setTitle(CatalogueText("Playback.Device"));
    RetranslateSearchPanelParts(m_parts);
}

void CLocalRecordSearchWidget::FillTypes()
{
    // Clearing the box emits currentIndexChanged(-1), and the first addItem emits it with 0, so
    // slot_OnChangeType runs here once connected.
    const std::vector<TYPE_ITEM> &items = m_pictureMode ? kPictureItems : kRecordItems;
    m_parts.types->clear();
    for (const TYPE_ITEM &item : items)
        m_parts.types->addItem(CatalogueText(item.key));
}

// --- tree

void CLocalRecordSearchWidget::BuildDeviceTree()
{
    // The ids are gathered first, and the tree is filled only after the data center's walk has
    // ended.
    std::vector<int> ids;
    CDataCenter *dc = CDataCenter::GetInstance();
    for (DeviceInfoRef device = dc->GetFirstDevice(); device; device = dc->GetNextDevice())
        ids.push_back(device.Id());
    for (int id : ids)
        m_treeModel->AddDevice(id);
}

void CLocalRecordSearchWidget::AddDevice(int deviceId)
{
    m_treeModel->AddDevice(deviceId);
}

void CLocalRecordSearchWidget::RemoveDevice(int deviceId, int groupId)
{
    m_treeModel->RemoveDevice(deviceId, groupId);
}

void CLocalRecordSearchWidget::UpdateDevice(int deviceId)
{
    m_treeModel->UpdateDevice(deviceId);
}

void CLocalRecordSearchWidget::slot_refreshChannel(QTreeWidgetItem *item)
{
    m_treeModel->RefreshChannels(item);
}

// --- type

void CLocalRecordSearchWidget::slot_OnChangeType(int nselect)
{
    const std::vector<TYPE_ITEM> &items = m_pictureMode ? kPictureItems : kRecordItems;
    // An index outside the list, such as the -1 sent while the box is cleared, falls back to the
    // first entry's code (14 or 3). In record mode index 2 gives code 1.
    m_recordType = nselect >= 0 && size_t(nselect) < items.size() ? items[size_t(nselect)].code
                                                                  : (m_pictureMode ? 14 : 3);
}

void CLocalRecordSearchWidget::slot_btnRecordOrPic(int nType)
{
    m_pictureMode = nType;
    FillTypes();
    m_parts.types->setCurrentIndex(0);
    // Set outright because setCurrentIndex(0) emits nothing when the index is already 0.
    m_recordType = m_pictureMode ? 14 : 3;
}

void CLocalRecordSearchWidget::slot_Messagebox(QString strTitle, QString strMsg)
{
    TipsDlg box;
    box.ShowMessage(strMsg, strTitle, true, 0);
}

// --- search

bool CLocalRecordSearchWidget::BuildQuery()
{
    m_begin = SearchPanelTime(m_parts, m_parts.timeBeg);
    m_end = SearchPanelTime(m_parts, m_parts.timeEnd);
    // Both times are compared as unsigned 32-bit seconds, and the start must be strictly earlier:
    // equal times are refused.
    if (!(uint32_t(m_begin.toSecsSinceEpoch()) < uint32_t(m_end.toSecsSinceEpoch()))) {
        ShowPrompt("System.Prompt", "Tip.The set time is error!");
        return false;
    }
    QTreeWidgetItem *item = m_deviceTree->currentItem();
    // Only a channel node can be searched; a device node or no selection prompts the user.
    if (CRecordSearchTree::Kind(item) != RECORD_TREE_CHANNEL) {
        ShowPrompt("System.Prompt", "Tip.Please select one channel to search!");
        return false;
    }
    DEVICE_INFO device;
    // A device the data center cannot copy ends the search with no prompt.
    if (!CDataCenter::GetInstance()->CopyDevice(CRecordSearchTree::DeviceOf(item), &device))
        return false;
    RECORD_QUERY q = {};
    q.byPicture = m_pictureMode ? 1 : 0;
    q.nQueryId = m_ctx ? int(m_ctx->NextSequence()) : 0;
    q.nDeviceId = CRecordSearchTree::DeviceOf(item);
    q.nChannel = CRecordSearchTree::Id(item);
    q.tmStart = uint32_t(m_begin.toSecsSinceEpoch());
    q.tmEnd = uint32_t(m_end.toSecsSinceEpoch());
    q.nRecordType = m_recordType;
    q.nMaxCount = RECORD_QUERY_LIMIT;
    q.nLocal = 1;
    CopyFixedText(q.szAddress, FixedTextToString(device.szAddress));
    m_query = q;
    return true;
}

void CLocalRecordSearchWidget::slot_btnSearch()
{
    emit sig_ClearResult();
    if (!BuildQuery())
        return;
    // The buffer holds RECORD_QUERY_LIMIT entries, the most either source is asked for through
    // nMaxCount. It is shared so the emitted result keeps the files alive.
    auto files = std::make_shared<std::vector<RECORD_FILE_INFO>>(size_t(RECORD_QUERY_LIMIT));
    int count = -1;
    if (m_services.queryFiles)
        count = m_services.queryFiles(m_query, files->data());
    else if (CStorageIndexDB *index = CStorageIndexDB::Instance())
        count = index->QueryFiles(m_query, files->data());
    // Clamps the source's answer to -1 through the limit. Only a positive count shrinks the buffer
    // to the files found and emits them; 0 or -1 shows the "no record" or "no picture" prompt.
    count = qBound(-1, count, RECORD_QUERY_LIMIT);
    if (count > 0) {
        files->resize(size_t(count));
        ZR_Record_Result_Info result;
        result.nFileCount = count;
        result.files = files;
        emit sig_InsertRecords(result);
    } else {
        ShowPrompt("System.Prompt", m_pictureMode ? "Tip.There is no picture!" : "Tip.There is no record!");
    }
    // Emitted whether or not anything was found, so listeners see every search of a valid query.
    emit sig_Searched(m_query.nDeviceId, m_query.nChannel, SearchSpanText(m_begin, m_end), 1);
    if (count > 0)
        emit sig_showSearchResult();
}

// --- play position

void CLocalRecordSearchWidget::timerEvent(QTimerEvent *event)
{
    // Other timers of this widget are ignored.
    if (event->timerId() == m_timerId)
        ReportPlayPosition();
}

// The position is reported only while the panel is on the screen.
void CLocalRecordSearchWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The check keeps a second show from starting a second timer.
    if (!m_timerId)
        m_timerId = startTimer(kPositionTimerMs);
}

void CLocalRecordSearchWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_timerId) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

void CLocalRecordSearchWidget::ReportPlayPosition()
{
    if (!m_ctx)
        return;
    const int window = m_ctx->nActivePlaybackWnd.load();
    CPlayWndInfo *wnd = m_ctx->GetPlaybackWindow(window);
    // Nothing is reported unless the active window exists and its state is 3.
    if (!wnd || wnd->nState != 3)
        return;
    // The injected lookup, when set, replaces the pool, whose playback channels are numbered from
    // FIRST_PLAYBACK_CHANNEL by window.
    CDecodeChannel *channel =
        m_services.channel ? m_services.channel(window)
                           : CDecodeChannelPool::Instance()->GetChannel(CDecodeChannelPool::FIRST_PLAYBACK_CHANNEL + window);
    if (!channel)
        return;
    // The channel's position is scaled by 1000 into per mille: 0.25 becomes 250, while 1.2 lies
    // outside 0–1000 and is sent as 0.
    const double played = double(channel->GetPlayPos(0)) * 1000.0;
    // A position above the end, or below the start, is reported as 0.
    const ulong position = played >= 0.0 && played <= 1000.0 ? ulong(played) : 0;
    emit sig_setWndPose(window, position, false);
}
