/*
 * Keeps the TV-wall canvas: a resize frame wrapping the grid panel, and a table from decoder id to
 * the monitor item showing it. Loading parses the layout document through a damaged-file guard,
 * and readLayout rebuilds the frame size and the monitors from it. saveDecoderSetting hands the
 * table's decoder ids to the data center after each load that parsed and before each save.
 * onDecoderSeted and forgetMonitor keep the table naming one monitor per decoder as the operator
 * reassigns decoders. Saving writes the frame size and, for each panel item, its bounding
 * rectangle, screen count and decoder id.
 */
#include "tvwall/TVWall.h"

#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "tvwall/FormResizer.h"
#include "tvwall/GridPanel.h"
#include "tvwall/GridPanelItem.h"
#include "uikit/TipsDlg.h"

#include <QFileInfo>
#include <QLoggingCategory>

// Warnings and above are logged by default; lower levels stay off unless Qt's logging rules enable
// them.
Q_LOGGING_CATEGORY(lcTVWall, "ovx.tvwall.canvas", QtWarningMsg)

namespace {

// A required number within [low, high]; false when missing or outside.
bool ReadBounded(const TiXmlElement *e, const char *name, int low, int high, int *out)
{
    int value = 0;
    // Both ends are inclusive. With low 1 and high 10000, the values 1 and 10000 pass while 0 and
    // 10001 fail. On failure *out is left untouched.
    if (!ReadIntAttribute(e, name, &value) || value < low || value > high)
        return false;
    *out = value;
    return true;
}

} // namespace

// The frame is capped at kMaxExtent on both sides before the panel goes into it, and it starts at
// 800 x 600. The panel starts in edit mode with the frame's size handles active.
CTVWall::CTVWall(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("CTVWall"));
    m_frame = new FormResizer(this);
    m_frame->setMaximumSize(kMaxExtent, kMaxExtent);
    m_panel = new CGridPanel(this);
    m_frame->setFormWindow(m_panel);
    setWidget(m_frame);
    m_frame->resize(kInitialWidth, kInitialHeight);
    // The panel's channelFocused is passed on unchanged as this widget's own signal.
    connect(m_panel, &CGridPanel::channelFocused, this, &CTVWall::channelFocused);
    m_panel->setEditMode(true);
    m_frame->setState(SizeHandleRect::ACTIVE);
}

// Only an entry that names this exact item is removed. If another monitor still shows the decoder,
// the entry moves to the first such item in the panel map's order, so saveDecoderSetting still
// counts the decoder.
void CTVWall::forgetMonitor(unsigned long id, CGridPanelItem *item)
{
    auto it = m_decoders.find(id);
    if (it == m_decoders.end() || it.value() != item)
        return;
    m_decoders.erase(it);
    // Another monitor that still shows the decoder keeps it on the wall.
    const QMap<CGridPanelItem *, QRegion> &items = m_panel->items();
    for (auto other = items.cbegin(); other != items.cend(); ++other) {
        if (other.key() != item && other.key()->decoderId() == id) {
            m_decoders.insert(id, other.key());
            return;
        }
    }
}

// A null name fails at once. If the guard cannot load the file and the file does not exist, the
// wall stays as it is and true is returned. A file that exists but does not load, or whose layout
// reads only in part, gets the warning and one prompt, and false is returned.
bool CTVWall::loadFromXML(QString fileName)
{
    if (fileName.isNull())
        return false;
    TiXmlDocument doc;
    if (m_guard.Load(fileName, doc) != XmlResult::Ok) {
        if (!QFileInfo::exists(fileName))
            return true; // nothing stored yet
    } else {
        const int result = readLayout(doc);
        // The set is handed on before the result is checked, so monitors placed before a bad
        // MONITOR still count as placed.
        saveDecoderSetting();
        if (result == 0) {
            m_guard.NoteLoad(fileName, true);
            return true;
        }
        m_guard.NoteLoad(fileName, false);
    }
    qCWarning(lcTVWall) << "TV-wall layout did not read whole:" << fileName;
    TipsDlg tips;
    tips.ShowMessage(CatalogueText("TVWall.The TV-wall layout could not be read!"), CatalogueText("Prompt"), true, 0);
    return false;
}

