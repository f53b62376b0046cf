#pragma once
// Maps for the e-map tests: a maps folder with picture files, a map.info
// written from XML text, the common prompt box answered without a modal loop,
// and drops built the way the client's own views make them. Header only; GUI
// thread.

#include "core/datacenter/DataCenter.h"
#include "emap/MapScene.h"
#include "emap/MapView.h"
#include "uikit/MyMimeData.h"
#include "uikit/TipsDlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QStringList>

#include <memory>

namespace emaptest {

inline bool WritePicture(const QString &path, int width = 800, int height = 600)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    return img.save(path);
}

inline bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The IMG lines of three pictures 10001 Hall, 10002 Yard, 10003 Shed
// (hall.png, yard.png, shed.png, 800 x 600 each, written by WritePictures).
inline QByteArray ThreePictures()
{
    return "<IMGINFO>"
           "<IMG id=\"10001\" name=\"Hall\" image=\"hall.png\" desc=\"ground floor\" parentid=\"0\" />"
           "<IMG id=\"10002\" name=\"Yard\" image=\"yard.png\" desc=\"\" parentid=\"0\" />"
           "<IMG id=\"10003\" name=\"Shed\" image=\"shed.png\" desc=\"\" parentid=\"0\" />"
           "</IMGINFO>";
}

inline bool WritePictures(const QString &folder)
{
    QDir().mkpath(folder);
    return WritePicture(folder + QStringLiteral("/hall.png")) && WritePicture(folder + QStringLiteral("/yard.png"))
           && WritePicture(folder + QStringLiteral("/shed.png"));
}

inline QByteArray MapInfo(const QByteArray &maps, int globalId = 10003)
{
    return "<EMAPDATA><GlobalID id=\"" + QByteArray::number(globalId) + "\" />" + ThreePictures() + "<MAPINFO>" + maps
           + "</MAPINFO></EMAPDATA>";
}

// Answers every prompt box with `answer` and keeps the texts shown.
struct PromptRecorder
{
    QStringList texts;
    int answer = 1;
    PromptRecorder()
    {
        TipsDlg::SetAnswerer([this](TipsDlg &dialog) {
            texts << dialog.TextLabel()->text();
            return answer;
        });
    }
    ~PromptRecorder() { TipsDlg::SetAnswerer(TipsDlg::Answerer()); }
};

// Delivers a drag entering the view and its drop of `data` at view position
// `pos`: true when the view took the drop.
inline bool Drop(CMapView &view, QMimeData *data, QPoint pos)
{
    // The drop goes to the widget that accepted the drag's entry.
    QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent event(QPointF(pos), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &event);
    return event.isAccepted();
}

inline std::unique_ptr<MyMimeData> PictureDrag(int pictureId)
{
    auto data = std::make_unique<MyMimeData>();
    data->SetDragPicture(pictureId);
    return data;
}

inline CMapLabelItem *HotSpot(CMapScene *scene, int key)
{
    return scene ? qobject_cast<CMapLabelItem *>(scene->Items().value(key)) : nullptr;
}

} // namespace emaptest
