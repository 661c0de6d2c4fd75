#pragma once
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <initializer_list>
#include <memory>

#include "control/ControlModel.h"
#include "platform/QtImageIO.h"
#include "world/World.h"

namespace ambrel {

// A fresh world and its control model, whose files live in a temporary
// folder that holds the named shipped pictures; windows are built on top.
struct WorldFolder {
    QTemporaryDir dir;
    World world;
    QtImageDecoder decoder;
    std::unique_ptr<ControlModel> model;

    explicit WorldFolder(std::initializer_list<const char*> pictures = {"bg.bmp"}) {
        for (const char* picture : pictures)
            QFile::copy(QStringLiteral(AMBREL_SOURCE_DIR "/assets/") + picture,
                        dir.filePath(picture));
        world.WorkDir = dir.path().toStdString();
        world.Decoder = &decoder;
        model = std::make_unique<ControlModel>(world);
    }
};

}  // namespace ambrel
