// A picture of a window control, as it shows on screen, saved as a JPEG file.
#pragma once

#include <string>

class QWidget;

// Renders the control and its children at its size and writes the picture with
// SaveImageToJpeg (quality 1 to 100); a failure to write raises EInOutError.
void SaveControlToJpeg(QWidget *control, const std::string &fileName, int quality);
