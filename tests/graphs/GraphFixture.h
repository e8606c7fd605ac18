// Shared set-up of the graph tests: a fresh model and log folder, a history to fill, and a few
// questions about the pixels of a picture.
#pragma once

#include "model/Conversions.h"
#include "model/Folders.h"
#include "model/Records.h"
#include "tests/support/TestHome.h"

#include <QImage>
#include <QRect>
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

class GraphFixture : public ::testing::Test {
protected:
    void SetUp() override {
        DataDeclaraInit();
        ConversionsInit();
        LogPath = MakeTestFolder("graphs-log") + "/";
        setHistory({});
    }
    void TearDown() override { setHistory({}); }

    static void setHistory(std::vector<TcapteursInfos> points) {
        std::lock_guard<std::mutex> lock(DataStation.Lock);
        DataStation.Points = std::move(points);
    }

    static TcapteursInfos point(double date) {
        TcapteursInfos p;
        p.DateSysteme = date;
        return p;
    }
};

inline QRgb rgbAt(const QImage &image, int x, int y) {
    return image.pixel(x, y) & 0x00FFFFFFu;
}

inline QRgb rgb(int r, int g, int b) {
    return qRgb(r, g, b) & 0x00FFFFFFu;
}

// How many pixels of the box have the colour.
inline int countColour(const QImage &image, const QRect &box, QRgb colour) {
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (x >= 0 && y >= 0 && x < image.width() && y < image.height() &&
                rgbAt(image, x, y) == (colour & 0x00FFFFFFu))
                ++n;
    return n;
}

// The smallest box holding every pixel of the colour (empty when there is none).
inline QRect boundsOfColour(const QImage &image, QRgb colour) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (rgbAt(image, x, y) == (colour & 0x00FFFFFFu))
                box |= QRect(x, y, 1, 1);
    return box;
}
