/*
 * Records camera channels to files on a weekly schedule and indexes each finished file in an
 * SQLite table. Load rebuilds the plan from the user's Config.ini and XML files, and it calls Stop
 * first because the SDK callbacks hold raw pointers into the channel list. On each Tick, the clock
 * and the weekday sections decide whether every channel should record. Library loads a vendor SDK
 * the first time one of its devices is opened, and a device's login is shared by its channels.
 * Files rotate every pack interval, and FinishFile indexes any file that is not empty. When the
 * disk is low and overwriting is on, SpaceLeft deletes the oldest indexed recordings.
 */
#include "platform/standins/arkivo/ArkivoRecorder.h"

#include "platform/sdkabi/NetSdkTypes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QXmlStreamReader>

#include <cstdio>

namespace arkivo {

// ---------------------------------------------------------------- clock

CArkivoClock::CArkivoClock()
{
    // The value must have exactly two comma-separated parts; an invalid ISO time, a bad number or
    // a rate of zero or less keeps the system clock.
    const QByteArray spec = qgetenv(kClockVariable);
    const QList<QByteArray> parts = spec.split(',');
    if (parts.size() == 2) {
        const QDateTime start = QDateTime::fromString(QString::fromLatin1(parts[0]), Qt::ISODate);
        bool ok = false;
        const double rate = parts[1].toDouble(&ok);
        if (start.isValid() && ok && rate > 0) {
            m_simulated = true;
            m_startMs = start.toMSecsSinceEpoch();
            m_rate = rate;
        }
    }
    // Started in both modes but read only by a simulated clock.
    m_real.start();
}

QDateTime CArkivoClock::Now() const
{
    if (!m_simulated)
        return QDateTime::currentDateTime();
    // Simulated time is start plus real elapsed time times rate; with rate 2.5, 4000 ms of real
    // time moves the clock 10000 ms past the start.
    return QDateTime::fromMSecsSinceEpoch(m_startMs + qint64(double(m_real.elapsed()) * m_rate));
}

// ---------------------------------------------------------------- records

struct RecorderLibrary {
    // Stays loaded while the entry lives, since the function pointers below point into it.
    QLibrary library;
    PFN_Wbor_InitSDK init = nullptr;
    PFN_Wbor_UnInitSDK uninit = nullptr;
    PFN_Wbor_LoginDevice login = nullptr;
    PFN_Wbor_Logout logout = nullptr;
    PFN_Wbor_StartRealPlay start = nullptr;
    PFN_Wbor_StopRealPlay stop = nullptr;
    // True only when all six symbols resolved and init returned nonzero for the vendor.
    bool ready = false;
};

struct RecorderDevice {
    int id = 0;
    int vendor = 0;
    QString name;
    QByteArray address;
    int port = 0;
    QByteArray user;
    QByteArray password;
    // Zero means not logged in; OpenChannel logs in on demand and Stop resets it.
    int loginHandle = 0;
    // The SDK used for the login, so stop and logout go through the same library.
    RecorderLibrary *library = nullptr;
};

struct RecorderChannel {
    int deviceId = 0;
    int channel = 0;
    // One of idle, recording, unreachable or full, as reported by Status.
    QString state = QStringLiteral("idle");
    // Zero means no live stream; Tick opens the channel while this is zero.
    int liveHandle = 0;
    // Start time of the current file, compared with the clock to decide rotation.
    QDateTime fileBegin;
    QString filePath;
    // Guards `file`: the SDK's data callback writes while the owner swaps.
    QMutex mutex;
    std::unique_ptr<QFile> file;
};

namespace {

// Runs on the SDK's thread with `user` set to the channel passed to start; data that arrives while
// no file is open is dropped.
void OnLiveData(int32_t, int32_t, const uint8_t *data, int32_t length, void *user)
{
    RecorderChannel *channel = static_cast<RecorderChannel *>(user);
    if (!channel || !data || length <= 0)
        return;
    QMutexLocker lock(&channel->mutex);
    if (channel->file)
        channel->file->write(reinterpret_cast<const char *>(data), length);
}

// Characters that may not stand in a file name are replaced.
QString SafeName(const QString &name)
{
    // For example "Cam:1/a" becomes "Cam_1_a"; control characters are replaced too.
    QString out;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c == QLatin1Char('*')
            || c == QLatin1Char('?') || c == QLatin1Char('"') || c == QLatin1Char('<') || c == QLatin1Char('>')
            || c == QLatin1Char('|') || c.unicode() < 0x20)
            out += QLatin1Char('_');
        else
            out += c;
    }
    // Only the first character changes, because the name then begins with '_'; ".." becomes "_.".
    while (out.startsWith(QLatin1Char('.')))
        out[0] = QLatin1Char('_');
    // An empty name becomes "_" so the path never ends at the backup folder itself.
    return out.isEmpty() ? QStringLiteral("_") : out;
}

