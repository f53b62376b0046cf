#pragma once
// The map editor's picture components:
// - CEditMapSources: the map picture dialog. The operator picks a picture
//   file (a cancelled chooser keeps the one chosen before) and gives it a
//   name and a description; OK (Return in a field) copies the file into the
//   maps folder and keeps the copy's bare file name, name and description
//   for the page, which adds the IMG entry. A name already taken in the maps
//   folder by another file gives the copy a new free name; a failed copy is
//   reported and the dialog stays open.
// - CListWidgetWithDrag: the page's picture list. A left-button move of at
//   least the start-drag distance drags the current picture (the client's
//   drag payload with the picture's id); a right press reports the current
//   entry.
// - CMyListWidgetItem: an entry of that list, tied to its picture's IMG
//   element (which the page's document owns) and its id.
//
// GUI thread only; no locks.

#include <QDialog>
#include <QIcon>
#include <QListWidget>
#include <QListWidgetItem>

class MyMimeData;
class QLineEdit;
class QPushButton;
class QTextEdit;
class TiXmlElement;

class CMyListWidgetItem : public QListWidgetItem
{
public:
    CMyListWidgetItem(const QIcon &icon, const QString &text, QListWidget *list = nullptr);

    // The picture's IMG element (not owned); its id is kept for drags.
    void SetElement(TiXmlElement *element);
    TiXmlElement *GetElement() const { return m_element; }
    // The IMG's id, -1 when it has none.
    int PictureId() const { return m_pictureId; }

private:
    TiXmlElement *m_element = nullptr;
    int m_pictureId = -1;
};

class CListWidgetWithDrag : public QListWidget
{
    Q_OBJECT
public:
    explicit CListWidgetWithDrag(QWidget *parent = nullptr);

signals:
    // A right press on the list, with the current entry.
    void itemRclicked(CMyListWidgetItem *item);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    // Runs the drag of the payload (taken over) and returns when it ends.
    virtual void RunDrag(MyMimeData *payload, const QIcon &icon);

private:
    void StartDrag();

    QPoint m_pressPos;
};

class CEditMapSources : public QDialog
{
    Q_OBJECT
public:
    explicit CEditMapSources(QWidget *parent = nullptr);

    // The folder the picture is copied into (the user's maps folder unless set).
    void SetMapsFolder(const QString &folder);
    QString MapsFolder() const;

    // After acceptance: the copy's bare file name, the name, the description.
    QString PicturePath() const { return m_strPath; }
    QString PictureName() const { return m_strName; }
    QString PictureDescription() const { return m_strDescription; }
    // After acceptance: true when OK made a new file in the maps folder,
    // false when the chosen file already lay there.
    bool PictureCopied() const { return m_bCopied; }

    QLineEdit *FilePathEdit() const { return m_filepath; }
    QLineEdit *NameEdit() const { return m_mapName; }
    QTextEdit *DescriptionEdit() const { return m_description; }

public slots:
    void on_browse_clicked();
    void on_ok_clicked();
    void on_cancel_clicked();

protected:
    // Asks the operator for a picture file; empty when cancelled.
    virtual QString ChooseFile();

private:
    bool CopyIntoMapsFolder(const QString &source, QString *copyName, bool *copied) const;
    void Prompt(const char *key);

    QString m_strPath;
    QString m_strName;
    QString m_strDescription;
    bool m_bCopied = false;
    QString m_mapsFolder;
    QLineEdit *m_filepath = nullptr;
    QPushButton *m_browse = nullptr;
    QLineEdit *m_mapName = nullptr;
    QTextEdit *m_description = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
