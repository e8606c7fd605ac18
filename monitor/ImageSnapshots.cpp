/*
 * Checks the publishing settings, saves the seven JPEG pictures into a folder, and builds the
 * upload job that lists the same seven files. SaveScreenImages takes the graphs as they stand on
 * screen, while SaveImagesForFTP paints fresh copies off-screen at the publishing sizes. Both
 * check the quality first, fetch each graph through SnapshotSources at the moment it is needed,
 * and write the information page last.
 */
#include "monitor/ImageSnapshots.h"

#include "graphs/ControlSnapshot.h"
#include "graphs/TimeSeriesGraph.h"
#include "graphs/WindRose.h"
#include "model/Errors.h"
#include "model/InterfaceText.h"
#include "model/NumberText.h"

#include <QtGlobal>

namespace {

const char *const kWindSpeed = "last_WindSpeed.jpg";
const char *const kSkyCloud = "last_SkyCloud.jpg";
const char *const kSkyLight = "last_SkyLight.jpg";
const char *const kHumidity = "last_Humidity.jpg";
const char *const kTemp = "last_Temp.jpg";
const char *const kWindDisplay = "last_WindDisplay.jpg";
const char *const kOverview = "last_overview.jpg";

// The bounds are inclusive: 100 and 10000 pass, 99 and 10001 fail.
constexpr int kMinSide = 100;
constexpr int kMaxSide = 10000;

// what: a side's name, marked for translation.
void checkSide(const char *what, std::int32_t pixels) {
    if (pixels < kMinSide || pixels > kMaxSide)
        throw ERangeError(
            Format(TrText("WebPublishing", "%s des images publiées : %d pixels, hors de %d..%d"),
                   TrText("WebPublishing", what), pixels, kMinSide, kMaxSide));
}

// A painting that met an error gives no picture to publish.
template <typename Surface> void throwPaintError(Surface &surface) {
    // takePaintError returns a message only when the painting failed, and that message becomes the
    // raised Exception.
    if (std::optional<std::string> error = surface.takePaintError())
        throw Exception(*error);
}

void saveInfoPage(const SnapshotSources &sources, int quality, const std::string &folder) {
    SaveControlToJpeg(sources.infoPage(), folder + kOverview, quality);
}

} // namespace

void CheckJpegQuality(int quality) {
    if (quality < 1 || quality > 100)
        throw ERangeError(
            Format(TrText("WebPublishing", "Qualité JPEG %d hors de 1..100"), quality));
}

void CheckPublishingSizes(const TSetupWebPublish &web) {
    // Each name is only marked here and is translated by checkSide when it throws, so the first
    // side out of range stops the checks.
    checkSide(QT_TRANSLATE_NOOP("WebPublishing", "Largeur"), web.Lx_AllGraphs);
    checkSide(QT_TRANSLATE_NOOP("WebPublishing", "Hauteur"), web.Ly_AllGraphs);
    checkSide(QT_TRANSLATE_NOOP("WebPublishing", "Largeur du vent"), web.Lx_GrWspeed);
    checkSide(QT_TRANSLATE_NOOP("WebPublishing", "Hauteur du vent"), web.Ly_GrWspeed);
    checkSide(QT_TRANSLATE_NOOP("WebPublishing", "Côté de la rose des vents"), web.L_GrWDir);
}

void SaveScreenImages(const SnapshotSources &sources, int quality, const std::string &folder) {
    CheckJpegQuality(quality);
    const std::pair<GraphField, const char *> graphs[] = {
        {GraphField::ImageWindSpeed, kWindSpeed}, {GraphField::ImageSkyCl, kSkyCloud},
        {GraphField::ImageSkyLight, kSkyLight},   {GraphField::ImageHumidity, kHumidity},
        {GraphField::ImageTemps, kTemp},
    };
    for (const auto &[field, file] : graphs) {
        // The graph is looked up again on each pass because saving can process events, and a
        // resize then replaces the page graphs.
        TimeSeriesGraph *graph = sources.shownGraph(field);
        // Files written on earlier passes stay in the folder.
        if (graph == nullptr)
            throw Exception(TrText("WebPublishing", "Les graphiques ne sont pas encore affichés"));
        graph->SaveToFile(folder + file, quality);
    }
    WindRose *rose = sources.shownRose();
    if (rose == nullptr)
        throw Exception(TrText("WebPublishing", "Les graphiques ne sont pas encore affichés"));
    rose->SaveToFile(folder + kWindDisplay, quality);
    saveInfoPage(sources, quality, folder);
}

void SaveImagesForFTP(const SnapshotSources &sources, const TSetupWebPublish &web, int quality,
                      const std::string &folder) {
    // Both checks run before anything is painted, so a bad setting writes no file.
    CheckJpegQuality(quality);
    CheckPublishingSizes(web);
    {
        // The rose is square, with side L_GrWDir; the block destroys it before any graph is
        // painted.
        WindRose rose(web.L_GrWDir, web.L_GrWDir);
        sources.setUpRose(rose);
        rose.Display();
        throwPaintError(rose);
        rose.SaveToFile(folder + kWindDisplay, quality);
    }
    struct Copy {
        GraphField field;
        std::int32_t width, height;
        const char *file;
    };
    // Only the wind speed graph has its own size; the other four share Lx_AllGraphs by
    // Ly_AllGraphs.
    const Copy copies[] = {
        {GraphField::ImageTemps, web.Lx_AllGraphs, web.Ly_AllGraphs, kTemp},
        {GraphField::ImageSkyLight, web.Lx_AllGraphs, web.Ly_AllGraphs, kSkyLight},
        {GraphField::ImageSkyCl, web.Lx_AllGraphs, web.Ly_AllGraphs, kSkyCloud},
        {GraphField::ImageWindSpeed, web.Lx_GrWspeed, web.Ly_GrWspeed, kWindSpeed},
        {GraphField::ImageHumidity, web.Lx_AllGraphs, web.Ly_AllGraphs, kHumidity},
    };
    for (const Copy &c : copies) {
        // A new off-screen graph is made on each pass and destroyed at the end of that pass.
        TimeSeriesGraph graph(c.width, c.height);
        sources.setUpGraph(c.field, graph);
        graph.Display();
        throwPaintError(graph);
        graph.SaveToFile(folder + c.file, quality);
    }
    saveInfoPage(sources, quality, folder);
}

std::vector<std::string> PublishedFiles(const std::string &folder) {
    std::vector<std::string> files;
    // The order here is the upload order given in the header.
    for (const char *name :
         {kWindSpeed, kSkyCloud, kSkyLight, kHumidity, kTemp, kWindDisplay, kOverview})
        files.push_back(folder + name);
    return files;
}

TInfosServer MakeUploadJob(const TSetupWebPublish &web, const std::string &folder) {
    TInfosServer job;
    job.ServerName = web.HostName;
    job.UserName = web.login;
    job.Password = web.PassWord;
    job.RemotePath = web.RemotePath;
    job.PassiveModeEnabled = web.PassiveFTP;
    job.LocalFiles = PublishedFiles(folder);
    // The port comes from FtpControlPort and not from the web settings.
    job.Port = FtpControlPort();
    return job;
}
