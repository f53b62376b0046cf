/*
 * Implements the map picture dialog and the picture list of the e-map editor page. The dialog
 * takes a path only from the file chooser. On OK it checks the path and the name, then copies the
 * file into the maps folder under a sanitized name that no other file holds. Only after that does
 * it store its results and accept; any failure prompts and leaves the dialog open. The list
 * records where the left button went down, so that a later move far enough drags the current
 * entry's picture id. It also reports right presses. Each entry caches its IMG element's id when
 * the element is set.
 */
#include "emap/EditMapSources.h"

#include "core/language/InitLanguage.h"
#include "emap/MapInfoFile.h"
#include "uikit/MyMimeData.h"
#include "uikit/TipsDlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextEdit>

#include <tinyxml.h>

namespace {

// A file name fit for the maps folder: no control characters or characters
// that other systems refuse, no leading dot.
QString SafeFileName(const QString &name)
{
    // Each forbidden character becomes one underscore, so the length never changes: "a:b?.png"
    // becomes "a_b_.png".
    QString safe = name;
    for (QChar &c : safe)
        if (c.unicode() < 32 || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    // Only leading dots are replaced, one underscore per dot: "..map.png" becomes "__map.png" and
    // ".." becomes "__", so the result never names the folder or its parent.
    int dots = 0;
    while (dots < safe.size() && safe.at(dots) == QLatin1Char('.'))
        ++dots;
    safe.replace(0, dots, QString(dots, QLatin1Char('_')));
    return safe;
}

} // namespace

// ---------------------------------------------------------------- CMyListWidgetItem

CMyListWidgetItem::CMyListWidgetItem(const QIcon &icon, const QString &text, QListWidget *list)
    : QListWidgetItem(icon, text, list, QListWidgetItem::Type)
{
}

// A null element, or an id that is missing or not an integer, leaves the id at -1, which StartDrag
// treats as not draggable; the explicit reset keeps -1 whatever the query left in id.
void CMyListWidgetItem::SetElement(TiXmlElement *element)
{
    m_element = element;
    int id = -1;
    if (!element || element->QueryIntAttribute("id", &id) != TIXML_SUCCESS)
        id = -1;
    m_pictureId = id;
}

// ---------------------------------------------------------------- CListWidgetWithDrag

CListWidgetWithDrag::CListWidgetWithDrag(QWidget *parent)
    : QListWidget(parent)
    , m_pressPos(0, 0)
{
}

void CListWidgetWithDrag::mousePressEvent(QMouseEvent *e)
{
    // The base handler runs first, so currentItem() already holds the pressed entry when a right
    // press is reported.
    QListWidget::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) {
        // Only a left press sets the point that the drag distance is measured from.
        m_pressPos = e->pos();
    } else if (e->button() == Qt::RightButton) {
        if (CMyListWidgetItem *item = dynamic_cast<CMyListWidgetItem *>(currentItem()))
            emit itemRclicked(item);
    }
}

void CListWidgetWithDrag::mouseMoveEvent(QMouseEvent *e)
{
    // A drag starts only while the left button is held and the Manhattan distance from the press
    // reaches startDragDistance. With a distance of 10, a move from (0,0) to (6,5) starts it (11),
    // while a move to (5,4) does not (9).
    if ((e->buttons() & Qt::LeftButton)
        && (e->pos() - m_pressPos).manhattanLength() >= QApplication::startDragDistance())
        StartDrag();
    // The base handler still gets the move, after any drag has ended, because RunDrag returns only
    // when the drag is over.
    QListWidget::mouseMoveEvent(e);
}

void CListWidgetWithDrag::StartDrag()
{
    CMyListWidgetItem *item = dynamic_cast<CMyListWidgetItem *>(currentItem());
    // A picture without id cannot be placed on a map.
    if (!item || item->PictureId() < 0)
        return;
    // The payload carries the entry text and the picture id; RunDrag takes it over, so it is not
    // deleted here.
    MyMimeData *payload = new MyMimeData;
    payload->setText(item->text());
    payload->SetDragPicture(item->PictureId());
    RunDrag(payload, item->icon());
}

void CListWidgetWithDrag::RunDrag(MyMimeData *payload, const QIcon &icon)
{
    MyMimeData::StartDrag(this, payload, icon, QIcon::On);
}

// ---------------------------------------------------------------- CEditMapSources

