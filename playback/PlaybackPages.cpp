#include "playback/PlaybackPages.h"

void InstallPlaybackPages(MAIN_WIDGET_SERVICES &services)
{
    (void)services;
}
