/*
 * Grabs the control's rendering into a QImage and passes it to SaveImageToJpeg; a null control
 * raises Exception before anything is grabbed.
 */
#include "graphs/ControlSnapshot.h"

#include "graphs/JpegWriter.h"
#include "model/Errors.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

void SaveControlToJpeg(QWidget *control, const std::string &fileName, int quality) {
    if (control == nullptr)
        throw Exception("SaveControlToJpeg: no control");
    const QImage picture = control->grab().toImage();
    SaveImageToJpeg(picture, fileName, quality);
}
