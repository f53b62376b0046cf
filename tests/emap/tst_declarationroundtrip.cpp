// The files the client loads and saves again (map.info, data.xml,
// preview.xml) with texts in their own XML declaration that the writer would
// not print back as they were read: a quote, "?>" or "<". Each loads, saves
// and loads again with the same records, and the saved file starts with the
// client's own declaration.
#include "core/records/DeviceInfo.h"
#include "core/xmlstores/XMLDeviceInfo.h"
#include "core/xmlstores/XmlFile.h"
#include "emap/MapInfoFile.h"
#include "mainwindow/PreviewFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <tinyxml.h>

namespace {

// FileKind picks the store a data row exercises. FileName and Body map each kind to its file name
// and body. LoadRecords and SaveAgain switch on it to reach that store's own reader and writer.
enum FileKind { MapFile, DeviceFile, PreviewFile };

// The body carries no XML declaration; the test writes one of its own in front of it. It holds two
// pictures and a scene with a device hot spot and a link to Yard.
const char kMapBody[] =
    "<EMAPDATA><GlobalID id=\"10002\" /><IMGINFO>"
    "<IMG id=\"10001\" name=\"Hall\" image=\"hall.png\" desc=\"ground floor\" parentid=\"0\" />"
    "<IMG id=\"10002\" name=\"Yard\" image=\"yard.png\" desc=\"\" parentid=\"0\" /></IMGINFO>"
    "<MAPINFO><SCENE id=\"10001\"><IDEV id=\"3\" channel=\"1\" channelType=\"1\" posx=\"40\" posy=\"50\" />"
    "<IIMG id=\"10002\" posx=\"7\" posy=\"8\" name=\"Yard\" /></SCENE></MAPINFO></EMAPDATA>";

// Two Device elements and one Org. LoadRecords turns them into device lines followed by a group
// line, which keeps the loaded list above the two lines the test requires.
const char kDeviceBody[] =
    "<GlobalID ID=\"5\" /><OrgInfo><Org ID=\"1\" OrgID=\"0\" OrgName=\"Recorders\" /></OrgInfo><DeviceInfo>"
    "<Device ID=\"3\" bIp=\"0\" MAC=\"SIMDVR0001\" DevName=\"Front DVR\" Adress=\"127.0.0.1\" Port=\"37777\" "
    "UserName=\"admin\" PassWord=\"admin123\" TotalChannel=\"4\" DigitChannel=\"0\" AlarmChannel=\"4\" DevFac=\"0\" "
    "DevType=\"0\" OrgID=\"1\" />"
    "<Device ID=\"4\" bIp=\"0\" MAC=\"\" DevName=\"Store NVR\" Adress=\"127.0.0.3\" Port=\"8000\" UserName=\"admin\" "
    "PassWord=\"nvr12345\" TotalChannel=\"8\" DigitChannel=\"8\" AlarmChannel=\"2\" DevFac=\"3\" DevType=\"3\" "
    "OrgID=\"1\" /></DeviceInfo>";

// One monitor of four screens with two windows. LoadRecords gives a "screens" line plus one line
// per window.
const char kPreviewBody[] =
    "<preview><monitor ScreenNumber=\"4\" bProj=\"0\" ProjName=\"\">"
    "<Wnd WndNo=\"0\" RealPlayType=\"1\" DevID=\"3\" ChannelNo=\"0\" PlayStatus=\"1\" ShowType=\"0\" supportSVAC=\"0\" "
    "ROI=\"0\" DECPW=\"\" DECPWEnc=\"1\" />"
    "<Wnd WndNo=\"1\" RealPlayType=\"2\" DevID=\"4\" ChannelNo=\"1\" PlayStatus=\"1\" ShowType=\"0\" supportSVAC=\"0\" "
    "ROI=\"0\" DECPW=\"\" DECPWEnc=\"1\" /></monitor></preview>";

// PreviewFile breaks out of the switch and takes the final return, so every path returns a name.
QString FileName(FileKind kind)
{
    switch (kind) {
    case MapFile: return QStringLiteral("map.info");
    case DeviceFile: return QStringLiteral("data.xml");
    case PreviewFile: break;
    }
    return QStringLiteral("preview.xml");
}

// Same shape as FileName. Each char array becomes a QByteArray up to its terminating zero.
QByteArray Body(FileKind kind)
{
    switch (kind) {
    case MapFile: return kMapBody;
    case DeviceFile: return kDeviceBody;
    case PreviewFile: break;
    }
    return kPreviewBody;
}

// Every element's name and attributes, in document order.
void ElementLines(const TiXmlElement *e, const QString &indent, QStringList *lines)
{
    // Siblings are walked by the loop and children by recursion, one more space of indent per
    // level. Two documents then give equal lists only when names, attributes, order and depth all
    // match. For example, EMAPDATA gets no indent and GlobalID one space.
    for (; e; e = e->NextSiblingElement()) {
        QString line = indent + QString::fromStdString(e->ValueStr());
        // Attributes are taken in the order the element stores them, each appended as "
        // name=value".
        for (const TiXmlAttribute *a = e->FirstAttribute(); a; a = a->Next())
            line += QStringLiteral(" %1=%2").arg(QString::fromStdString(a->NameTStr()), QString::fromUtf8(a->Value()));
        *lines << line;
        ElementLines(e->FirstChildElement(), indent + QLatin1Char(' '), lines);
    }
}

// What the file's own reader makes of it; false when it does not load.
bool LoadRecords(FileKind kind, const QString &folder, QStringList *records)
{
    // The list is emptied first, so a failed load hands back an empty list rather than a caller's
    // old lines.
    records->clear();
    const QString path = folder + QLatin1Char('/') + FileName(kind);
    switch (kind) {
    case MapFile: {
        CMapInfoFile file;
        // The map store opens by folder, not by file path; it finds map.info inside the folder
        // itself.
        if (!file.Open(folder))
            return false;
        ElementLines(file.Root(), QString(), records);
        return true;
    }
    case DeviceFile: {
        XMLDeviceInfo store;
        // SaveAgain sets the same flag before loading, so both passes read the devices with the
        // same setting.
        store.SetFullRecord(true);
        if (store.LoadFile(path.toUtf8().constData()) != XmlResult::Ok)
            return false;
        DEVICE_INFO d;
        // Reading goes on while the getter returns 0.
        for (int r = store.GetFirstDevice(d); r == 0; r = store.GetNextDevice(d)) {
            *records << QStringLiteral("device %1 %2 %3:%4 %5/%6 group %7 vendor %8 type %9")
                            .arg(d.nID)
                            .arg(QString::fromUtf8(d.szDevName), QString::fromUtf8(d.szAddress))
                            .arg(d.nPort)
                            .arg(QString::fromUtf8(d.szUserName), QString::fromUtf8(d.szPassword))
                            .arg(d.nOrgID)
                            .arg(d.nDevFac)
                            .arg(d.nDevType);
            // d is cleared after each record, before the next getter call fills it.
            DeviceInfoClear(&d);
        }
        ORG_INFO g;
        for (int r = store.GetFirstGroup(g); r == 0; r = store.GetNextGroup(g))
            *records << QStringLiteral("group %1 %2").arg(g.nID).arg(QString::fromUtf8(g.szOrgName));
        return true;
    }
    case PreviewFile: {
        PREVIEW_LAYOUT layout;
        // The preview reader takes the full file path, unlike the map store.
        if (!ReadPreviewFile(path, &layout))
            return false;
        *records << QStringLiteral("screens %1").arg(layout.screenNumber);
        for (const PREVIEW_WND &w : layout.windows)
            *records << QStringLiteral("window %1 stream %2 device %3 channel %4 status %5")
                            .arg(w.wndNo)
                            .arg(w.streamType)
                            .arg(w.deviceId)
                            .arg(w.channel)
                            .arg(w.playStatus);
        return true;
    }
    }
    // Reached only for a value outside the enum.
    return false;
}

// Saves what the file's own reader loaded, the way the client saves it.
bool SaveAgain(FileKind kind, const QString &folder)
{
    const QString path = folder + QLatin1Char('/') + FileName(kind);
    switch (kind) {
    case MapFile: {
        CMapInfoFile file;
        // Each case loads through the store's own reader before saving. The file written is
        // therefore what the reader made of the odd declaration, not the original bytes. && stops
        // at a failed load, so nothing is written then.
        return file.Open(folder) && file.Save() == XmlResult::Ok;
    }
    case DeviceFile: {
        XMLDeviceInfo store;
        store.SetFullRecord(true);
        return store.LoadFile(path.toUtf8().constData()) == XmlResult::Ok && store.SaveFile() == XmlResult::Ok;
    }
    case PreviewFile: {
        PREVIEW_LAYOUT layout;
        return ReadPreviewFile(path, &layout) && WritePreviewFile(path, layout);
    }
    }
    return false;
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    // An unreadable file gives an empty array. The startsWith check then fails and prints it as
    // its message.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Lets FileKind serve as a QTest data column and pass through QFETCH.
Q_DECLARE_METATYPE(FileKind)

class TestDeclarationRoundTrip : public QObject
{
    Q_OBJECT
private slots:
    void loadSaveLoadKeepsTheRecords_data();
    void loadSaveLoadKeepsTheRecords();
};

void TestDeclarationRoundTrip::loadSaveLoadKeepsTheRecords_data()
{
    QTest::addColumn<FileKind>("kind");
    QTest::addColumn<QByteArray>("declaration");

    // Each pair is a row label and the declaration text written in front of the body.
    const QByteArray declarations[][2] = {
        {"quote in the version", "<?xml version='\"><b'?>"},
        {"end of the declaration in the encoding", "<?xml version='1.0' encoding='UTF-8?>x'?>"},
        {"markup start in standalone", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone='<no'?>"},
    };
    const std::pair<FileKind, const char *> kinds[] = {
        {MapFile, "map.info"}, {DeviceFile, "data.xml"}, {PreviewFile, "preview.xml"}};
    // Three kinds times three declarations give nine rows, named e.g. "data.xml: quote in the
    // version".
    for (const auto &kind : kinds)
        for (const auto &declaration : declarations)
            QTest::newRow(QByteArray(kind.second + QByteArray(": ") + declaration[0]).constData())
                << kind.first << declaration[1];
}

void TestDeclarationRoundTrip::loadSaveLoadKeepsTheRecords()
{
    QFETCH(FileKind, kind);
    QFETCH(QByteArray, declaration);

    // A fresh folder per row, so one row's saved file never feeds another row.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(FileName(kind));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(declaration + '\n' + Body(kind)) > 0);
    }

    QStringList loaded;
    QVERIFY2(LoadRecords(kind, dir.path(), &loaded), "the file as written loads");
    // Requiring more than two records keeps the final compare from passing on two empty or
    // near-empty lists.
    QVERIFY(loaded.size() > 2);

    QVERIFY(SaveAgain(kind, dir.path()));
    const QByteArray saved = ReadAll(path);
    // On failure the saved bytes are printed as the message.
    QVERIFY2(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"), saved.constData());
    // Exactly one "<?" means the declaration that was read is not written again after the client's
    // own.
    QCOMPARE(saved.count("<?"), 1);

    QStringList again;
    QVERIFY2(LoadRecords(kind, dir.path(), &again), saved.constData());
    // The second load must give the same lines in the same order as the first.
    QCOMPARE(again, loaded);
}

QTEST_GUILESS_MAIN(TestDeclarationRoundTrip)
#include "tst_declarationroundtrip.moc"
