#pragma once
// What the device management pages and dialogs share: the main window whose
// device and group operations they call, the clock that stamps their
// operation-log entries, how a modal dialog is run, and the small helpers on
// top of those (catalogue texts, prompt boxes, the log entry).
//
// Threads: GUI thread.

#include <QString>

#include <functional>
#include <memory>

class CAppContext;
class CClock;
class CMainWidget;
class QComboBox;
class QDialog;
class QLineEdit;
class QWidget;
struct PROCESS_MSG;

struct DEVICE_PAGE_SERVICES {
    // The window whose device operations are called; null: the program's
    // main window (CMainWidget::Instance()).
    CMainWidget *window = nullptr;
    // Stamps the operation-log entries; null: the system clock.
    std::shared_ptr<CClock> clock;
    // Runs a modal dialog of the pages (the device record, change-network
    // and group-name dialogs) and answers its result; empty: exec().
    std::function<int(QDialog &dialog)> runDialog;
    // Sends the pages' own notifications (the LAN search); empty: the
    // window's PostMessage.
    std::function<int(PROCESS_MSG &msg)> poster;
};

namespace devpage {

// The catalogue text of a key.
QString Text(const char *key);
// The common prompt box with catalogue texts, icon kind 0; 1 for OK.
int Prompt(const char *textKey, const char *titleKey, bool hideCancel = true);

CMainWidget *Window(const DEVICE_PAGE_SERVICES &services);
CAppContext *Context(const DEVICE_PAGE_SERVICES &services);
int RunDialog(const DEVICE_PAGE_SERVICES &services, QDialog &dialog);

// A line edit that refuses text beyond maxBytes of UTF-8.
QLineEdit *BoundedEdit(int maxBytes, QWidget *parent);
// Appends the group and all its descendants, depth first, each group before
// its children (text the name, data the id); an absent group adds nothing and
// a group met twice (a broken file's loop) is listed once.
void AppendGroupTree(QComboBox *list, int groupId);

// Posts an operation-log entry (CMD_LOG_RECORD, operation log, stamped with
// the services' clock) into the application context's event store.
// Sends a message through the services' poster or the window: 0, or -1 when
// nothing took it.
int PostMessage(const DEVICE_PAGE_SERVICES &services, PROCESS_MSG &msg);

void PostOperationLog(const DEVICE_PAGE_SERVICES &services, const QString &text);

} // namespace devpage