CEditMapSources::CEditMapSources(QWidget *parent)
    : QDialog(parent)
{
    resize(472, 223);
    setWindowTitle(QStringLiteral("Form"));
    QGridLayout *grid = new QGridLayout(this);

    QLabel *label = new QLabel(CatalogueText("Emap.Picture Path:"), this);
    label->setObjectName(QStringLiteral("label"));
    grid->addWidget(label, 0, 0);
    m_filepath = new QLineEdit(this);
    m_filepath->setObjectName(QStringLiteral("filepath"));
    m_filepath->setContextMenuPolicy(Qt::NoContextMenu);
    // The path field spans columns 1 and 2 and leaves column 3 to Browse, while the name and
    // description fields span columns 1 to 3.
    grid->addWidget(m_filepath, 0, 1, 1, 2);
    m_browse = new QPushButton(CatalogueText("Emap.Browse"), this);
    m_browse->setObjectName(QStringLiteral("browse"));
    grid->addWidget(m_browse, 0, 3);

    QLabel *label2 = new QLabel(CatalogueText("Emap.Picture Name:"), this);
    label2->setObjectName(QStringLiteral("label_2"));
    grid->addWidget(label2, 1, 0);
    m_mapName = new QLineEdit(this);
    m_mapName->setObjectName(QStringLiteral("mapName"));
    m_mapName->setContextMenuPolicy(Qt::NoContextMenu);
    grid->addWidget(m_mapName, 1, 1, 1, 3);

    QLabel *label3 = new QLabel(CatalogueText("Emap.Picture Discribe:"), this);
    label3->setObjectName(QStringLiteral("label_3"));
    // Top alignment keeps the label level with the first line of the multi-line description field.
    label3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(label3, 2, 0);
    m_description = new QTextEdit(this);
    m_description->setObjectName(QStringLiteral("description"));
    m_description->setContextMenuPolicy(Qt::NoContextMenu);
    grid->addWidget(m_description, 2, 1, 1, 3);

    // The expanding spacer in column 1 pushes OK and Cancel to the right end of the last row.
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 3, 1);
    m_ok = new QPushButton(CatalogueText("Emap.OK"), this);
    m_ok->setObjectName(QStringLiteral("ok"));
    grid->addWidget(m_ok, 3, 2);
    m_cancel = new QPushButton(CatalogueText("Emap.Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    grid->addWidget(m_cancel, 3, 3);

    // A path comes only from the file chooser.
    m_filepath->setEnabled(false);
    // The keyboard starts in the first field typed in; Return in a field is
    // OK (never Browse or Cancel).
    m_mapName->setFocus();
    m_ok->setDefault(true);

    connect(m_browse, &QPushButton::clicked, this, &CEditMapSources::on_browse_clicked);
    connect(m_ok, &QPushButton::clicked, this, &CEditMapSources::on_ok_clicked);
    connect(m_cancel, &QPushButton::clicked, this, &CEditMapSources::on_cancel_clicked);
}

void CEditMapSources::SetMapsFolder(const QString &folder)
{
    m_mapsFolder = folder;
}

QString CEditMapSources::MapsFolder() const
{
    // An unset folder falls back to the logged-in user's maps folder on every call. The trailing
    // slash lets callers append a bare file name: "/data/maps" gives "/data/maps/".
    QString folder = m_mapsFolder.isEmpty() ? CMapInfoFile::UserMapsFolder() : m_mapsFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString CEditMapSources::ChooseFile()
{
    // The chooser starts in the process's current directory and offers only png, xpm, jpg and bmp
    // files; a cancel returns an empty string.
    return QFileDialog::getOpenFileName(this, CatalogueText("Emap.Browse"), QDir::currentPath(),
                                        QStringLiteral("Images (*.png *.xpm *.jpg *.bmp)"));
}

void CEditMapSources::on_browse_clicked()
{
    // A cancelled chooser keeps the picture chosen before.
    const QString chosen = ChooseFile();
    if (!chosen.isEmpty())
        m_filepath->setText(chosen);
}

void CEditMapSources::on_cancel_clicked()
{
    reject();
}

void CEditMapSources::Prompt(const char *key)
{
    TipsDlg tips;
    tips.ShowMessage(CatalogueText(key), CatalogueText("System.Prompt"), true, 0);
}

bool CEditMapSources::CopyIntoMapsFolder(const QString &source, QString *copyName, bool *copied) const
{
    *copied = false;
    const QString folder = MapsFolder();
    // The maps folder is created, with any missing parents, when it is not there yet.
    if (!QDir().mkpath(folder))
        return false;
    const QFileInfo from(source);
    // Only a readable regular file is copied; a folder or an unreadable path fails.
    if (!from.isFile() || !from.isReadable())
        return false;
    const QString name = SafeFileName(from.fileName());
    // An empty name would make the target the folder itself, so it fails here.
    if (name.isEmpty())
        return false;
    QFileInfo target(folder + name);
    // The chosen file already lies in the maps folder: nothing to copy.
    if (target.exists() && target.canonicalFilePath() == from.canonicalFilePath()) {
        *copyName = name;
        return true;
    }
    // Another file holds that name: copy under the first free name.
    QString candidate = name;
    // completeBaseName keeps everything before the last dot. "city.map.png" splits into "city.map"
    // and "png", so the candidates are "city.map_1.png", then "city.map_2.png"; a name without
    // suffix gets "name_1".
    const QString base = QFileInfo(name).completeBaseName();
    const QString suffix = QFileInfo(name).suffix();
    for (int n = 1; QFileInfo::exists(folder + candidate); ++n) {
        // At most 9999 numbered names are tried before the copy gives up.
        if (n > 9999)
            return false;
        candidate = suffix.isEmpty() ? QStringLiteral("%1_%2").arg(base, QString::number(n))
                                     : QStringLiteral("%1_%2.%3").arg(base, QString::number(n), suffix);
    }
    // QFile::copy does not overwrite, so a file that appeared under the candidate name in the
    // meantime makes the copy fail instead of being replaced.
    if (!QFile::copy(source, folder + candidate))
        return false;
    *copyName = candidate;
    *copied = true;
    return true;
}

void CEditMapSources::on_ok_clicked()
{
    const QString path = m_filepath->text();
    const QString name = m_mapName->text();
    const QString description = m_description->toPlainText();
    // The checks run in the order path, name, copy. The first failure prompts and returns with the
    // dialog still open; an empty description is allowed.
    if (path.isEmpty()) {
        Prompt("Tip.The path of picture is empty!");
        return;
    }
    if (name.isEmpty()) {
        Prompt("Tip.The name of picture is empty!");
        return;
    }
    QString copyName;
    bool copied = false;
    if (!CopyIntoMapsFolder(path, &copyName, &copied)) {
        Prompt("Tip.Failed to copy the picture into the maps folder!");
        return;
    }
    // Results are stored only after the copy succeeded, so a failed OK leaves the values from
    // before untouched.
    m_strPath = copyName;
    m_bCopied = copied;
    m_strName = name;
    m_strDescription = description;
    accept();
}