// The file's elements under one root: the client's files may hold several
// top-level elements after the declaration.
QByteArray WrappedXml(const QString &path)
{
    // An unreadable file yields an empty document, and the parsing loops stop at once with no
    // entries.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // At most 16 MiB is read; a longer file is cut, so elements before the cut are read and the
    // reader then stops on an error.
    QByteArray text = file.read(16 * 1024 * 1024);
    if (text.startsWith("<?xml")) {
        // The declaration is removed because it may not follow <root>; without "?>" the whole text
        // is dropped.
        const int end = text.indexOf("?>");
        text = end < 0 ? QByteArray() : text.mid(end + 2);
    }
    return "<root>" + text + "</root>";
}

// A missing or non-integer attribute gives the fallback.
int IntAttribute(const QXmlStreamReader &xml, const char *name, int fallback = 0)
{
    bool ok = false;
    const int value = xml.attributes().value(QLatin1String(name)).toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

// ---------------------------------------------------------------- recorder

CArkivoRecorder::CArkivoRecorder(const QString &userFolder, const QString &usersRoot, const QString &sdkFolder)
    : m_userFolder(userFolder), m_usersRoot(usersRoot), m_sdkFolder(sdkFolder)
{
    // A named connection keeps the index apart from any default connection; IndexFile creates it
    // on first use.
    m_dbConnection = QStringLiteral("arkivo-index");
}

CArkivoRecorder::~CArkivoRecorder()
{
    // Streams are stopped and devices logged out before each SDK is uninitialised.
    Stop();
    for (const auto &lib : qAsConst(m_libraries)) {
        if (lib->ready && lib->uninit)
            lib->uninit();
    }
    m_libraries.clear();
    if (QSqlDatabase::contains(m_dbConnection))
        QSqlDatabase::removeDatabase(m_dbConnection);
}

void CArkivoRecorder::Load()
{
    // Stop must come before the lists are cleared, since running streams hold raw pointers to the
    // channels.
    Stop();
    m_channels.clear();
    m_sections.clear();
    m_devices.clear();

    QSettings config(m_userFolder + QStringLiteral("/Config.ini"), QSettings::IniFormat);
    m_backupFolder = config.value(QStringLiteral("Storage/BackupRecordPath")).toString();
    if (m_backupFolder.isEmpty())
        m_backupFolder = m_userFolder + QStringLiteral("/BackRecord");
    // At least 1 MB, with 1 as the default.
    m_minFreeMb = qMax(1, config.value(QStringLiteral("Storage/MiniLimitSpace"), 1).toInt());
    // A missing or non-positive interval becomes 15 minutes.
    m_packMinutes = config.value(QStringLiteral("Storage/TimePackInterval"), 15).toInt();
    if (m_packMinutes <= 0)
        m_packMinutes = 15;
    m_cover = config.value(QStringLiteral("Storage/isTimeCover"), false).toBool();

    {
        QXmlStreamReader xml(WrappedXml(m_userFolder + QStringLiteral("/backup.xml")));
        while (!xml.atEnd() && !xml.hasError()) {
            xml.readNext();
            // Only channeltype 2 entries become channels; each match is appended, so duplicates
            // record twice.
            if (xml.isStartElement() && xml.name() == QLatin1String("Channel")
                && IntAttribute(xml, "channeltype") == 2) {
                auto channel = std::make_shared<RecorderChannel>();
                channel->deviceId = IntAttribute(xml, "DevID");
                channel->channel = IntAttribute(xml, "ChannelNo");
                m_channels.append(channel);
            }
        }
    }

    {
        QXmlStreamReader xml(WrappedXml(m_userFolder + QStringLiteral("/backupPeriod.xml")));
        // Each Period belongs to the last Week before it; Periods before any Week, or under a
        // WeekNo outside 0..6, are ignored.
        int week = -1;
        while (!xml.atEnd() && !xml.hasError()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("Week"))
                week = IntAttribute(xml, "WeekNo", -1);
            else if (xml.name() == QLatin1String("Period") && week >= 0 && week < 7) {
                const int start = IntAttribute(xml, "StartTime");
                const int end = IntAttribute(xml, "EndTime");
                // Empty or reversed periods are dropped; 3600..7200 covers 01:00:00 through
                // 01:59:59.
                if (start < end)
                    m_sections[week].append(qMakePair(start, end));
            }
        }
    }

    {
        QXmlStreamReader xml(WrappedXml(m_usersRoot + QStringLiteral("/admin/data.xml")));
        while (!xml.atEnd() && !xml.hasError()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.name() != QLatin1String("Device"))
                continue;
            auto device = std::make_shared<RecorderDevice>();
            const QXmlStreamAttributes a = xml.attributes();
            device->id = IntAttribute(xml, "ID");
            device->vendor = IntAttribute(xml, "DevFac");
            device->name = a.value(QLatin1String("DevName")).toString();
            device->address = a.value(QLatin1String("Adress")).toString().toUtf8();
            device->port = IntAttribute(xml, "Port");
            device->user = a.value(QLatin1String("UserName")).toString().toUtf8();
            device->password = a.value(QLatin1String("PassWord")).toString().toUtf8();
            // A later device with the same ID replaces the earlier one.
            m_devices.insert(device->id, device);
        }
    }

    m_libraryPaths.clear();
    {
        QXmlStreamReader xml(WrappedXml(m_sdkFolder + QStringLiteral("/SDKInfo.xml")));
        while (!xml.atEnd() && !xml.hasError()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("NetSDKName")) {
                const QString path = xml.attributes().value(QLatin1String("path")).toString();
                // Paths containing ".." are skipped; a missing fac files the path under -1, and a
                // later entry for the same fac replaces it.
                if (!path.contains(QLatin1String("..")))
                    m_libraryPaths.insert(IntAttribute(xml, "fac", -1), m_sdkFolder + QLatin1Char('/') + path);
            }
        }
    }
}

