#pragma once
// Initial values of the Blowfish key schedule (read-only data).

#include <QtGlobal>

enum : int {
    BLOWFISH_P_COUNT = 18,
    BLOWFISH_S_COUNT = 256,
};

extern const quint32 kBlowfishInitP[BLOWFISH_P_COUNT];
extern const quint32 kBlowfishInitS[4][BLOWFISH_S_COUNT];