bool CTVWall::reloadFromXML(QString fileName)
{
    // Panel and table are emptied and the frame goes back to its first size. A missing file
    // therefore leaves an empty 800 x 600 wall.
    m_panel->removeAll();
    m_decoders.clear();
    m_frame->resize(kInitialWidth, kInitialHeight);
    return loadFromXML(fileName);
}

// The decoder set is handed on before writing, even if the write then fails. The damaged-file step
// runs before Save; if it returns false, Save is skipped and the failure prompt is shown.
bool CTVWall::savetoXML(QString fileName)
{
    if (fileName.isNull())
        return false;
    saveDecoderSetting();
    TiXmlDocument doc;
    writeLayout(doc);
    QString aside;
    // A name reported through aside is only logged; whether the step succeeded comes from its
    // return value.
    bool saved = m_guard.SetDamagedFileAside(fileName, &aside);
    if (!aside.isEmpty())
        qCWarning(lcTVWall) << "TV-wall layout that did not read was kept as" << aside;
    saved = saved && m_guard.Save(doc, fileName) == XmlResult::Ok;
    if (!saved) {
        TipsDlg tips;
        tips.ShowMessage(CatalogueText("TVWall.Failed to save the TV-wall layout!"), CatalogueText("Prompt"), true, 0);
    }
    return saved;
}

// Returns -1 without TVWALL, and XmlResult::MissingNumber when a frame or monitor number is
// missing or out of range. Monitors are read in document order. The first bad one stops the loop,
// and those placed before it stay.
int CTVWall::readLayout(const TiXmlDocument &doc)
{
    const TiXmlElement *root = doc.FirstChildElement("TVWALL");
    if (!root)
        return -1;
    int width = 0;
    int height = 0;
    if (!ReadBounded(root, "WIDTH", 1, kMaxExtent, &width) || !ReadBounded(root, "HEIGHT", 1, kMaxExtent, &height))
        return XmlResult::MissingNumber;
    // The size is raised to the frame's minimum and then cut to its maximum. A WIDTH of 5 grows to
    // the minimum, and because boundedTo comes last the maximum wins if the two conflict.
    m_frame->resize(QSize(width, height)
                        .expandedTo(m_frame->minimumSizeHint())
                        .expandedTo(m_frame->minimumSize())
                        .boundedTo(m_frame->maximumSize()));
    // The table is rebuilt only from the monitors read here. Removing earlier panel items is left
    // to the caller, as reloadFromXML does.
    m_decoders.clear();

    int result = 0;
    for (const TiXmlElement *e = root->FirstChildElement("MONITOR"); e; e = e->NextSiblingElement()) {
        int left = 0, top = 0, w = 0, h = 0, devId = 0;
        if (!ReadBounded(e, "LEFT", -kMaxExtent, kMaxExtent, &left)
            || !ReadBounded(e, "TOP", -kMaxExtent, kMaxExtent, &top)
            || !ReadBounded(e, "WIDTH", 1, kMaxExtent, &w) || !ReadBounded(e, "HEIGHT", 1, kMaxExtent, &h)
            || !ReadIntAttribute(e, "DEVID", &devId)) {
            result = XmlResult::MissingNumber;
            break;
        }
        // The band rectangle gives addItem the area of the new item. A null item means it
        // overlapped one already placed, and only that MONITOR is skipped.
        m_panel->setBandRect(QRect(left, top, w, h));
        CGridPanelItem *item = m_panel->addItem(false);
        if (!item) {
            qCWarning(lcTVWall) << "TV-wall monitor overlapping another was skipped at" << QRect(left, top, w, h);
            continue;
        }
        // A decoder id of 0 is kept on the item but never entered in the table.
        item->setDecoder(unsigned(devId));
        if (item->decoderId() != 0)
            m_decoders.insert(item->decoderId(), item);
        // Passing 0 makes changeScreenNum look up the decoder's division in the data center.
        changeScreenNum(item->decoderId(), 0);
    }
    // The band is reset so that no stale rectangle is left for later interactive adds.
    m_panel->setBandRect(QRect());
    return result;
}

