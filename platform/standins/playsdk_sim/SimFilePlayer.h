#pragma once
// Local file playback of the stand-in player library: a file of the stream
// container (as the network stand-in's downloads write them) played on a
// port. Opening reads the file (at most kMaxFileBytes) and indexes its
// packets; the port then gets a stream paced by the packets' time stamps,
// which a feeder thread fills from the file, so play, pause, fast/slow, frame
// steps, the decode callback and the played time (PlayApi_QueryInfo) behave
// as for any stream. On top of it the file player keeps the position (the
// shown packet among the file's packets, 0.0-1.0), moves it, steps one frame
// back, and calls the file-end callback once when the last picture has been
// shown (again after the position was moved back).
//
// Threads and locks: the registry mutex guards the port -> player table; each
// player's mutex guards its feed position and callbacks and is held while a
// packet is handed to the stream (which takes only the stream's own locks and
// calls nothing back). The feeder calls the file-end and file-reference
// callbacks with no lock held; closing joins the feeder first, so no callback
// of the file runs after PlayApi_CloseFile returned (a close from the
// feeder's own callback is refused).

#include "platform/sdkabi/PlaySdkTypes.h"

#include <cstdint>

namespace playsim {

constexpr long kMaxFileBytes = 256L * 1024 * 1024;

bool FileOpen(int32_t port, const char* path, PLAY_FILE_REF_CB fileRef, PLAY_DECODE_FRAME_CB decode, void* user);
bool FileClose(int32_t port);
// -1.0 when no file is open on the port.
float FilePosition(int32_t port);
bool FileSetPosition(int32_t port, float position);
bool FileStepBack(int32_t port);
bool FileSetEndCallback(int32_t port, PLAY_FILE_END_CB callback, void* user);
bool FileSetRefCallback(int32_t port, PLAY_FILE_REF_CB callback, void* user);
// Stops every file player (its feeder joined) and closes its port, as the
// library's unload does; a player whose feeder is the calling thread is left.
void FileCloseAll();

} // namespace playsim