RecorderLibrary *CArkivoRecorder::Library(int vendor)
{
    // Failures stay cached as not ready, and Load leaves this map alone, so each vendor is loaded
    // at most once per recorder.
    if (auto it = m_libraries.find(vendor); it != m_libraries.end())
        return it.value()->ready ? it.value().get() : nullptr;
    auto lib = std::make_shared<RecorderLibrary>();
    // Inserted before any attempt so that a failed load is also remembered.
    m_libraries.insert(vendor, lib);
    const QString path = m_libraryPaths.value(vendor);
    if (path.isEmpty())
        return nullptr;
    lib->library.setFileName(path);
    lib->library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!lib->library.load())
        return nullptr;
    lib->init = reinterpret_cast<PFN_Wbor_InitSDK>(lib->library.resolve("Wbor_InitSDK"));
    lib->uninit = reinterpret_cast<PFN_Wbor_UnInitSDK>(lib->library.resolve("Wbor_UnInitSDK"));
    lib->login = reinterpret_cast<PFN_Wbor_LoginDevice>(lib->library.resolve("Wbor_LoginDevice"));
    lib->logout = reinterpret_cast<PFN_Wbor_Logout>(lib->library.resolve("Wbor_Logout"));
    lib->start = reinterpret_cast<PFN_Wbor_StartRealPlay>(lib->library.resolve("Wbor_StartRealPlay"));
    lib->stop = reinterpret_cast<PFN_Wbor_StopRealPlay>(lib->library.resolve("Wbor_StopRealPlay"));
    // The && chain calls init only after every symbol resolved.
    lib->ready = lib->init && lib->uninit && lib->login && lib->logout && lib->start && lib->stop && lib->init(vendor);
    return lib->ready ? lib.get() : nullptr;
}

