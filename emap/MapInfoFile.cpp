/*
 * Loads, repairs and edits the TinyXML document of map.info. Open builds the path and loads the
 * file through the damaged-file guard, falling back to a skeleton. FindContainers then caches the
 * root and its three containers, adding any that are missing, so later lookups and inserts can
 * rely on them. NextPictureId derives picture ids from the IMG ids and GlobalID. Pictures and
 * scenes are found by their id attribute, the first match winning.
 */
#include "emap/MapInfoFile.h"

#include "core/datacenter/DataCenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>

namespace {

const char kImgInfo[] = "IMGINFO";
const char kGlobalId[] = "GlobalID";
const char kMapInfo[] = "MAPINFO";

TiXmlElement *FirstChild(TiXmlElement *parent, const char *name)
{
    return parent ? parent->FirstChildElement(name) : nullptr;
}

TiXmlElement *ChildWithId(TiXmlElement *parent, const char *name, int id)
{
    if (!parent)
        return nullptr;
    // Children with a missing or non-integer id are skipped; when ids are duplicated, the first in
    // document order is returned.
    for (TiXmlElement *e = parent->FirstChildElement(name); e; e = e->NextSiblingElement(name)) {
        int value = 0;
        if (e->QueryIntAttribute("id", &value) == TIXML_SUCCESS && value == id)
            return e;
    }
    return nullptr;
}

} // namespace

CMapInfoFile::CMapInfoFile() = default;
CMapInfoFile::~CMapInfoFile() = default;

QString CMapInfoFile::MapsFolderOf(const QString &userDataDir)
{
    // absoluteFilePath leaves an absolute data folder as it is and resolves a relative one against
    // the executable's folder; cleanPath removes ".." parts and doubled slashes before "/maps/" is
    // appended.
    const QString base = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(userDataDir);
    return QDir::cleanPath(base) + QStringLiteral("/maps/");
}

QString CMapInfoFile::UserMapsFolder()
{
    return MapsFolderOf(CDataCenter::GetInstance()->GetDataDirectory());
}

bool CMapInfoFile::Open(const QString &mapsFolder)
{
    // A slash is added only when absent, so "maps" and "maps/" open the same path.
    m_folder = mapsFolder.endsWith(QLatin1Char('/')) ? mapsFolder : mapsFolder + QLatin1Char('/');
    m_path = m_folder + QStringLiteral("map.info");
    // Clearing deletes every element of the old document, so pointers handed out earlier, such as
    // list entries' IMG elements, no longer point at live elements; FindContainers renews the
    // cached containers.
    m_doc.Clear();
    // A file that parses but has no root element counts as not loaded.
    m_bLoaded = m_guard.Load(m_path, m_doc) == XmlResult::Ok && m_doc.RootElement();
    // The guard learns the outcome of every load, which is how a failed load of an existing file
    // makes it refuse later saves to that path.
    m_guard.NoteLoad(m_path, m_bLoaded);
    if (!m_bLoaded) {
        // Clearing again drops whatever a failed parse left behind before the skeleton is built.
        m_doc.Clear();
        BuildSkeleton();
    } else if (m_doc.FirstChild()->ToDeclaration()) {
        // The file's declaration is written back as the client's own: its
        // texts as read could break the saved file.
        UseOwnXmlDeclaration(m_doc);
    }
    FindContainers();
    return m_bLoaded;
}

bool CMapInfoFile::Reopen()
{
    return Open(m_folder);
}

void CMapInfoFile::BuildSkeleton()
{
    TiXmlElement *root = new TiXmlElement("EMAPDATA");
    TiXmlElement *globalId = new TiXmlElement(kGlobalId);
    globalId->SetAttribute("id", kFirstGlobalId);
    root->LinkEndChild(globalId);
    root->LinkEndChild(new TiXmlElement(kImgInfo));
    root->LinkEndChild(new TiXmlElement(kMapInfo));
    m_doc.LinkEndChild(root);
}

void CMapInfoFile::FindContainers()
{
    // The document's first element is the root, whatever its name.
    m_root = m_doc.RootElement();
    // m_root cannot be null here: a loaded document has a root element, and a failed load has
    // built the skeleton.
    m_imgInfo = FirstChild(m_root, kImgInfo);
    m_globalId = FirstChild(m_root, kGlobalId);
    m_mapInfo = FirstChild(m_root, kMapInfo);
    // A loaded file that lacks a container gets an empty one, so that adding
    // pictures and maps has a place to go.
    if (!m_globalId) {
        m_globalId = new TiXmlElement(kGlobalId);
        // A GlobalID added to a loaded file starts at 10000; NextPictureId still counts on from
        // the highest IMG id.
        m_globalId->SetAttribute("id", kFirstGlobalId);
        m_root->LinkEndChild(m_globalId);
    }
    if (!m_imgInfo)
        m_imgInfo = static_cast<TiXmlElement *>(m_root->LinkEndChild(new TiXmlElement(kImgInfo)));
    if (!m_mapInfo)
        m_mapInfo = static_cast<TiXmlElement *>(m_root->LinkEndChild(new TiXmlElement(kMapInfo)));
}

