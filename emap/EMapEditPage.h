#pragma once
// CEMapEditPage: the e-map page of the business-management container. The
// operator keeps the map pictures (adds them through the map picture dialog,
// removes them), opens a picture as a map, drags devices and channels from
// the page's device tree and pictures from the picture list onto the shown
// map, moves or removes hot spots, clears a map, saves everything to
// map.info, or throws unsaved changes away ("Recover").
//
// - The page is the only writer of map.info. A save writes the whole
//   document through a temporary file renamed into place; a map.info that
//   was there but failed to load is first moved aside (map.info.damaged),
//   so the new file never destroys it. A successful save tells the e-map
//   window to load the file again (sig_updateMap) and posts an operation-log
//   entry; a failed save is told to the operator, posts nothing and leaves
//   the page changed.
// - "Recover" (and answering Cancel to the leave-page question) discards the
//   document, the map view and the device model and loads everything again;
//   the map that was shown is shown again when it was saved.
// - Picture files the picture dialog copied into the maps folder belong to
//   the unsaved changes until a save: a discard removes every such copy
//   that the reloaded map.info does not name, and a save every copy that
//   the saved document does not name (a picture added and removed again),
//   so no picture is left behind that no map.info names.
// - Unsaved changes: leaving the page asks whether to save them (OK saves,
//   Cancel discards; onShowWaringMesaage); closing the client asks the same
//   question with Save, Discard and Cancel (IUnsavedChangesPort), and a
//   close with no one to ask discards them.
// - Changed: a listed new picture, a removed picture, hot spots added, moved
//   or removed, "Clear". Cleared by a successful save and by "Recover".
// - A Ctrl+click on a map link opens the linked map; when its picture is
//   gone the operator may remove the link.
// - The page owns its device tree model (list mode 15: encoders, decoders,
//   video channels, alarm inputs) and replaces it on every load.
//
// GUI thread only; no locks. The operation-log entry is handed to the
// application context's event store, which copies it under its own lock.

#include "core/util/Clock.h"
#include "mainwindow/ports/UnsavedChangesPort.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class CEMapDlg;
class CListWidgetWithDrag;
class CMapInfoFile;
class CMapView;
class CMyDeviceListModeModel;
class CMyFilterTreeView;
class CMyListWidgetItem;
class CPictureButton;
class QLabel;
class QLineEdit;
class QListWidgetItem;
class QMenu;
class QPixmap;
class QVBoxLayout;
class TiXmlElement;

class CEMapEditPage : public QWidget, public IUnsavedChangesPort
{
    Q_OBJECT
public:
    // The list mode of the page's device tree.
    static constexpr int kDeviceListMode = 15;

    // `emapWindow` null: the program's e-map window (CEMapDlg::Instance), if
    // any. `mapsFolder` empty: the logged-in user's maps folder.
    explicit CEMapEditPage(QWidget *parent = nullptr, CEMapDlg *emapWindow = nullptr,
                           const QString &mapsFolder = QString());
    ~CEMapEditPage() override;

    // The clock of the operation-log time and of the hot spots' blinking.
    void SetClock(std::shared_ptr<CClock> clock);

    bool IsChanged() const { return m_bChanged; }
    bool IsCtrlHeld() const { return m_bCtrl; }
    int IdCounter() const { return m_nIdCounter; }
    CMapView *MapView() const { return m_mapView; }
    CMapInfoFile *File() const { return m_file.get(); }
    CMyDeviceListModeModel *DeviceModel() const { return m_deviceModel.get(); }
    CMyFilterTreeView *DeviceTree() const { return m_deviceTreeView; }
    CListWidgetWithDrag *PictureList() const { return m_mapSourceList; }
    QLineEdit *MapNameEdit() const { return m_leMapName; }
    QMenu *PictureMenu() const { return m_menu; }

    // The close of the client (IUnsavedChangesPort).
    bool HasUnsavedChanges() const override { return m_bChanged; }
    UNSAVED_ANSWER AskAboutUnsavedChanges() override;
    void DiscardUnsavedChanges() override;

signals:
    // After a successful save.
    void sig_updateMap();

public slots:
    // Asks whether to save unsaved changes: OK saves, anything else recovers.
    void onShowWaringMesaage();
    void on_newMapSource_clicked();
    void on_saveBtn_clicked();
    void on_clearBtn_clicked();
    void on_backBtn_clicked();
    void on_cancelBtn_clicked();
    void on_mapSourceList_itemActivated(QListWidgetItem *item);
    // Opens a picture (its IMG element) as a map.
    void switchMapScene(TiXmlElement *pMapSource);
    // Ctrl+click on a hot spot of the map.
    void mapItemClicked(void *point);
    void listItemRclicked(CMyListWidgetItem *item);
    // Removes the list's current picture and its map.
    void removeMapSource();
    void removeMapSource(CMyListWidgetItem *pItem);
    void onMapChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    // Runs the map picture dialog: true with the copied picture's bare file
    // name, its name and description when the operator accepted it;
    // *copied tells whether the dialog made that file.
    virtual bool AskForPicture(QString *image, QString *name, QString *description, bool *copied);

private:
    void BuildForm();
    void SetTexts();
    void ApplySkin();
    void Load();
    void AddListEntry(TiXmlElement *picture, const QPixmap &pixmap);
    QPixmap LoadPicture(const QString &image) const;
    // Writes map.info; tells the operator when that fails.
    bool Save();
    void PostEditLog();
    // Discards the document, the view and the model and loads them again,
    // showing the map that was shown (when it was saved); removes the
    // copies no saved map.info names.
    void Recover();
    // The question about unsaved changes: on leaving the page OK saves and
    // Cancel discards; on closing (offerCancel) Save, Discard or Cancel.
    UNSAVED_ANSWER AskAboutChanges(bool offerCancel);
    // Removes each picture copy of this session that the document does not
    // name and forgets them all.
    void RemoveUnnamedCopies();
    void OpenPicture(TiXmlElement *picture, const char *emptyNameKey);
    void ShowMapName(int id, const char *emptyNameKey);

    // form
    QWidget *m_widget = nullptr;
    QVBoxLayout *m_mapviewLayout = nullptr;
    QWidget *m_title = nullptr;
    QLabel *m_label3 = nullptr;
    QLineEdit *m_leMapName = nullptr;
    QLabel *m_label4 = nullptr;
    CMyFilterTreeView *m_deviceTreeView = nullptr;
    QWidget *m_mid = nullptr;
    QLabel *m_label = nullptr;
    QLabel *m_label2 = nullptr;
    CPictureButton *m_newMapSource = nullptr;
    CListWidgetWithDrag *m_mapSourceList = nullptr;
    QWidget *m_bottom = nullptr;
    CPictureButton *m_saveBtn = nullptr;
    CPictureButton *m_clearBtn = nullptr;
    CPictureButton *m_backBtn = nullptr;
    CPictureButton *m_cancelBtn = nullptr;
    QMenu *m_menu = nullptr;

    CMapView *m_mapView = nullptr;
    std::unique_ptr<CMapInfoFile> m_file;
    std::unique_ptr<CMyDeviceListModeModel> m_deviceModel;
    QString m_mapsFolder;
    bool m_bCtrl = false;
    int m_nIdCounter = 10000;
    bool m_bChanged = false;
    // Bare names of the picture files copied in since the last save.
    QStringList m_copiedPictures;
    std::shared_ptr<CClock> m_clock;
};
