#pragma once
// The backup stand-in "Arkivo": what the client and the tests may rely on.
//
// Command line: Arkivo <user name> TimeRecord|NoTimeRecord
// It listens on 127.0.0.1 at the port of OVX_BACKUP_PORT (9800 without it)
// and takes one command per connection: the command text (line feed
// included) is answered with the same text, and the connection is closed.
//   "qprocess::start\n", "qprocess::resum\n"  state "recording"
//   "qprocess::pause\n"                       state "paused"
//   "qprocess::restart\n"                     the user's plan files are read again
//   "qprocess::quite\n"                       the program ends after its answer
// Unknown text is answered with nothing and the connection closed.
// It ends with the program that started it (when that ends, however it
// ends), and on SIGTERM or SIGINT, each time closing its recordings first.
//
// The user's plan files are "<user root>/<user>/backup.xml" and
// "backupPeriod.xml"; the user root is OVX_BACKUP_USER_ROOT, or "../User"
// beside the program without it.
//
// While its state is "recording" it records the plan (ArkivoRecorder.h); the
// plan is read at start and at every restart. Its state goes to a status file, rewritten (through a
// temporary file) after every change: OVX_BACKUP_STATUS_FILE, or
// "<user root>/<user>/Arkivo.status" without it. Lines:
//   user=<name>  mode=TimeRecord|NoTimeRecord  state=recording|paused
//   port=<port>  commands=<count>  plan_reads=<count>
//   backup.xml=<size>:<sha1>|missing  backupPeriod.xml=<size>:<sha1>|missing
//   channels=<n>  files=<closed files>  failed_opens=<n>  plan=<summary>
//   plan_logins=<devices of admin/data.xml with address, port and user>
//   clock=<time of its clock>
//   channel.<device>.<channel>=idle|recording|unreachable|full
// The file is first written once the port is open.

#include <QtGlobal>

namespace arkivo {

constexpr quint16 kDefaultPort = 9800;
constexpr const char kPortVariable[] = "OVX_BACKUP_PORT";
constexpr const char kStatusFileVariable[] = "OVX_BACKUP_STATUS_FILE";
constexpr const char kUserRootVariable[] = "OVX_BACKUP_USER_ROOT";

// Test switches (environment, any non-empty value other than "0").
// Answers the quit command but goes on running.
constexpr const char kIgnoreQuitVariable[] = "OVX_ARKIVO_IGNORE_QUIT";
// Answers every command with "garbage\n" instead of its own text.
constexpr const char kGarbageVariable[] = "OVX_ARKIVO_GARBAGE";
// Sends each answer in two parts, 50 ms apart.
constexpr const char kSplitVariable[] = "OVX_ARKIVO_SPLIT";
// A folder: the program opens its port only once the file
// "<folder>/listen.<its process id>" is there (looked at every 10 ms), so
// that programs started together take the port in an order the test
// chooses. One that finds the port taken then ends as at any start.
constexpr const char kListenGateVariable[] = "OVX_ARKIVO_LISTEN_GATE";

} // namespace arkivo