// Returns 0 in every case. The root and monitor elements are linked into doc, which then owns
// them.
int CTVWall::writeLayout(TiXmlDocument &doc) const
{
    AddXmlDeclaration(doc);
    auto *root = new TiXmlElement("TVWALL");
    root->SetAttribute("WIDTH", m_frame->width());
    root->SetAttribute("HEIGHT", m_frame->height());
    int index = 0;
    const QMap<CGridPanelItem *, QRegion> &items = m_panel->items();
    // INDEX counts in the panel map's key order, which is the order of item addresses rather than
    // the order of placement.
    for (auto it = items.cbegin(); it != items.cend(); ++it, ++index) {
        const QRect r = it.value().boundingRect();
        auto *monitor = new TiXmlElement("MONITOR");
        monitor->SetAttribute("INDEX", index);
        monitor->SetAttribute("LEFT", r.left());
        monitor->SetAttribute("TOP", r.top());
        monitor->SetAttribute("WIDTH", r.width());
        monitor->SetAttribute("HEIGHT", r.height());
        monitor->SetAttribute("SCRN", it.key()->screenNum());
        // The id is written as an unsigned decimal text, so values above INT_MAX are not cut to an
        // int.
        monitor->SetAttribute("DEVID", QByteArray::number(qulonglong(it.key()->decoderId())).constData());
        root->LinkEndChild(monitor);
    }
    doc.LinkEndChild(root);
    return 0;
}

// Outside edit mode the panel is locked and the frame's size handles are hidden.
void CTVWall::changeEditMode(bool bEditable)
{
    m_panel->setEditMode(bEditable);
    m_frame->setState(bEditable ? SizeHandleRect::ACTIVE : SizeHandleRect::HIDDEN);
}

void CTVWall::setShowMessage(QString sMsg, int devID, int channel)
{
    m_panel->setShowMessage(sMsg, devID, channel);
}

// First every other monitor showing devId has its decoder cleared and the entry is dropped. If the
// item showed a different decoder before, the item's old entry is forgotten, and finally the item
// is recorded. Example: monitor A shows 5 and B shows 7; setting A to 7 clears B, removes 7,
// forgets 5 for A and maps 7 to A.
void CTVWall::onDecoderSeted(ulong devId, ulong oldId, CGridPanelItem *item)
{
    // Every other monitor that shows the decoder gives it up (a file may have
    // given it to more than one).
    const QMap<CGridPanelItem *, QRegion> &items = m_panel->items();
    for (auto it = items.cbegin(); it != items.cend(); ++it)
        if (it.key() != item && it.key()->decoderId() == devId)
            it.key()->setDecoder(0);
    m_decoders.remove(devId);
    if (oldId != devId)
        forgetMonitor(oldId, item);
    m_decoders.insert(devId, item);
}

void CTVWall::changeScreenNum(ulong lDevID, int num)
{
    // Only a num of 0 is replaced. Ids of 0 or above INT_MAX keep 0 because the data center lookup
    // takes an int.
    if (num == 0 && lDevID != 0 && lDevID <= ulong(INT_MAX))
        num = CDataCenter::GetInstance()->GetDeviceFlagByState(int(lDevID));
    m_panel->changeScreenNum(lDevID, num);
}

// Replaces the data center's whole set with this table's keys, so decoders that are no longer
// placed drop out.
void CTVWall::saveDecoderSetting()
{
    std::set<unsigned long> ids;
    for (auto it = m_decoders.cbegin(); it != m_decoders.cend(); ++it)
        ids.insert(it.key());
    CDataCenter::GetInstance()->m_tvWallDecoderIds = std::move(ids);
}
