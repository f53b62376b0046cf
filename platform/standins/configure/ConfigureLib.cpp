// The remote-configuration stand-in (libConfigure.so): one page that shows
// the device's capability block (command 0) and edits its channel names,
// read through the get callback and written through the set one. See
// platform/sdkabi/ConfigureTypes.h for the boundary.
#include "platform/sdkabi/ConfigureTypes.h"
#include "platform/sdkabi/NetSdkTypes.h"
#include "platform/standins/common/SimIni.h"

#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <string>

#define CONFIGURE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Holds the library's whole state in one instance for the process. The widget pointers are
// children of the page and are cleared together with it in DestroyPage.
struct Library {
    std::string languageFile;
    CSimIni language;
    bool languageLoaded = false;
    PFN_CONFIGURE_GET get = nullptr;
    PFN_CONFIGURE_SET set = nullptr;
    void *context = nullptr;
    bool inCallback = false;  // a callback waits: no other may start
    // This guarded pointer becomes null on its own if the host deletes the parent and with it the
    // page.
    QPointer<QWidget> page;
    QLabel *caps = nullptr;
    QLabel *status = nullptr;
    QTableWidget *names = nullptr;
    QPushButton *save = nullptr;
    ZR_CHANNELNAME_CFG shown{};   // the names as last read
    int channelCount = 0;         // rows shown
};

Library &Lib()
{
    static Library lib;
    return lib;
}

// Looks the key up in the String section of the loaded language file and otherwise shows the key
// itself, so without a file the page reads "Conf.Save" and the like.
QString Text(const char *key)
{
    Library &lib = Lib();
    if (lib.languageLoaded && lib.language.HasKey("String", key))
        return QString::fromStdString(lib.language.Value("String", key));
    return QString::fromUtf8(key);
}

// Calls the get callback unless another callback waits; -1 when it cannot.
int CallGet(int command, int channel, void *buffer, int size)
{
    Library &lib = Lib();
    if (!lib.get || lib.inCallback)
        return -1;
    // The flag stays raised for the whole call, so a callback that comes back into this library
    // gets -1 from here, or false from Configure_Refresh, instead of nesting.
    lib.inCallback = true;
    const int result = lib.get(command, channel, 0, buffer, lib.context, size);
    lib.inCallback = false;
    return result;
}

int CallSet(int command, int channel, const void *block, int size)
{
    Library &lib = Lib();
    if (!lib.set || lib.inCallback)
        return -1;
    lib.inCallback = true;
    // The block's address is passed as an integer argument of the set callback.
    const int result = lib.set(command, channel, reinterpret_cast<intptr_t>(block), lib.context, size);
    lib.inCallback = false;
    return result;
}

void ShowStatus(const QString &what, int result)
{
    Library &lib = Lib();
    if (lib.status)
        lib.status->setText(result == 0 ? what : QStringLiteral("%1: %2").arg(what).arg(result));
}

void ShowNames()
{
    Library &lib = Lib();
    lib.names->setRowCount(lib.channelCount);
    for (int i = 0; i < lib.channelCount; ++i) {
        char text[CHANNEL_NAME_TEXT_SIZE];
        // The name is copied and terminated locally, so a name that fills its whole field is not
        // read past its end.
        std::memcpy(text, lib.shown.stChannel[i].szName, sizeof(text));
        text[sizeof(text) - 1] = '\0';
        // Row headers count from 1 while the stored channel index stays 0-based.
        lib.names->setVerticalHeaderItem(i, new QTableWidgetItem(QString::number(i + 1)));
        lib.names->setItem(i, 0, new QTableWidgetItem(QString::fromUtf8(text)));
    }
}

void Refresh()
{
    Library &lib = Lib();
    if (!lib.page)
        return;
    DEVICE_LOGIN_PARAM caps;
    std::memset(&caps, 0, sizeof(caps));
    // The capability block is read first because it gives the row count. A failure disables saving
    // and leaves the table as it was.
    const int capsResult = CallGet(CONFIGURE_CMD_DEVICE_CAPS, 0, &caps, kConfigureCapsSize);
    if (capsResult != 0) {
        lib.caps->setText(QStringLiteral("%1: %2").arg(Text("Conf.Device")).arg(capsResult));
        ShowStatus(Text("Conf.Read failed"), capsResult);
        lib.save->setEnabled(false);
        return;
    }
    lib.caps->setText(QStringLiteral("%1 %2  %3 %4  %5 %6  %7 %8")
                          .arg(Text("Conf.Channels:")).arg(caps.nTotalChannel)
                          .arg(Text("Conf.Alarm inputs:")).arg(caps.nAlarmInChannel)
                          .arg(Text("Conf.Digital channels:")).arg(caps.nDigitChannel)
                          .arg(Text("Conf.Device type:")).arg(caps.nDevType));
    ZR_CHANNELNAME_CFG names;
    std::memset(&names, 0, sizeof(names));
    const int namesResult = CallGet(CONFIGURE_CMD_CHANNEL_NAME, -1, &names, static_cast<int>(sizeof(names)));
    if (namesResult != 0) {
        // The page keeps what it showed; nothing is written back.
        ShowStatus(Text("Conf.Read failed"), namesResult);
        lib.save->setEnabled(false);
        return;
    }
    // This becomes the baseline that Save starts from.
    lib.shown = names;
    // The device's channel count is bounded to what the names block holds. A negative count gives
    // zero rows, which also keeps saving disabled.
    lib.channelCount = std::clamp(caps.nTotalChannel, 0, static_cast<int32_t>(CHANNEL_NAME_MAX_CHANNELS));
    ShowNames();
    lib.save->setEnabled(lib.channelCount > 0);
    ShowStatus(Text("Conf.Read"), 0);
}