bool CArkivoRecorder::InSection(const QDateTime &now) const
{
    // Sunday (7) maps to 0 and Monday to 1, matching the 0-Sunday keys of m_sections.
    const int day = now.date().dayOfWeek() % 7;  // Qt: Monday 1 .. Sunday 7
    // For example, 01:30:15 gives 5415.
    const int second = now.time().msecsSinceStartOfDay() / 1000;
    // End is exclusive, so a section ending at 7200 no longer holds 02:00:00.
    for (const auto &section : m_sections.value(day)) {
        if (second >= section.first && second < section.second)
            return true;
    }
    return false;
}

bool CArkivoRecorder::SpaceLeft()
{
    // Made first so QStorageInfo can find the volume of a folder that does not exist yet.
    QDir().mkpath(m_backupFolder);
    QStorageInfo volume(m_backupFolder);
    const qint64 limit = qint64(m_minFreeMb) * 1024 * 1024;
    // An unknown volume counts as having space; free space must be strictly above the limit, so
    // exactly 1048576 bytes is not enough at 1 MB.
    if (!volume.isValid() || volume.bytesAvailable() > limit)
        return true;
    // Without overwriting, or before any file has been indexed (no connection yet), low space is
    // final.
    if (!m_cover || !QSqlDatabase::contains(m_dbConnection))
        return false;
    // Overwriting: the oldest timed recordings of this folder go first.
    QSqlQuery q(QSqlDatabase::database(m_dbConnection));
    // Up to 16 oldest rows per call, with ties broken by id.
    q.prepare(QStringLiteral("SELECT id, filePath FROM TimeRecord ORDER BY startTime, id LIMIT 16"));
    if (!q.exec())
        return false;
    // Only files under the backup folder are deleted from disk, but every selected row is removed.
    const QString root = QDir(m_backupFolder).absolutePath() + QLatin1Char('/');
    // Rows are collected first so the deletes do not run while the select is still being read.
    QList<QPair<qint64, QString>> oldest;
    while (q.next())
        oldest.append(qMakePair(q.value(0).toLongLong(), q.value(1).toString()));
    for (const auto &row : oldest) {
        if (row.second.startsWith(root))
            QFile::remove(row.second);
        QSqlQuery del(QSqlDatabase::database(m_dbConnection));
        del.prepare(QStringLiteral("DELETE FROM TimeRecord WHERE id = ?"));
        del.addBindValue(row.first);
        del.exec();
        // Refreshed after each removal, so deleting stops as soon as free space is above the
        // limit.
        volume.refresh();
        if (volume.bytesAvailable() > limit)
            return true;
    }
    return false;
}

void CArkivoRecorder::Tick(bool recording)
{
    const QDateTime now = m_clock.Now();
    // Outside a section, or when not recording, every channel is closed.
    const bool due = recording && InSection(now);
    for (const auto &channel : qAsConst(m_channels)) {
        if (!due) {
            if (channel->liveHandle)
                CloseChannel(*channel, now, true);
            // Also resets unreachable and full channels, which are tried again when a section next
            // holds the time.
            channel->state = QStringLiteral("idle");
            continue;
        }
        if (!channel->liveHandle) {
            // Opening starts a file, so rotation is checked from the next tick on.
            OpenChannel(*channel, now);
            continue;
        }
        // With 15 minutes, a file begun at 10:00:00 rotates at the first tick at or after
        // 10:15:00, measured on the simulated clock when one is set.
        if (channel->fileBegin.msecsTo(now) >= qint64(m_packMinutes) * 60 * 1000) {
            // The finished file is indexed before space is checked; when the disk is full the
            // stream stops and the next tick's OpenChannel checks space again.
            FinishFile(*channel, now);
            if (SpaceLeft()) {
                StartFile(*channel, now);
            } else {
                CloseChannel(*channel, now, true);
                channel->state = QStringLiteral("full");
            }
        }
    }
}

