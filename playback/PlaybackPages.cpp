/*
 * Registers the PAGE_PLAYBACK factory, which builds a CPlayBackDlg on the main window and passes
 * its Port() to the window's MessageRoad().
 */
#include "playback/PlaybackPages.h"

#include "playback/PlayBackDlg.h"

void InstallPlaybackPages(MAIN_WIDGET_SERVICES &services)
{
    services.pages[PAGE_PLAYBACK] = [](CMainWidget *window) -> QWidget * {
        auto *dialog = new CPlayBackDlg(window);
        window->MessageRoad().SetPlaybackWindow(dialog->Port());
        return dialog;
    };
}
