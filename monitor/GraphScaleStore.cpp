/*
 * Loads and saves a graph's X and Y window and reads follow choices in the settings store, each
 * graph under its own section built from its name. A load shifts a stored time window by the time
 * elapsed since it was saved, so the window keeps its place relative to the present. A save writes
 * every value while one Batch on the store is held.
 */
#include "monitor/GraphScaleStore.h"

#include <string>

void LoadGraphScale(TDatabaseRegistry &store, std::string_view Name, TgraphicSetupSky &Tg,
                    double X1, double X2, double Y1, double Y2, TDateTime now) {
    Tg.MinX = X1;
    Tg.MaxX = X2;
    Tg.MinY = Y1;
    Tg.MaxY = Y2;
    const std::string section = GraphicScaleSection(Name);
    // The shift applies only when both X bounds were read.
    if (store.read(RegSetting::ScaleX1.in(section), Tg.MinX) &&
        store.read(RegSetting::ScaleX2.in(section), Tg.MaxX)) {
        double written = 0;
        if (store.read(RegSetting::ScaleDate.in(section), written)) {
            // For example, a window saved at time 100 with MinX 99 and loaded at time 102 becomes
            // MinX 101.
            Tg.MinX += now - written;
            Tg.MaxX += now - written;
        }
    }
    // Each Y bound is read on its own; a missing one keeps its default.
    store.read(RegSetting::ScaleY1.in(section), Tg.MinY);
    store.read(RegSetting::ScaleY2.in(section), Tg.MaxY);
}

void SaveGraphScale(TDatabaseRegistry &store, std::string_view Name, const TgraphicSetupSky &Tg,
                    TDateTime now) {
    const std::string section = GraphicScaleSection(Name);
    TDatabaseRegistry::Batch batch(store);
    store.write(RegSetting::ScaleX1.in(section), Tg.MinX);
    store.write(RegSetting::ScaleX2.in(section), Tg.MaxX);
    store.write(RegSetting::ScaleX1_date.in(section), DateTimeToStr(Tg.MinX));
    store.write(RegSetting::ScaleY1_date.in(section), DateTimeToStr(Tg.MaxX));
    store.write(RegSetting::ScaleY1.in(section), Tg.MinY);
    store.write(RegSetting::ScaleY2.in(section), Tg.MaxY);
    // This is the time that LoadGraphScale subtracts from its present to shift the X window.
    store.write(RegSetting::ScaleDate.in(section), now);
}

bool ReadFollowChoice(TDatabaseRegistry &store, const TRegSetting<bool> &setting) {
    bool follow = false;
    // A failed read leaves follow at false.
    store.read(setting, follow);
    return follow;
}
