#pragma once
// Steps a whole-client child (support/ClientDrive.h) takes inside the
// running client: reaching a test control of the network SDK stand-in the
// client loaded, searching yesterday's recordings of a recorder's channel 2
// in the playback window, and rolling the alarm notice bar to a notice
// (support/NoticeBarSteps.h).
// Header only; GUI thread.

#include "alarms/AlarmNoticeBar.h"
#include "devicelayer/sdk/SDKManager.h"
#include "platform/os/DynamicLibrary.h"
#include "playback/DevRecordSearchWidget.h"
#include "playback/PlayBackDlg.h"
#include "playback/RecordSearchTree.h"
#include "playback/SearchResultFrame.h"
#include "support/ClientChild.h"
#include "support/LiveTestSupport.h"
#include "support/NoticeBarSteps.h"
#include "uikit/Buttons.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDate>
#include <QTableWidget>
#include <QTreeWidgetItem>

namespace clientchild {

// An export of the network SDK stand-in the client loaded for `vendor`;
// null when the library or the export is missing.
template <typename F>
F NetExport(int vendor, const char *name)
{
    CSDKManager *sdk = CSDKManager::Instance();
    LibraryHandle lib = LoadLibraryInFolder(
        sdk->SdkDir() + QLatin1Char('/') + QString::fromUtf8(sdk->NetCatalogue()[vendor].path), QString());
    return lib ? reinterpret_cast<F>(LookupExport(lib, name)) : nullptr;
}

// Searches yesterday's files of channel 2 of the recorder `device` in the
// playback window's device search and shows the result window; checks that
// the search lists at least `rows` files. The result window, or null when
// the device search does not list the channel.
inline CSearchResultFrame *SearchYesterdaysChannel2(CPlayBackDlg *dlg, int device, int rows)
{
    CDevRecordSearchWidget *search = dlg->DeviceSearch();
    auto channel2 = [search, device]() -> QTreeWidgetItem * {
        QTreeWidgetItem *recorder = search->TreeModel()->FindDeviceItem(device, 1);
        return recorder ? recorder->child(1) : nullptr;
    };
    Check(livetest::WaitUntil([&] { return channel2() != nullptr; }),
          QStringLiteral("the device search lists the recorder's channel 2"));
    if (!channel2())
        return nullptr;
    search->Parts().calendar->setSelectedDate(QDate::currentDate().addDays(-1));
    search->CheckBoxOf(channel2())->click();
    CSearchResultFrame *results = dlg->ResultFrame();
    search->Parts().search->click();
    Check(livetest::WaitUntil([&] { return results->Table()->rowCount() >= rows && results->Cell(rows - 1); }),
          QStringLiteral("the search lists %1 of yesterday's files of channel 2").arg(rows));
    search->Parts().result->click();
    return results;
}

} // namespace clientchild
