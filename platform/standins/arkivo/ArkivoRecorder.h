#pragma once
// The recording side of the backup stand-in: while Arkivo's state is
// "recording" it records the storage plan of its user.
//
// Load() reads the user's backup.xml (camera channels, channeltype 2),
// backupPeriod.xml (weekly sections, WeekNo 0 Sunday .. 6 Saturday, seconds of
// the day), the user's Config.ini ("Storage/BackupRecordPath",
// "MiniLimitSpace" in MB, "TimePackInterval" in minutes, "isTimeCover"), the
// devices of the administrator's data.xml and the network SDK of each vendor
// from SDK/SDKInfo.xml beside the program. Tick() (on the owner's thread)
// opens the live stream of every plan channel whose weekday section holds the
// clock's time, writes it to files of the stream container the player
// stand-in plays, one file per pack interval, and closes them when the
// section ends, on pause and on quit. A closed file enters the "TimeRecord"
// table of <user root>/StoryageInfo.db (made when missing; bound values; record
// type 3). A device that cannot be reached is tried again at the next tick.
//
// File names: <backup folder>/<device name>_<channel + 1>/<yyyyMMddHHmmss>.h264,
// the device name with path characters replaced.
//
// The clock: the system clock, or with the test switch OVX_ARKIVO_CLOCK
// ("<yyyy-MM-ddTHH:mm:ss>,<rate>") a clock that starts at that local time
// when the program starts and runs `rate` times as fast as real time.
//
// Threads: Load, Tick, Stop and the status on the owner's thread; the SDK's
// data callback writes into a channel's current file under that channel's
// mutex, which the owner takes to swap or close the file.

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>

namespace arkivo {

constexpr const char kClockVariable[] = "OVX_ARKIVO_CLOCK";

class CArkivoClock
{
public:
    // From OVX_ARKIVO_CLOCK, else the system clock.
    CArkivoClock();
    QDateTime Now() const;

private:
    bool m_simulated = false;
    qint64 m_startMs = 0;
    double m_rate = 1.0;
    QElapsedTimer m_real;
};

struct RecorderChannel;
struct RecorderDevice;
struct RecorderLibrary;

class CArkivoRecorder
{
public:
    CArkivoRecorder(const QString &userFolder, const QString &usersRoot, const QString &sdkFolder);
    ~CArkivoRecorder();
    CArkivoRecorder(const CArkivoRecorder &) = delete;
    CArkivoRecorder &operator=(const CArkivoRecorder &) = delete;

    // Reads the plan again; open files are closed first.
    void Load();
    // Opens, rotates and closes files for the clock's time; `recording` is
    // the program's state.
    void Tick(bool recording);
    // Closes every file and stream and logs out (pause, quit).
    void Stop();

    // Status lines: "channels=<n>", "files=<closed files>", "failed_opens=<n>"
    // (every try that found its device unreachable), then one
    // "channel.<device>.<channel>=idle|recording|unreachable|full" per channel.
    QByteArray Status() const;

private:
    void OpenChannel(RecorderChannel &channel, const QDateTime &now);
    void CloseChannel(RecorderChannel &channel, const QDateTime &now, bool stopStream);
    void StartFile(RecorderChannel &channel, const QDateTime &now);
    void FinishFile(RecorderChannel &channel, const QDateTime &now);
    bool InSection(const QDateTime &now) const;
    bool SpaceLeft();
    RecorderLibrary *Library(int vendor);
    void IndexFile(const RecorderChannel &channel, const QString &path, const QDateTime &begin, const QDateTime &end,
                   qint64 size);

    QString m_userFolder;
    QString m_usersRoot;
    QString m_sdkFolder;
    CArkivoClock m_clock;
    QString m_backupFolder;
    int m_minFreeMb = 1;
    int m_packMinutes = 15;
    bool m_cover = false;
    QList<std::shared_ptr<RecorderChannel>> m_channels;
    QMap<int, std::shared_ptr<RecorderDevice>> m_devices;
    QMap<int, std::shared_ptr<RecorderLibrary>> m_libraries;
    QMap<int, QString> m_libraryPaths;
    // Weekday (0 Sunday) -> sections [start, end) in seconds of the day.
    QMap<int, QList<QPair<int, int>>> m_sections;
    int m_closedFiles = 0;
    int m_failedOpens = 0;
    QString m_dbConnection;
};

} // namespace arkivo
