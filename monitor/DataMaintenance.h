// The data page's two maintenance actions on the history, each saved at once to the files of
// the months it touched: deleting a range of points by their index (1 = the oldest point) and
// setting impossible gust speeds to zero.
#pragma once

#include "model/DataFiles.h"
#include "model/Records.h"

#include <QtGlobal>

#include <cstddef>
#include <string>
#include <vector>

// The refusals, given in the interface's language.
inline const char *const kIndexNotValid =
    QT_TRANSLATE_NOOP("DataTable", "Les index doivent être des nombres entiers à partir de 1 !");
inline const char *const kEndIndexBeforeStart =
    QT_TRANSLATE_NOOP("DataTable", "Index d'arrivée inférieur à l'index de depart !!");
inline const char *const kEndIndexBeyondPoints =
    QT_TRANSLATE_NOOP("DataTable", "Index d'arrivée supérieur au nombre de points !!");
inline const char *const kMaintenanceDuringDownload = QT_TRANSLATE_NOOP(
    "DataTable",
    "Téléchargement de la mémoire du capteur en cours : réessayez quand il sera terminé.");
inline const char *const kMaintenanceFilesBusy =
    QT_TRANSLATE_NOOP("DataTable", "Sauvegarde des données en cours : réessayez dans un instant.");

// Points First to Last, 1-based, both included.
struct TIndexRange {
    std::size_t First = 0;
    std::size_t Last = 0;
};

// The range typed in the two index fields, checked against a history of `count` points; the
// message to show, or an empty text when the range is good.
std::string CheckDeleteRange(const std::string &firstText, const std::string &lastText,
                             std::size_t count, TIndexRange &range);

// Removes the range (already checked) from the points.
THistoryEdit DeletePoints(std::vector<TcapteursInfos> &points, TIndexRange range);

// A gust speed below 0 or above 100 m/s becomes 0 (its validity flag is kept); true when the
// point changed.
bool CleanGust(TcapteursInfos &point);
// Cleans every point.
THistoryEdit CleanGusts(std::vector<TcapteursInfos> &points);

struct MaintenanceOutcome {
    bool Done = false;
    std::string Message; // to show when not done
};

// The deletion of the data page on the history, saved at once. Refused, with the history and the
// files unchanged, for a bad range, while a memory download runs, or while the data files are
// being saved. Raises EInOutError when a file cannot be written.
MaintenanceOutcome DeleteHistoryPoints(const std::string &Dir, TTDataStation &Data,
                                       const std::string &firstText, const std::string &lastText);
// The clean-up of the data page, saved at once; refused as the deletion is.
MaintenanceOutcome CleanHistoryGusts(const std::string &Dir, TTDataStation &Data);
