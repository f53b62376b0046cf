/*
 * Drives the device-record search panel. BuildForm lays out the device tree, with a check-box
 * column, and the shared search-panel parts. CRecordSearchTree fills the tree and reports each new
 * channel and each removed device or channel through callbacks; these keep m_boxes (each box with
 * its channel) and m_checked (the checked channels in order) in step. A search removes the
 * previous queries from the playback store, then builds one query per checked channel into
 * m_queries or a single one into m_single. SendQuery stores and sends them one at a time, with
 * m_currentId naming the query whose reply is awaited, and the playback window moves the chain on
 * with SendNextQuery and maps positions to ids with QueryIdAt. Clicks on checked channels ask for
 * their result to be shown, and BuildTimePlaybackList turns checked channels that have stored
 * results into time-range playback tasks.
 */
#include "playback/DevRecordSearchWidget.h"

#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/records/DeviceInfo.h"
#include "mainwindow/fronts/PlaybackHandle.h"
#include "playback/RecordSearchTree.h"
#include "uikit/Buttons.h"
#include "uikit/NameFit.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Record type codes of the type list (recordings; pictures add 10).
constexpr int kRecordCodes[5] = {0, 3, 4, 1, 2};
constexpr const char *kTypeKeys[5] = {"Playback.Record All", "Playback.Normal", "Playback.Manual", "Playback.Alarm",
                                      "Playback.Motion"};
// A picture search over several channels asks for every picture.
constexpr int kAllPicturesCode = 9;
constexpr int kLoginTypeCloudV1 = 3;
// Steps of the tree: groups, device and channel fit the side panel.
constexpr int kTreeIndentation = 12;

} // namespace

CDevRecordSearchWidget::CDevRecordSearchWidget(QWidget *parent, CAppContext *context)
    : QWidget(parent), m_ctx(context)
{
    // BuildForm must run before Retranslate, which sets the texts of the five type items BuildForm
    // adds, and before the tree model, which is handed the tree that BuildForm creates.
    BuildForm();
    Retranslate();
    m_treeModel = new CRecordSearchTree(m_deviceTree, m_ctx);
    // These callbacks keep m_boxes and m_checked in step with the tree: a new channel gets its
    // check box, and a removed device or channel drops its entries from both containers.
    m_treeModel->onChannelMade = [this](QTreeWidgetItem *item, int deviceId) { ChannelMade(item, deviceId); };
    m_treeModel->onDeviceForgotten = [this](int deviceId) { ForgetDevice(deviceId); };
    m_treeModel->onChannelRemoved = [this](QTreeWidgetItem *item) { ForgetChannel(item); };

    // Radio ids become m_pictureMode and combo-box indexes become m_recordType, so both are
    // current before a search reads them.
    connect(m_parts.radios, &QButtonGroup::idClicked, this, &CDevRecordSearchWidget::slot_btnRecordOrPic);
    connect(m_parts.search, &QToolButton::clicked, this, &CDevRecordSearchWidget::slot_btnSearch);
    connect(m_parts.types, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &CDevRecordSearchWidget::slot_OnChangeType);
    connect(m_deviceTree, &QTreeWidget::itemClicked, this, &CDevRecordSearchWidget::slot_OnClickTree);
    connect(m_parts.result, &QToolButton::clicked, this, &CDevRecordSearchWidget::sig_showSearchResult);
    // EnableSearch re-enables the search button through this signal when a query chain ends or
    // cannot go on.
    connect(this, &CDevRecordSearchWidget::sig_EnableSearch, m_parts.search, &QWidget::setEnabled);
}

CDevRecordSearchWidget::~CDevRecordSearchWidget()
{
    // The callbacks capture this; clearing them before the delete means nothing the model does
    // while it is destroyed can reach this widget through them.
    m_treeModel->onChannelMade = nullptr;
    m_treeModel->onDeviceForgotten = nullptr;
    m_treeModel->onChannelRemoved = nullptr;
    delete m_treeModel;
}