int CMapInfoFile::Save() const
{
    if (m_path.isEmpty())
        return XmlResult::NoPath;
    return m_guard.Save(m_doc, m_path);
}

bool CMapInfoFile::HoldsDamagedFile() const
{
    return !m_path.isEmpty() && m_guard.BlocksSaveTo(m_path);
}

bool CMapInfoFile::SetDamagedFileAside(QString *asidePath)
{
    // With no path opened there is nothing to move, which counts as success.
    return m_path.isEmpty() || m_guard.SetDamagedFileAside(m_path, asidePath);
}

int CMapInfoFile::NextPictureId() const
{
    // The count starts from GlobalID (10000 when it is missing or not an integer) and is raised to
    // the highest IMG id: GlobalID 10003 with IMG ids 10001 and 10007 gives 10008.
    int last = Attribute(m_globalId, "id", kFirstGlobalId);
    for (TiXmlElement *e = FirstChild(m_imgInfo, "IMG"); e; e = e->NextSiblingElement("IMG")) {
        int id = 0;
        if (e->QueryIntAttribute("id", &id) == TIXML_SUCCESS)
            last = std::max(last, id);
    }
    // At INT_MAX the count returns INT_MAX itself instead of overflowing, and AddPicture refuses
    // it when an IMG already holds it.
    return last == INT_MAX ? INT_MAX : last + 1;
}

TiXmlElement *CMapInfoFile::AddPicture(const QString &name, const QString &image, const QString &desc)
{
    if (!m_imgInfo)
        return nullptr;
    const int id = NextPictureId();
    if (FindPicture(id))
        return nullptr; // the counter is exhausted
    TiXmlElement *img = new TiXmlElement("IMG");
    img->SetAttribute("id", id);
    SetAttributeText(img, "name", name);
    SetAttributeText(img, "image", image);
    SetAttributeText(img, "desc", desc);
    img->SetAttribute("parentid", 0);
    m_imgInfo->LinkEndChild(img);
    // GlobalID keeps the new id, so a later call counts on from it even after this IMG is removed.
    m_globalId->SetAttribute("id", id);
    return img;
}

TiXmlElement *CMapInfoFile::FindPicture(int id) const
{
    return ChildWithId(m_imgInfo, "IMG", id);
}

bool CMapInfoFile::RemovePicture(int id)
{
    TiXmlElement *img = FindPicture(id);
    if (!img)
        return false;
    // The SCENE is removed before the IMG. RemoveChild deletes both elements, so pointers to them
    // held by views turn invalid.
    if (TiXmlElement *scene = FindScene(id))
        m_mapInfo->RemoveChild(scene);
    m_imgInfo->RemoveChild(img);
    return true;
}

TiXmlElement *CMapInfoFile::FindScene(int id) const
{
    return ChildWithId(m_mapInfo, "SCENE", id);
}

TiXmlElement *CMapInfoFile::AddScene(int id)
{
    // An existing scene is returned as it is, so repeated calls never make a second SCENE with the
    // same id.
    if (TiXmlElement *scene = FindScene(id))
        return scene;
    if (!m_mapInfo)
        return nullptr;
    TiXmlElement *scene = new TiXmlElement("SCENE");
    scene->SetAttribute("id", id);
    m_mapInfo->LinkEndChild(scene);
    return scene;
}

// The caller owns the returned element until it links it into a SCENE.
TiXmlElement *CMapInfoFile::NewDeviceElement(int deviceId, int channel, int channelType)
{
    TiXmlElement *e = new TiXmlElement("IDEV");
    e->SetAttribute("id", deviceId);
    e->SetAttribute("channel", channel);
    e->SetAttribute("channelType", channelType);
    return e;
}

int CMapInfoFile::Attribute(const TiXmlElement *element, const char *name, int fallback)
{
    // A null element, or an attribute that is missing or not an integer, gives the fallback.
    int value = fallback;
    if (!element || element->QueryIntAttribute(name, &value) != TIXML_SUCCESS)
        return fallback;
    return value;
}

int CMapInfoFile::HotSpotKey(const TiXmlElement *element)
{
    int id = 0;
    if (!element || element->QueryIntAttribute("id", &id) != TIXML_SUCCESS)
        return -1;
    // Counted wide: ids and channels of a hand-edited file may be anything.
    const qint64 key = qint64(id) * 1024 + qint64(Attribute(element, "channelType", 0)) * 512
                       + Attribute(element, "channel", 0);
    // Id 10001, channelType 1 and channel 3 give 10001 × 1024 + 512 + 3 = 10241539, while id
    // 3000000 gives more than INT_MAX and so -1.
    return key >= 0 && key <= INT_MAX ? int(key) : -1;
}
