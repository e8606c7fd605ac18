// Baseline JFIF encoding of a picture through libjpeg, and its atomic save to a file.
#pragma once

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

// Encodes the picture as a baseline JFIF JPEG at `quality` (1 to 100). Raises ERangeError for a
// quality outside 1..100 and Exception with libjpeg's message when encoding fails (an empty
// picture, for instance); never ends the program.
std::vector<std::uint8_t> EncodeJpeg(const QImage &image, int quality);

// Writes EncodeJpeg(image, quality) to `fileName` through a temporary file in the same folder
// renamed over it, so a reader (an upload) never sees a half-written image. Raises EInOutError
// when the file cannot be written; an existing file is left untouched then.
void SaveImageToJpeg(const QImage &image, const std::string &fileName, int quality);