void CDevRecordSearchWidget::BuildForm()
{
    setObjectName(QStringLiteral("CDevRecordSearchWidget"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_backwidget = new QWidget(this);
    m_backwidget->setObjectName(QStringLiteral("m_backwidget"));
    if (m_ctx)
        m_backwidget->setStyleSheet(QStringLiteral("QWidget#m_backwidget{%1}").arg(m_ctx->GetBorderStyle(1)));
    outer->addWidget(m_backwidget);
    auto *layout = new QVBoxLayout(m_backwidget);
    layout->setContentsMargins(2, 2, 2, 2);
    m_gpDevice = new QGroupBox(m_backwidget);
    m_gpDevice->setObjectName(QStringLiteral("m_gpDevice"));
    auto *treeLayout = new QVBoxLayout(m_gpDevice);
    treeLayout->setContentsMargins(2, 2, 2, 2);
    m_deviceTree = new QTreeWidget(m_gpDevice);
    m_deviceTree->setObjectName(QStringLiteral("m_deviceTree"));
    m_deviceTree->setColumnCount(2);
    // The check boxes' column keeps the width of its heading, always in
    // view; the names take the rest of the panel, and a name too long for
    // it is cut with an ellipsis and shown whole as a tool tip.
    m_deviceTree->setIndentation(kTreeIndentation);
    m_deviceTree->header()->setStretchLastSection(false);
    m_deviceTree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_deviceTree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_deviceTree->setTextElideMode(Qt::ElideRight);
    namefit::ShowCutNameTips(m_deviceTree);
    treeLayout->addWidget(m_deviceTree);
    layout->addWidget(m_gpDevice, 1);
    BuildSearchPanelParts(m_backwidget, layout, m_ctx, &m_parts);
    // Five type items, each carrying its index as data; their texts come from Retranslate, and
    // their order matches kTypeKeys and kRecordCodes.
    for (int i = 0; i < 5; ++i)
        m_parts.types->addItem(QString(), i);
    FitSearchPanelWidth(this, m_ctx);
}

void CDevRecordSearchWidget::Retranslate()
{
    m_gpDevice->setTitle(CatalogueText("Playback.Device"));
    m_deviceTree->setHeaderLabels({CatalogueText("Playback.DevName"), CatalogueText("Playback.Check state")});
    RetranslateSearchPanelParts(m_parts);
    for (int i = 0; i < 5; ++i)
        m_parts.types->setItemText(i, CatalogueText(kTypeKeys[i]));
}

// --- tree

void CDevRecordSearchWidget::AddDevice(int deviceId)
{
    m_treeModel->AddDevice(deviceId);
}

void CDevRecordSearchWidget::RemoveDevice(int deviceId, int groupId)
{
    m_treeModel->RemoveDevice(deviceId, groupId);
}

void CDevRecordSearchWidget::slot_refreshChannel(QTreeWidgetItem *item)
{
    m_treeModel->RefreshChannels(item);
}

void CDevRecordSearchWidget::ChannelMade(QTreeWidgetItem *item, int deviceId)
{
    // The tree takes ownership of a widget set with setItemWidget; m_boxes maps the box back to
    // its channel, which is how slot_OnCheckBox finds the row from sender().
    auto *box = new QCheckBox;
    box->setObjectName(QStringLiteral("channelCheck"));
    m_deviceTree->setItemWidget(item, 1, box);
    connect(box, &QCheckBox::clicked, this, &CDevRecordSearchWidget::slot_OnCheckBox);
    SEARCH_CHANNEL_ENTRY entry;
    entry.deviceId = deviceId;
    entry.channel = CRecordSearchTree::Id(item);
    entry.item = item;
    entry.box = box;
    m_boxes[box] = entry;
}

void CDevRecordSearchWidget::ForgetDevice(int deviceId)
{
    // Walking backwards stops removeAt from skipping the entry that slides into a removed slot;
    // ForgetChannel repeats the pattern for one item.
    for (int i = m_checked.size() - 1; i >= 0; --i)
        if (m_checked.at(i).deviceId == deviceId)
            m_checked.removeAt(i);
    for (auto it = m_boxes.begin(); it != m_boxes.end();)
        it = it->second.deviceId == deviceId ? m_boxes.erase(it) : std::next(it);
}

void CDevRecordSearchWidget::ForgetChannel(QTreeWidgetItem *item)
{
    for (int i = m_checked.size() - 1; i >= 0; --i)
        if (m_checked.at(i).item == item)
            m_checked.removeAt(i);
    for (auto it = m_boxes.begin(); it != m_boxes.end();)
        it = it->second.item == item ? m_boxes.erase(it) : std::next(it);
}

QCheckBox *CDevRecordSearchWidget::CheckBoxOf(QTreeWidgetItem *channel) const
{
    // A linear search by value; nullptr for an item never reported through onChannelMade.
    for (const auto &entry : m_boxes)
        if (entry.second.item == channel)
            return entry.first;
    return nullptr;
}

int CDevRecordSearchWidget::IndexOf(const QTreeWidgetItem *item) const
{
    // -1 when the channel is not checked; slot_OnClickTree uses this to tell a click on an already
    // listed channel from a new check.
    for (int i = 0; i < m_checked.size(); ++i)
        if (m_checked.at(i).item == item)
            return i;
    return -1;
}

// --- checking channels

void CDevRecordSearchWidget::slot_OnCheckBox(bool)
{
    // By the time clicked arrives, the box already shows its new state, and slot_OnClickTree reads
    // that state from the box itself.
    auto *box = qobject_cast<QCheckBox *>(sender());
    const auto it = m_boxes.find(box);
    if (it == m_boxes.end())
        return;
    slot_OnClickTree(it->second.item, 1);
}

void CDevRecordSearchWidget::slot_OnClickTree(QTreeWidgetItem *item, int)
{
    // Items whose type() is 0, and items without a check box, are ignored.
    if (!item || item->type() == 0)
        return;
    QCheckBox *box = CheckBoxOf(item);
    if (!box)
        return;
    const int index = IndexOf(item);
    // Three cases. Listed and checked shows the result; listed but unchecked is dropped from
    // m_checked; unlisted and checked is appended. An unchecked, unlisted channel changes nothing.
    if (index >= 0) {
        if (box->isChecked()) {
            // A click on a checked channel's row shows its result.
            slot_chanelListChange(item);
        } else {
            m_checked.removeAt(index);
        }
        return;
    }
    if (!box->isChecked())
        return;
    // At kMaxChecked the oldest entry goes: with nine listed, checking a tenth unchecks the first
    // box and removes it, leaving nine. setChecked emits no clicked signal, so this does not
    // re-enter slot_OnCheckBox.
    if (m_checked.size() >= kMaxChecked) {
        m_checked.first().box->setChecked(false);
        m_checked.removeFirst();
    }
    SEARCH_CHANNEL_ENTRY entry;
    entry.deviceId = CRecordSearchTree::DeviceOf(item);
    entry.channel = CRecordSearchTree::Id(item);
    entry.item = item;
    entry.box = box;
    m_checked.append(entry);
}

// --- type

void CDevRecordSearchWidget::slot_OnChangeType(int index)
{
    // An out-of-range index, including -1 from an emptied combo box, leaves the type unchanged.
    if (index < 0 || index >= 5)
        return;
    // Picture codes are the recording codes plus 10: index 1 gives 3 for recordings and 13 for
    // pictures.
    m_recordType = kRecordCodes[index] + (m_pictureMode ? 10 : 0);
}

void CDevRecordSearchWidget::slot_btnRecordOrPic(int nType)
{
    m_pictureMode = nType;
    // Shifts the current code rather than re-reading the combo box: 4 becomes 14 on switching to
    // pictures and 4 again on switching back, while a code already on the right side stays.
    if (m_pictureMode && m_recordType < 10)
        m_recordType += 10;
    else if (!m_pictureMode && m_recordType > 9)
        m_recordType -= 10;
}

void CDevRecordSearchWidget::slot_ShowWndNo(int count)
{
    m_windowCount = count;
}

// --- search

bool CDevRecordSearchWidget::ReadSpan()
{
    m_begin = SearchPanelTime(m_parts, m_parts.timeBeg);
    m_end = SearchPanelTime(m_parts, m_parts.timeEnd);
    // The span must be strictly ordered, so equal start and end times fail with a prompt.
    if (m_begin.toSecsSinceEpoch() < m_end.toSecsSinceEpoch())
        return true;
    ShowPrompt("Prompt", "Tip.The set time is error!");
    return false;
}

RECORD_QUERY CDevRecordSearchWidget::MakeQuery(const SEARCH_CHANNEL_ENTRY &entry, int type,
                                               unsigned char deviceFlag) const
{
    // Zeroed first, so nQueryId starts at 0, which RemovePreviousSearch and the result slots treat
    // as not sent.
    RECORD_QUERY q = {};
    q.byPicture = m_pictureMode ? 1 : 0;
    q.bySecondLogin = deviceFlag;
    q.nDeviceId = entry.deviceId;
    q.nChannel = entry.channel;
    q.tmStart = uint32_t(m_begin.toSecsSinceEpoch());
    q.tmEnd = uint32_t(m_end.toSecsSinceEpoch());
    q.nRecordType = type;
    q.nMaxCount = RECORD_QUERY_LIMIT;
    return q;
}

bool CDevRecordSearchWidget::BuildMultiQueries()
{
    if (!ReadSpan())
        return false;
    m_queries.clear();
    m_viewTypeFlag = false;
    // Channels whose device cannot be copied are skipped, so m_queries can be shorter than
    // m_checked and its indexes need not match.
    for (const SEARCH_CHANNEL_ENTRY &entry : m_checked) {
        DEVICE_INFO device;
        if (!CDataCenter::GetInstance()->CopyDevice(entry.deviceId, &device))
            continue;
        // A multi-channel picture search always asks for kAllPicturesCode, while recordings use
        // the chosen type; the device's byConfigLogin goes into bySecondLogin.
        m_queries.push_back(MakeQuery(entry, m_pictureMode ? kAllPicturesCode : m_recordType, device.byConfigLogin));
        // A single device of login type kLoginTypeCloudV1 with byConfigLogin 0 is enough to set
        // the flag for the whole search.
        if (device.nLoginType == kLoginTypeCloudV1 && device.byConfigLogin == 0)
            m_viewTypeFlag = true;
    }
    return true;
}

bool CDevRecordSearchWidget::BuildSingleQuery()
{
    if (!ReadSpan())
        return false;
    m_queries.clear();
    if (m_checked.isEmpty()) {
        ShowPrompt("Prompt", "Tip.Please select one channel to search!");
        return false;
    }
    m_viewTypeFlag = false;
    // The single query always carries 0 as its device flag and uses the chosen type, pictures
    // included.
    m_single = MakeQuery(m_checked.first(), m_recordType, 0);
    DEVICE_INFO device;
    if (CDataCenter::GetInstance()->CopyDevice(m_checked.first().deviceId, &device)
        && device.nLoginType == kLoginTypeCloudV1)
        m_viewTypeFlag = device.byConfigLogin == 0;
    return true;
}

void CDevRecordSearchWidget::RemovePreviousSearch()
{
    // The queries go with their results: replies still on their way find
    // nothing and count as stale.
    CPlaybackStore *store = CPlaybackStore::Instance();
    // Ids of 0 or below were never sent and have nothing in the store.
    auto remove = [store](int id) {
        if (id > 0) {
            store->RemoveQuery(unsigned(id));
            store->RemoveQueryResult(unsigned(id));
        }
    };
    remove(m_single.nQueryId);
    for (const RECORD_QUERY &q : m_queries)
        remove(q.nQueryId);
    m_single = RECORD_QUERY{};
    m_queries.clear();
    // With m_currentId at 0, no late reply can match the chain's current query.
    m_currentId = 0;
}

void CDevRecordSearchWidget::slot_btnSearch()
{
    RemovePreviousSearch();
    // Zero or one checked channel takes the single path; BuildSingleQuery prompts when none is
    // checked.
    m_multi = m_checked.size() > 1;
    if (!(m_multi ? BuildMultiQueries() : BuildSingleQuery()))
        return;
    // Only the first query goes out now; the rest follow through SendNextQuery as replies arrive.
    SendQuery(0);
    if (!m_checked.isEmpty()) {
        const SEARCH_CHANNEL_ENTRY &first = m_checked.first();
        m_deviceTree->setCurrentItem(first.item);
        emit sig_Searched(first.deviceId, first.channel, SearchSpanText(m_begin, m_end), 0);
    }
    // Sends 0 when query building set the flag, otherwise 1.
    emit sig_changePlaybakViewType(m_viewTypeFlag ? 0 : 1);
}

void CDevRecordSearchWidget::SendQuery(int index)
{
    if (!m_ctx)
        return;
    CPlaybackStore *store = CPlaybackStore::Instance();
    const unsigned id = m_ctx->NextSequence();
    if (m_multi) {
        // An empty or overrun list ends the chain here and re-enables search, for example when
        // every checked device was skipped.
        if (index < 0 || size_t(index) >= m_queries.size()) {
            EnableSearch(true);
            return;
        }
        // The id goes into the query before PutQuery, so the query handed to the store already
        // carries it.
        m_queries[size_t(index)].nQueryId = int(id);
        m_index = index;
        store->PutQuery(id, m_queries[size_t(index)]);
    } else {
        m_single.nQueryId = int(id);
        store->PutQuery(id, m_single);
    }
    // m_currentId names the query whose reply moves the chain on, and CurrentQueryId exposes it.
    m_currentId = int(id);
    if (CPlaybackHandle *front = CPlaybackHandle::Instance())
        front->QueryRecords(id, 0);
}

void CDevRecordSearchWidget::SendNextQuery()
{
    // With three queries and m_index at 2, the test 3 >= 3 ends the chain and re-enables search;
    // otherwise the next index is sent.
    if (size_t(m_index) + 1 >= m_queries.size()) {
        EnableSearch(true);
        return;
    }
    SendQuery(m_index + 1);
}

int CDevRecordSearchWidget::QueryIdAt(int index, bool listOnly) const
{
    // An index inside the list gives that query's id. Outside it, the result is 0 when listOnly is
    // set or a multi list exists, and otherwise the single query's id: after a single search,
    // QueryIdAt(0, false) returns m_single.nQueryId.
    const bool inside = index >= 0 && size_t(index) < m_queries.size();
    if (inside)
        return m_queries[size_t(index)].nQueryId;
    if (listOnly || !m_queries.empty())
        return 0;
    return m_single.nQueryId;
}

void CDevRecordSearchWidget::EnableSearch(bool enable)
{
    emit sig_EnableSearch(enable);
}

// --- showing one channel's result

void CDevRecordSearchWidget::slot_chanelListChange(QTreeWidgetItem *item)
{
    const int device = CRecordSearchTree::DeviceOf(item);
    const int channel = CRecordSearchTree::Id(item);
    DEVICE_INFO known;
    if (!CDataCenter::GetInstance()->CopyDevice(device, &known))
        return;
    // Only m_queries is searched, and BuildSingleQuery leaves it empty. Each matching query emits,
    // and one not yet sent (id below 1) clears the result view instead.
    for (const RECORD_QUERY &q : m_queries) {
        if (q.nDeviceId != device || q.nChannel != channel)
            continue;
        if (q.nQueryId < 1)
            emit sig_ClearResult();
        else
            emit sig_chanelListChange(device, channel, m_begin, m_end, q.nQueryId);
    }
}

void CDevRecordSearchWidget::slot_ShowLastQueryResult()
{
    // The last search's own channel, not whatever tree row is current: after
    // a search of several channels the current row's when it was searched,
    // else the first channel's.
    const RECORD_QUERY *shown = m_multi ? nullptr : &m_single;
    // The last query that matches the current channel row wins; a current row that is not a
    // channel matches none and falls back to the first query.
    if (m_multi) {
        QTreeWidgetItem *item = m_deviceTree->currentItem();
        const bool channel = CRecordSearchTree::Kind(item) == RECORD_TREE_CHANNEL;
        for (const RECORD_QUERY &q : m_queries)
            if (channel && q.nDeviceId == CRecordSearchTree::DeviceOf(item) && q.nChannel == CRecordSearchTree::Id(item))
                shown = &q;
        if (!shown && !m_queries.empty())
            shown = &m_queries.front();
    }
    DEVICE_INFO known;
    if (!shown || !CDataCenter::GetInstance()->CopyDevice(shown->nDeviceId, &known))
        return;
    // In a multi search, a query not yet sent clears the view; the single query is emitted with
    // whatever id it holds.
    if (m_multi && shown->nQueryId < 1)
        emit sig_ClearResult();
    else
        emit sig_chanelListChange(shown->nDeviceId, shown->nChannel, m_begin, m_end, shown->nQueryId);
}

// --- time-range playback

int CDevRecordSearchWidget::BuildTimePlaybackList(TIME_PLAYBACK_INFO *out, int hour, int minute, int second,
                                                  bool *multi)
{
    const QDate day = m_parts.calendar->selectedDate();
    // Tasks begin at midnight of the selected day and play from the given hour:minute:second of
    // that day.
    const QDateTime dayStart(day, QTime(0, 0, 0));
    const QDateTime from(day, QTime(hour, minute, second));
    const QDateTime end = SearchPanelTime(m_parts, m_parts.timeEnd);
    if (!(from.toSecsSinceEpoch() < end.toSecsSinceEpoch())) {
        ShowPrompt("Prompt", "Tip.The set time is error!");
        return 0;
    }
    if (m_checked.isEmpty()) {
        ShowPrompt("Prompt", "Tip.Please select channel to play!");
        return 0;
    }
    int count = 0;
    // Only the first kMaxTimeTasks checked channels are looked at, and those without a known
    // device or stored result are skipped without letting later ones in: with ten checked and two
    // of the first nine lacking results, seven tasks come back.
    for (int i = 0; i < m_checked.size() && i < kMaxTimeTasks; ++i) {
        const SEARCH_CHANNEL_ENTRY &entry = m_checked.at(i);
        DEVICE_INFO device;
        if (!CDataCenter::GetInstance()->CopyDevice(entry.deviceId, &device)
            || !CPlaybackStore::Instance()->HasResultForChannel(entry.deviceId, entry.channel))
            continue;
        TIME_PLAYBACK_INFO task;
        task.nDeviceId = entry.deviceId;
        task.nChannel = entry.channel;
        task.tmBegin = uint32_t(dayStart.toSecsSinceEpoch());
        task.tmPlayFrom = uint32_t(from.toSecsSinceEpoch());
        task.tmEnd = uint32_t(end.toSecsSinceEpoch());
        out[count++] = task;
    }
    if (multi)
        *multi = count > 1;
    // A zero count after the earlier checks means no examined channel had a stored result.
    if (count == 0)
        ShowPrompt("Prompt", "Tip.Please make sure you have searched the record!");
    return count;
}
