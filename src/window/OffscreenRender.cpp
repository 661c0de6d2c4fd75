/*
 * Builds a temporary main window on the model, paints it at its designed size and stores the
 * result as a PNG, all inside WithOffscreenApp because widgets need an application object.
 */
#include "window/OffscreenRender.h"

#include <QBuffer>
#include <QByteArray>
#include <QPixmap>

#include "core/SafeFile.h"
#include "window/QtOffscreenApp.h"
#include "window/Unit1.h"

namespace ambrel {

bool RenderWindowToPng(ControlModel& model, const std::string& pngPath, std::string& error) {
    return WithOffscreenApp("Cannot render the window: the application has no widgets", error, [&] {
        TForm1 form(model, TForm1::Mode::Snapshot);
        form.resize(TForm1::kDesignedWidth, TForm1::kDesignedHeight);
        // grab paints the form and its children without showing them, at the size set just before.
        const QPixmap picture = form.grab();
        // Encoded in memory, then written whole or not at all.
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        if (picture.isNull() || !picture.save(&buffer, "PNG")) {
            error = "Cannot write picture '" + pngPath + "'";
            return false;
        }
        // A code of 0 means success; another value is turned into text for the message.
        if (const int code =
                WriteFileAtomically(pngPath, encoded.constData(), size_t(encoded.size()))) {
            error = "Cannot write picture '" + pngPath + "': " + FileErrorText(code);
            return false;
        }
        return true;
    });
}

}  // namespace ambrel
