/*
 * Reads and writes the live-layout XML and filters its windows for reopening. ReadPreviewFile
 * fills a PREVIEW_LAYOUT one child at a time and marks a window complete only when its five
 * required attributes parse. WritePreviewFile writes a layout back with the decode password
 * enciphered. RestorableWindows keeps the complete, playing windows whose channel the device has.
 */
#include "mainwindow/PreviewFile.h"

#include "core/util/FixedText.h"
#include "core/util/PasswordCipher.h"
#include "core/xmlstores/XmlFile.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPreview, "ovx.mainwindow.preview", QtInfoMsg)

namespace {

// Returns the fallback unless ReadIntAttribute stores a value.
int IntOr(const TiXmlElement *e, const char *name, int fallback)
{
    int value = fallback;
    ReadIntAttribute(e, name, &value);
    return value;
}

// A missing or empty DECPW gives empty text. DECPWEnc 0 or absent means the attribute holds clear
// text. Otherwise the text is deciphered into a zeroed buffer, and a failure gives empty text, not
// the cipher text.
QByteArray ReadDecodeText(const TiXmlElement *e)
{
    const char *text = e->Attribute("DECPW");
    if (!text || !*text)
        return QByteArray();
    if (IntOr(e, "DECPWEnc", 0) == 0)
        return QByteArray(text); // an older file: clear text
    char clear[PASSWORD_BUFFER_SIZE] = {};
    if (!DecryptPassword(text, clear, sizeof clear)) {
        qCWarning(lcPreview, "a decode password of preview.xml cannot be read; left empty");
        return QByteArray();
    }
    return QByteArray(clear);
}

} // namespace

bool ReadPreviewFile(const QString &path, PREVIEW_LAYOUT *out)
{
    *out = PREVIEW_LAYOUT();
    // `out` was reset first, so every early false return leaves it empty.
    TiXmlDocument doc;
    if (LoadXmlFile(path, doc) != XmlResult::Ok)
        return false;
    const TiXmlElement *root = doc.FirstChildElement("preview");
    const TiXmlElement *monitor = root ? root->FirstChildElement("monitor") : nullptr;
    int screens = 0;
    if (!monitor || !ReadIntAttribute(monitor, "ScreenNumber", &screens))
        return false;

    PREVIEW_LAYOUT layout;
    layout.screenNumber = screens;
    layout.bProj = IntOr(monitor, "bProj", 0) != 0;
    layout.projName = LeftOnCharBoundary(AttributeText(monitor, "ProjName"), PREVIEW_MAX_NAME);
    int walked = 0;
    // Children are taken in document order whatever their tag, up to ScreenNumber and 64. For
    // example, ScreenNumber 3 with five children keeps three, and a negative ScreenNumber keeps
    // none.
    for (const TiXmlElement *e = monitor->FirstChildElement(); e && walked < screens && walked < PREVIEW_MAX_SCREENS;
         e = e->NextSiblingElement(), ++walked) {
        PREVIEW_WND wnd;
        int device = 0;
        // The && chain stops at the first missing attribute, so `complete` is false and later
        // required fields keep their defaults; the optional attributes below are read anyway.
        wnd.complete = ReadIntAttribute(e, "PlayStatus", &wnd.playStatus) && ReadIntAttribute(e, "WndNo", &wnd.wndNo)
                       && ReadIntAttribute(e, "DevID", &device) && ReadIntAttribute(e, "ChannelNo", &wnd.channel)
                       && ReadIntAttribute(e, "RealPlayType", &wnd.streamType);
        // DevID is written unsigned; ids are positive.
        wnd.deviceId = device;
        wnd.showType = IntOr(e, "ShowType", 0);
        wnd.svac = IntOr(e, "supportSVAC", 0) != 0;
        wnd.roi = IntOr(e, "ROI", 0) != 0;
        wnd.decodeText = ReadDecodeText(e);
        layout.windows.push_back(wnd);
    }
    *out = layout;
    return true;
}

bool WritePreviewFile(const QString &path, const PREVIEW_LAYOUT &layout)
{
    TiXmlDocument doc;
    AddXmlDeclaration(doc);
    auto *root = new TiXmlElement("preview");
    doc.LinkEndChild(root);
    auto *monitor = new TiXmlElement("monitor");
    root->LinkEndChild(monitor);
    monitor->SetAttribute("ScreenNumber", layout.screenNumber);
    // bProj with an empty name is stored as bProj 0 with an empty ProjName.
    const bool proj = layout.bProj && !layout.projName.isEmpty();
    monitor->SetAttribute("bProj", proj ? 1 : 0);
    SetAttributeText(monitor, "ProjName", proj ? layout.projName : QString());
    for (const PREVIEW_WND &wnd : layout.windows) {
        auto *e = new TiXmlElement("Wnd");
        monitor->LinkEndChild(e);
        e->SetAttribute("WndNo", wnd.wndNo);
        e->SetAttribute("RealPlayType", wnd.streamType);
        e->SetAttribute("DevID", QByteArray::number(static_cast<qulonglong>(static_cast<unsigned long>(wnd.deviceId))).constData());
        e->SetAttribute("ChannelNo", wnd.channel);
        e->SetAttribute("PlayStatus", wnd.playStatus);
        // ShowType, ROI and DECPW carry values only for SVAC windows; other windows get 0 and
        // empty text.
        e->SetAttribute("ShowType", wnd.svac ? wnd.showType : 0);
        e->SetAttribute("supportSVAC", wnd.svac ? 1 : 0);
        e->SetAttribute("ROI", wnd.svac && wnd.roi ? 1 : 0);
        QByteArray text;
        if (wnd.svac && !wnd.decodeText.isEmpty()) {
            char cipher[PASSWORD_BUFFER_SIZE] = {};
            if (EncryptPassword(wnd.decodeText.constData(), cipher, sizeof cipher))
                text = cipher;
            else
                qCWarning(lcPreview, "a decode password too long to store is left out of preview.xml");
        }
        e->SetAttribute("DECPW", text.constData());
        // Written for every window, even with an empty DECPW.
        e->SetAttribute("DECPWEnc", 1);
    }
    return SaveXmlFile(doc, path, XmlFileAccess::OwnerOnly) == XmlResult::Ok;
}

std::vector<PREVIEW_WND> RestorableWindows(const PREVIEW_LAYOUT &layout,
                                           const std::function<int(long deviceId)> &channelCount)
{
    std::vector<PREVIEW_WND> out;
    if (layout.screenNumber < 1 || layout.screenNumber > PREVIEW_MAX_SCREENS)
        return out;
    // For example, ScreenNumber 4 with two windows read looks at two.
    const int limit = std::min<int>(layout.screenNumber, static_cast<int>(layout.windows.size()));
    for (int i = 0; i < limit; ++i) {
        const PREVIEW_WND &wnd = layout.windows[static_cast<size_t>(i)];
        if (!wnd.complete || wnd.playStatus != 1)
            continue;
        if (wnd.wndNo < 0 || wnd.wndNo >= PREVIEW_MAX_SCREENS)
            continue;
        if (wnd.streamType != 1 && wnd.streamType != 2)
            continue;
        // Without a callback every device counts as gone (-1), so no window is kept.
        const int channels = channelCount ? channelCount(wnd.deviceId) : -1;
        // A count of 0 is not known yet (the device has not logged in since
        // it was added): the front checks the channel when it opens it.
        if (channels < 0 || wnd.channel < 0 || (channels > 0 && wnd.channel >= channels))
            continue;
        out.push_back(wnd);
    }
    return out;
}
