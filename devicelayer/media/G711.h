#pragma once
// G.711 encoders for talk: 16-bit little-endian PCM samples to A-law or
// mu-law bytes, one byte per sample, by table look-up (ITU-T G.711: A-law
// with the even-bit inversion, mu-law with the bias of 33 on the 14-bit
// magnitude). A negative sample's magnitude is its two's-complement negation,
// so a negative sample exactly on a quantisation boundary takes the code of
// the next larger magnitude; -32768 takes the largest negative code (0x2A
// A-law, 0x00 mu-law). Positive samples give the codes of the ITU reference
// encoder.
//
// Threads: no state besides the tables, built once on first use; any thread.

// Encodes byteCount / 2 samples into as many bytes at `out` and sets *outCount
// to that number; an odd last byte is ignored. Samples are read byte by byte,
// so `samples` need not be aligned. Returns 1; 0 (nothing written, *outCount
// 0 when given) for a null pointer with samples to encode or a negative count.
int G711AlawEncode(const short *samples, int byteCount, unsigned char *out, int *outCount);
int G711UlawEncode(const short *samples, int byteCount, unsigned char *out, int *outCount);