void Save()
{
    Library &lib = Lib();
    if (!lib.page || lib.channelCount <= 0)
        return;
    // Starting from the names last read means entries past the shown rows go back to the device
    // unchanged.
    ZR_CHANNELNAME_CFG block = lib.shown;
    for (int i = 0; i < lib.channelCount; ++i) {
        const QTableWidgetItem *item = lib.names->item(i, 0);
        const QByteArray text = item ? item->text().toUtf8() : QByteArray();
        // Cut at a character boundary within the field, terminator kept.
        int length = std::min(text.size(), static_cast<int>(CHANNEL_NAME_TEXT_SIZE) - 1);
        // Steps back over UTF-8 continuation bytes (10xxxxxx) at the cut. If the limit falls on
        // the second byte of a two-byte character, length drops by one and the whole character is
        // left out rather than split.
        while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
        // Zeroing the field first means a shorter name leaves no bytes of the old one and stays
        // terminated.
        std::memset(block.stChannel[i].szName, 0, sizeof(block.stChannel[i].szName));
        std::memcpy(block.stChannel[i].szName, text.constData(), static_cast<size_t>(length));
        // Each entry is stamped with its row's index.
        block.stChannel[i].nChannel = i;
    }
    const int result = CallSet(CONFIGURE_CMD_CHANNEL_NAME, -1, &block, static_cast<int>(sizeof(block)));
    // Only a write that returned 0 becomes the new baseline. After a failure the table keeps its
    // edits and the baseline stays as last read.
    if (result == 0)
        lib.shown = block;
    ShowStatus(Text(result == 0 ? "Conf.Saved" : "Conf.Save failed"), result);
}

void DestroyPage()
{
    Library &lib = Lib();
    // Deleting the page deletes its child widgets too. A page the host already destroyed yields
    // null, which delete ignores, and the child pointers are cleared to match.
    delete lib.page.data();
    lib.page = nullptr;
    lib.caps = lib.status = nullptr;
    lib.names = nullptr;
    lib.save = nullptr;
    // A zero count makes Save return at once until a refresh reads names again.
    lib.channelCount = 0;
}

} // namespace

CONFIGURE_EXPORT bool Configure_Language(const char *languageFile)
{
    Library &lib = Lib();
    lib.languageFile = languageFile ? languageFile : "";
    // The old file is dropped first, so a null, empty or unreadable path leaves Text falling back
    // to keys. Texts already set by Configure_Init keep their words until the page is made again.
    lib.language = CSimIni();
    lib.languageLoaded = !lib.languageFile.empty() && lib.language.Load(lib.languageFile);
    return lib.languageLoaded;
}

CONFIGURE_EXPORT bool Configure_Init(QWidget *parent)
{
    Library &lib = Lib();
    if (!parent)
        return false;
    // Any earlier page is removed first, so a second call leaves exactly one page.
    DestroyPage();
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("ConfigurePage"));
    auto *layout = new QVBoxLayout(page);
    lib.caps = new QLabel(page);
    lib.caps->setObjectName(QStringLiteral("capsLabel"));
    lib.names = new QTableWidget(0, 1, page);
    lib.names->setObjectName(QStringLiteral("channelNames"));
    lib.names->setHorizontalHeaderLabels({Text("Conf.Channel name")});
    lib.names->horizontalHeader()->setStretchLastSection(true);
    lib.save = new QPushButton(Text("Conf.Save"), page);
    lib.save->setObjectName(QStringLiteral("saveButton"));
    // Saving stays off until a refresh has read names.
    lib.save->setEnabled(false);
    lib.status = new QLabel(page);
    lib.status->setObjectName(QStringLiteral("statusLabel"));
    layout->addWidget(lib.caps);
    layout->addWidget(lib.names, 1);
    layout->addWidget(lib.save, 0, Qt::AlignRight);
    layout->addWidget(lib.status);
    // The page is the connection's context, so the connection ends with the page.
    QObject::connect(lib.save, &QPushButton::clicked, page, [] { Save(); });
    lib.page = page;
    // The page stays hidden until Configure_MoveWindow shows it.
    page->hide();
    return true;
}

CONFIGURE_EXPORT bool Configure_SetCallbackFunc(PFN_CONFIGURE_GET get, PFN_CONFIGURE_SET set, uintptr_t context)
{
    Library &lib = Lib();
    lib.get = get;
    lib.set = set;
    lib.context = reinterpret_cast<void *>(context);
    // Both callbacks are stored even when one is null. The result only tells whether both were
    // given, and a missing one makes its calls return -1.
    return get && set;
}

CONFIGURE_EXPORT bool Configure_MoveWindow(const QRect *geometry, bool show)
{
    Library &lib = Lib();
    if (!lib.page || !geometry)
        return false;
    // The geometry is the host's own; the page fills the host.
    lib.page->setGeometry(0, 0, geometry->width(), geometry->height());
    lib.page->setVisible(show);
    return true;
}

CONFIGURE_EXPORT bool Configure_Refresh()
{
    // Refuses while a callback runs, so a callback that asks for a refresh gets false.
    if (!Lib().page || Lib().inCallback)
        return false;
    Refresh();
    return true;
}

CONFIGURE_EXPORT bool Configure_UnInit()
{
    Library &lib = Lib();
    // Callbacks are dropped before the page, so later refreshes or saves get -1 instead of
    // reaching the host. The language file stays loaded.
    lib.get = nullptr;
    lib.set = nullptr;
    lib.context = nullptr;
    DestroyPage();
    return true;
}
