#pragma once
// The e-map file of the logged-in user: "map.info" in the folder "maps" of
// the user's data folder, read into a TinyXML document that stays in memory
// while a page works on it.
//
//   EMAPDATA
//     GlobalID id            the last picture id handed out (10000 in a new file)
//     IMGINFO
//       IMG id name image desc parentid     a map picture
//     MAPINFO
//       SCENE id                            the map placed from picture `id`
//         IDEV id channel channelType posx posy   a device hot spot
//         IIMG id posx posy name                  a link to another map
//
// The editor page and the e-map window each own one CMapInfoFile; the map
// view and scene keep pointers to its elements and change them in place. A
// document that fails to load starts from the empty skeleton; the file that
// failed to load is never saved over (Save refuses), so nothing of it is lost:
// the editor sets it aside (SetDamagedFileAside) before its first save.
//
// A loaded file's declaration is saved as the client's own (version 1.0,
// UTF-8); a file without one, and a new file, is saved without.
//
// Picture ids come from one counter that never hands out an id already used
// by an IMG: a missing or low GlobalID counts on from the highest IMG id.
//
// GUI thread only; no locks.

#include "core/xmlstores/XmlFile.h"

#include <QString>
#include <tinyxml.h>

class CMapInfoFile
{
public:
    // Value of GlobalID in a new file; the first picture gets 10001.
    static constexpr int kFirstGlobalId = 10000;

    CMapInfoFile();
    ~CMapInfoFile();
    CMapInfoFile(const CMapInfoFile &) = delete;
    CMapInfoFile &operator=(const CMapInfoFile &) = delete;

    // "<data folder>/maps/", with a data folder given relative to the
    // application folder resolved against it.
    static QString MapsFolderOf(const QString &userDataDir);
    // The maps folder of the logged-in user (CDataCenter's data folder).
    static QString UserMapsFolder();

    // Loads "<mapsFolder>/map.info"; when that fails (no file, unreadable,
    // not well-formed) the document becomes the skeleton. Containers missing
    // from a loaded root are added. Nothing is written. True when the file
    // loaded.
    bool Open(const QString &mapsFolder);
    // Discards the document and opens the same file again.
    bool Reopen();
    // Writes the whole document to map.info (temporary file, then rename):
    // XmlResult::Ok, NoPath when nothing was opened, FileFailed when the
    // maps folder is missing or unwritable or map.info failed to load.
    int Save() const;
    // True when map.info is there but failed to load: Save refuses to
    // replace it.
    bool HoldsDamagedFile() const;
    // Moves a map.info that failed to load aside (to "map.info.damaged", or
    // that name with "-2", "-3", ... when taken), so that the next Save may
    // write a new one: true when nothing was in the way or it was moved (the
    // new name in *asidePath), false when it could not be moved.
    bool SetDamagedFileAside(QString *asidePath = nullptr);

    QString Path() const { return m_path; }
    QString MapsFolder() const { return m_folder; }
    bool Loaded() const { return m_bLoaded; }
    TiXmlDocument &Document() { return m_doc; }

    TiXmlElement *Root() const { return m_root; }
    TiXmlElement *ImgInfo() const { return m_imgInfo; }
    TiXmlElement *MapInfo() const { return m_mapInfo; }
    TiXmlElement *GlobalIdElement() const { return m_globalId; }

    // The id the next picture gets.
    int NextPictureId() const;
    // Appends IMG {id, name, image, desc, parentid 0} and rewrites
    // GlobalID/id with the new id; returns the new element.
    TiXmlElement *AddPicture(const QString &name, const QString &image, const QString &desc);
    // The first IMG with that id, or null.
    TiXmlElement *FindPicture(int id) const;
    // Removes the picture's SCENE (if any) and then its IMG; the picture file
    // and links to it on other maps stay. False when there is no such IMG.
    bool RemovePicture(int id);
    // The SCENE with that id, or null.
    TiXmlElement *FindScene(int id) const;
    // The picture's SCENE, appended when there is none yet.
    TiXmlElement *AddScene(int id);

    // A new IDEV element (not in the document) for a device, or a channel of
    // it: channelType 1 video channel (also for a whole device), 0 alarm
    // input.
    static TiXmlElement *NewDeviceElement(int deviceId, int channel, int channelType);
    // The hot-spot key of an IDEV or IIMG: id x 1024 + channelType x 512 +
    // channel, missing attributes counted as 0; -1 without id or when the
    // key would not be a non-negative int.
    static int HotSpotKey(const TiXmlElement *element);
    static int Attribute(const TiXmlElement *element, const char *name, int fallback);

private:
    void BuildSkeleton();
    void FindContainers();

    TiXmlDocument m_doc;
    DamagedFileGuard m_guard{DamagedFileGuard::LastLoadOnly};
    QString m_folder;
    QString m_path;
    bool m_bLoaded = false;
    TiXmlElement *m_root = nullptr;
    TiXmlElement *m_imgInfo = nullptr;
    TiXmlElement *m_globalId = nullptr;
    TiXmlElement *m_mapInfo = nullptr;
};
