#pragma once
// CTVWall: the editable picture of the TV wall. A scroll area whose content is
// a resize frame (the wall frame, 800 x 600 at first) holding the grid panel,
// on which the monitors are drawn. The canvas keeps which monitor shows which
// decoder, hands the set of placed decoders to the data center, and reads and
// writes the layout file TVWall.xml:
//
//   TVWALL WIDTH HEIGHT                      the wall frame's size
//     MONITOR INDEX LEFT TOP WIDTH HEIGHT SCRN DEVID   one per monitor
//
// INDEX (writing order) and SCRN (screens shown) are written but not read: a
// monitor's screen count after loading comes from the decoder's division as
// the data center knows it. A MONITOR that overlaps one already placed is
// skipped. Sizes must lie within the wall's limits (1 to kMaxExtent pixels,
// positions within +-kMaxExtent); anything else, a missing attribute or a
// missing TVWALL makes the file damaged: the operator is told once, what was
// read before stays, and the file is moved aside (TVWall.xml.damaged) at the
// first save instead of being overwritten.
//
// GUI thread only.

#include "core/xmlstores/XmlFile.h"

#include <QMap>
#include <QScrollArea>

class CGridPanel;
class CGridPanelItem;
class FormResizer;

class CTVWall : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int kInitialWidth = 800;
    static constexpr int kInitialHeight = 600;
    // Largest wall side and monitor side, and largest distance of a monitor
    // from the wall's origin, in pixels.
    static constexpr int kMaxExtent = 10000;

    explicit CTVWall(QWidget *parent = nullptr);

    FormResizer *wallFrame() const { return m_frame; }
    CGridPanel *panel() const { return m_panel; }

    // Which monitor shows a decoder (null when none).
    CGridPanelItem *monitorOfDecoder(unsigned long id) const { return m_decoders.value(id, nullptr); }
    const QMap<unsigned long, CGridPanelItem *> &decoderTable() const { return m_decoders; }
    // Drops the decoder's entry when it names `item` (a file may give one
    // decoder to two monitors; the entry names only one of them).
    void forgetMonitor(unsigned long id, CGridPanelItem *item);

    // Builds the wall from a parsed layout: 0, -1 without TVWALL, -401 for a
    // missing or out-of-range attribute (what was read before stays).
    int readLayout(const TiXmlDocument &doc);
    // Fills an empty document with the layout; always 0.
    int writeLayout(TiXmlDocument &doc) const;

signals:
    void channelFocused(int devID, int channel);
    void screenNumChanged(ulong devID, int num);

public slots:
    // Reads the layout file; a file that is there but does not read whole is
    // told once. True when it read whole (or there is no file).
    bool loadFromXML(QString fileName);
    // Writes the layout file (a damaged one is moved aside first); a failure
    // is told. True when the file was written.
    bool savetoXML(QString fileName);
    // Drops every monitor and the wall frame's size, then reads the layout
    // file again (an empty wall of the first size when there is none).
    bool reloadFromXML(QString fileName);
    void changeEditMode(bool bEditable);
    void setShowMessage(QString sMsg, int devID, int channel);
    void onDecoderSeted(ulong devId, ulong oldId, CGridPanelItem *item);
    void changeScreenNum(ulong lDevID, int num = 0);
    void saveDecoderSetting();

private:
    FormResizer *m_frame;
    CGridPanel *m_panel;
    QMap<unsigned long, CGridPanelItem *> m_decoders;
    DamagedFileGuard m_guard{DamagedFileGuard::LastLoadOnly};
};