void CArkivoRecorder::OpenChannel(RecorderChannel &channel, const QDateTime &now)
{
    auto device = m_devices.value(channel.deviceId);
    // The vendor's SDK is loaded on the first open of any of its devices.
    RecorderLibrary *lib = device ? Library(device->vendor) : nullptr;
    if (!device || !lib) {
        channel.state = QStringLiteral("unreachable");
        // Counted on every tick that fails, not once per channel.
        ++m_failedOpens;
        return;
    }
    // Checked before login so that a full disk does not log the device in.
    if (!SpaceLeft()) {
        channel.state = QStringLiteral("full");
        return;
    }
    if (!device->loginHandle) {
        // The parameter block is passed zeroed and is not read afterwards.
        DEVICE_LOGIN_PARAM param = {};
        device->loginHandle = lib->login(device->address.constData(), device->port, device->user.constData(),
                                         device->password.constData(), &param, 0);
        // Other channels of the same device reuse this login.
        device->library = lib;
    }
    if (!device->loginHandle) {
        channel.state = QStringLiteral("unreachable");
        ++m_failedOpens;
        return;
    }
    // The file is opened before the stream starts so that the first callbacks find it.
    StartFile(channel, now);
    int32_t error = 0;
    // The channel's address becomes the callback's user pointer, so the channel must live until
    // the stream is stopped.
    channel.liveHandle = lib->start(device->loginHandle, channel.channel, 0, 0, &OnLiveData, &channel, &error);
    if (!channel.liveHandle) {
        // Tried again at the next tick, after a fresh log-in.
        FinishFile(channel, now);
        lib->logout(device->loginHandle);
        device->loginHandle = 0;
        channel.state = QStringLiteral("unreachable");
        ++m_failedOpens;
        return;
    }
    channel.state = QStringLiteral("recording");
}

void CArkivoRecorder::StartFile(RecorderChannel &channel, const QDateTime &now)
{
    auto device = m_devices.value(channel.deviceId);
    // Falls back to the device ID when the device is missing or has no name.
    const QString name = device && !device->name.isEmpty() ? device->name : QString::number(channel.deviceId);
    const QString folder =
        m_backupFolder + QLatin1Char('/') + SafeName(QStringLiteral("%1_%2").arg(name).arg(channel.channel + 1));
    QDir().mkpath(folder);
    QString path = folder + QLatin1Char('/') + now.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".h264");
    // Clashes within the same second get _1, _2 and so on.
    for (int n = 1; QFile::exists(path); ++n)
        path = folder + QLatin1Char('/') + now.toString(QStringLiteral("yyyyMMddHHmmss"))
               + QStringLiteral("_%1.h264").arg(n);
    auto file = std::make_unique<QFile>(path);
    // If the open fails, the channel has no file: callbacks drop their data and FinishFile indexes
    // nothing.
    if (!file->open(QIODevice::WriteOnly))
        file.reset();
    // Opening happens outside the lock, which is held only for the swap so callbacks are not
    // blocked on disk work.
    QMutexLocker lock(&channel.mutex);
    channel.file = std::move(file);
    channel.fileBegin = now;
    channel.filePath = path;
}

void CArkivoRecorder::FinishFile(RecorderChannel &channel, const QDateTime &now)
{
    std::unique_ptr<QFile> file;
    {
        QMutexLocker lock(&channel.mutex);
        // Detached under the lock so callbacks stop writing, then closed outside it.
        file = std::move(channel.file);
    }
    if (!file)
        return;
    file->close();
    // Size is read from disk after close, so buffered data is counted.
    const qint64 size = QFileInfo(channel.filePath).size();
    // Empty files are removed and neither indexed nor counted.
    if (size <= 0) {
        QFile::remove(channel.filePath);
        return;
    }
    ++m_closedFiles;
    IndexFile(channel, channel.filePath, channel.fileBegin, now, size);
}

void CArkivoRecorder::CloseChannel(RecorderChannel &channel, const QDateTime &now, bool stopStream)
{
    auto device = m_devices.value(channel.deviceId);
    // Stopped only when the device's library is known, but the handle is cleared in any case.
    if (stopStream && channel.liveHandle && device && device->library)
        device->library->stop(channel.liveHandle, device->loginHandle, channel.channel);
    channel.liveHandle = 0;
    // The file is finished even when no stream was running.
    FinishFile(channel, now);
}

