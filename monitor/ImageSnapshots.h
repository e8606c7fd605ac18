// The seven published pictures: saved as the controls show them, or painted afresh off-screen
// at the publishing sizes; and the upload job that sends them.
#pragma once

#include "monitor/GraphPages.h"

#include "model/Records.h"
#include "webpublish/FtpJob.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;
class TimeSeriesGraph;
class WindRose;

// Where the pictures come from, looked up at the moment each is made: a painting processes
// events, and a resize meanwhile replaces the page graphs.
struct SnapshotSources {
    // The graph on screen (null before the first build); one on a page not shown has its
    // picture painted when it is saved.
    std::function<TimeSeriesGraph *(GraphField)> shownGraph;
    std::function<WindRose *()> shownRose;
    // Sets up an off-screen copy as the graph on screen stands.
    std::function<void(GraphField, TimeSeriesGraph &)> setUpGraph;
    std::function<void(WindRose &)> setUpRose;
    // The information page.
    std::function<QWidget *()> infoPage;
};

// The pictures as the screen shows them, at their sizes: a page not shown, whose paintings are
// put off, has its picture painted first. Raises Exception when a graph is
// not built yet, EInOutError when a file cannot be written; the pictures saved before stay.
void SaveScreenImages(const SnapshotSources &sources, int quality, const std::string &folder);

// Fresh pictures at the publishing sizes of `web`. Raises ERangeError for a size outside
// 100..10000 or a quality outside 1..100 (before anything is painted), Exception for a painting
// error and EInOutError when a file cannot be written; the pictures saved before stay.
void SaveImagesForFTP(const SnapshotSources &sources, const TSetupWebPublish &web, int quality,
                      const std::string &folder);

// The five sizes must lie in 100..10000 pixels (a stored size of two billion must not be
// allocated); raises ERangeError saying which.
void CheckPublishingSizes(const TSetupWebPublish &web);
// The JPEG quality must lie in 1..100; raises ERangeError.
void CheckJpegQuality(int quality);

// The seven files in upload order.
std::vector<std::string> PublishedFiles(const std::string &folder);
// The upload of the seven files to the configured server.
TInfosServer MakeUploadJob(const TSetupWebPublish &web, const std::string &folder);