void CArkivoRecorder::Stop()
{
    // Used as the end time of every file indexed during the stop.
    const QDateTime now = m_clock.Now();
    for (const auto &channel : qAsConst(m_channels)) {
        if (channel->liveHandle)
            CloseChannel(*channel, now, true);
        channel->state = QStringLiteral("idle");
    }
    for (const auto &device : qAsConst(m_devices)) {
        if (device->loginHandle && device->library)
            device->library->logout(device->loginHandle);
        // Reset even when no library was recorded for the device.
        device->loginHandle = 0;
    }
}

void CArkivoRecorder::IndexFile(const RecorderChannel &channel, const QString &path, const QDateTime &begin,
                                const QDateTime &end, qint64 size)
{
    // If the open fails the connection stays registered, so later calls do not try to open it
    // again and their queries fail.
    if (!QSqlDatabase::contains(m_dbConnection)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_dbConnection);
        db.setDatabaseName(m_usersRoot + QStringLiteral("/StoryageInfo.db"));
        if (!db.open())
            std::fprintf(stderr, "Arkivo: the storage index cannot be opened\n");
    }
    QSqlDatabase db = QSqlDatabase::database(m_dbConnection);
    QSqlQuery create(db);
    // Created on each call when missing; the result is not checked.
    create.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS TimeRecord (id INTEGER PRIMARY KEY AUTOINCREMENT,devID INTEGER NOT NULL, "
        "ip VARCHAR(256) NOT NULL,channelNo INTEGER NOT NULL, startTime INTEGER NOT NULL, endTime INTEGER NOT NULL, "
        "recordType INTEGER NOT NULL, filesize INTEGER NOT NULL, fileDriver VARCHAR(256) NOT NULL,filePath "
        "VARCHAR(256) NOT NULL)"));
    auto device = m_devices.value(channel.deviceId);
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO TimeRecord (devID,ip,channelNo,startTime,endTime,recordType,filesize,"
                                  "fileDriver,filePath) VALUES (?,?,?,?,?,?,?,?,?)"));
    insert.addBindValue(channel.deviceId);
    insert.addBindValue(device ? QString::fromUtf8(device->address) : QString());
    insert.addBindValue(channel.channel);
    // Start and end are stored as seconds since the epoch.
    insert.addBindValue(begin.toSecsSinceEpoch());
    insert.addBindValue(end.toSecsSinceEpoch());
    insert.addBindValue(3);
    insert.addBindValue(size);
    // The root of the volume that holds the file.
    insert.addBindValue(QStorageInfo(path).rootPath());
    // An absolute path, the same form SpaceLeft compares with the backup folder's prefix.
    insert.addBindValue(QFileInfo(path).absoluteFilePath());
    if (!insert.exec())
        std::fprintf(stderr, "Arkivo: a recording was not indexed: %s\n", qPrintable(insert.lastError().text()));
}

QByteArray CArkivoRecorder::Status() const
{
    QByteArray text;
    // Each value is written as a key=value line.
    text += "channels=" + QByteArray::number(m_channels.size()) + '\n';
    text += "files=" + QByteArray::number(m_closedFiles) + '\n';
    text += "failed_opens=" + QByteArray::number(m_failedOpens) + '\n';
    int sections = 0;
    for (const auto &day : m_sections)
        sections += day.size();
    // Totals from the plan: devices, sections across all weekdays, and SDK paths.
    text += "plan=" + QByteArray::number(m_devices.size()) + " devices, " + QByteArray::number(sections)
            + " sections, " + QByteArray::number(m_libraryPaths.size()) + " SDKs\n";
    int logins = 0;
    for (const auto &device : m_devices)
        logins += !device->address.isEmpty() && device->port > 0 && !device->user.isEmpty() ? 1 : 0;
    text += "plan_logins=" + QByteArray::number(logins) + '\n';
    // Shows the simulated time when the test clock is set.
    text += "clock=" + m_clock.Now().toString(Qt::ISODate).toLatin1() + '\n';
    for (const auto &channel : m_channels)
        text += "channel." + QByteArray::number(channel->deviceId) + '.' + QByteArray::number(channel->channel) + '='
                + channel->state.toLatin1() + '\n';
    return text;
}

} // namespace arkivo
